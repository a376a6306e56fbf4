"""Checks an eegsession study table against readers and estimators written
elsewhere: pandas reads study.tsv (n/a as missing, the number columns as
numbers, session as text), MNE-Python reads every recording's EDF or BDF at
its own rate, and SciPy's Welch on each condition's 2 s segments stepping
1 s, those beyond the rejection limit left out here, laid end to end
(nperseg 2 fs, no overlap, so that its average is the average of those very
segments) gives every band figure. A figure must agree to 1e-9 relative, a
band under 1e-6 of the total to 1e-9 of the total. The TAV markers are counted
here by the rule asked for, and the shares computed in single precision.
participants.tsv's other columns must be carried through. Then pandas
recomputes study-differences.tsv beside the table: subject means within a
task, the task's conditions in protocol order (median first onset, ties by
name, or --order), paired differences with SciPy's t interval and d_z.
Prints each disagreement and ends with 1 if any.

    check_study.py DATASET STUDY_TSV [--reject UV] [--report-rule] [--channel NAME] [--order A,B]
"""
import argparse
import csv
import json
import math
import os
import sys

import mne
import numpy as np
import pandas as pd
from scipy.signal import welch
from scipy.stats import t as student

BANDS = [("delta", 1, 4), ("theta", 4, 8), ("alpha", 8, 13), ("beta", 13, 30),
         ("gamma", 30, 45), ("total", 1, 45)]
NUMBERS = (["sampling_frequency", "intervals", "seconds", "segments", "segments_rejected"] + [b[0] for b in BANDS] +
           ["rel_" + b[0] for b in BANDS[:5]] +
           ["mains", "markers", "invalid", "low_pct", "middle_pct", "high_pct"])
LABELS = ["participant_id", "session", "task", "run", "condition"]


def read_tsv(path):
    with open(path, encoding="utf-8", newline="") as table:
        rows = list(csv.reader(table, delimiter="\t", quoting=csv.QUOTE_NONE))
    return [dict(zip(rows[0], row)) for row in rows[1:]]


def recording_base(row):
    session = row["session"][len("ses-"):] if row["session"] != "n/a" else None
    base = row["participant_id"]
    if session is not None:
        base += "_ses-" + session
    base += "_task-" + row["task"]
    if row["run"] != "n/a":
        base += "_run-" + row["run"]
    folder = row["participant_id"]
    if session is not None:
        folder = os.path.join(folder, "ses-" + session)
    return os.path.join(folder, "eeg", base)


def eeg_microvolts(dataset, base, chosen):
    channel = chosen or next(r["name"] for r in read_tsv(os.path.join(dataset, base + "_channels.tsv"))
                             if r["type"] == "EEG")
    if os.path.exists(os.path.join(dataset, base + "_eeg.bdf")):
        raw = mne.io.read_raw_bdf(os.path.join(dataset, base + "_eeg.bdf"), preload=True, verbose="error")
    else:
        raw = mne.io.read_raw_edf(os.path.join(dataset, base + "_eeg.edf"), preload=True, verbose="error")
    name = channel if channel in raw.ch_names else "EEG " + channel
    x = raw.get_data(picks=[raw.ch_names.index(name)])[0] * 1e6
    rate = int(round(raw.info["sfreq"]))
    sidecar = os.path.join(dataset, base + "_eeg.json")
    if os.path.exists(sidecar):
        with open(sidecar, encoding="utf-8") as f:
            duration = json.load(f).get("RecordingDuration")
        if isinstance(duration, (int, float)):
            x = x[:int(round(duration * rate))]
    return x, rate


def condition_segments(x, rate, events, condition, reject):
    segments, samples, intervals, rejected = [], 0, 0, 0
    for event in events:
        if event["trial_type"] != condition:
            continue
        intervals += 1
        onset = float(event["onset"])
        duration = 0.0 if event["duration"] == "n/a" else float(event["duration"])
        first = math.ceil(max(onset, 0.0) * rate)
        end = min(len(x), math.ceil((onset + duration) * rate))
        samples += max(end - first, 0)
        for s in range(first, end - 2 * rate + 1, rate):
            segment = x[s:s + 2 * rate]
            if reject is not None and np.ptp(segment) > reject:
                rejected += 1
            else:
                segments.append(segment)
    return segments, samples, intervals, rejected


def counted_markers(events, condition, report_rule):
    """The TAV markers counted for the condition, each once per interval that counts it."""
    markers = {}
    for event in events:
        if event["trial_type"] == "TAV":
            k = math.floor(float(event["onset"]) / 10) + 1
            markers[k] = -2.0 if event["value"] == "invalid" else float(np.float32(event["value"]))
    values = []
    for event in events:
        if event["trial_type"] != condition:
            continue
        start = float(event["onset"])
        end = start + (0.0 if event["duration"] == "n/a" else float(event["duration"]))
        for k, value in sorted(markers.items()):
            if report_rule:
                # Whole seconds, the fraction dropped, then C's division, which truncates too.
                inside = int(math.trunc(start) / 10) <= k < int(math.trunc(end) / 10)
            else:
                inside = (k - 1) * 10 >= start and k * 10 <= end
            if inside:
                values.append(value)
    return values


def tav_expected(values):
    low_t, high_t = np.float32(1.0) / np.float32(3.0), np.float32(2.0) / np.float32(3.0)
    low = sum(1 for v in values if np.float32(v) > -1 and np.float32(v) < low_t)
    middle = sum(1 for v in values if low_t <= np.float32(v) <= high_t)
    high = sum(1 for v in values if np.float32(v) > high_t)
    valid = np.float32(low + middle + high)
    shares = None
    if low + middle + high > 0:
        shares = [np.float32(n) / valid * np.float32(100) for n in (low, middle, high)]
    return len(values), sum(1 for v in values if v == -2.0), shares


def power(freqs, density, low, high):
    return density[(freqs >= low) & (freqs < high)].sum() * 0.5


def expected(segments, rate):
    if not segments:
        return {}
    freqs, density = welch(np.concatenate(segments), fs=rate, window="hann", nperseg=2 * rate,
                           noverlap=0, detrend="constant", scaling="density")
    figures = {name: power(freqs, density, low, high) for name, low, high in BANDS}
    for name, _, _ in BANDS[:5]:
        figures["rel_" + name] = figures[name] / figures["total"]
    figures["mains"] = power(freqs, density, 49, 51) + power(freqs, density, 59, 61)
    return figures


FIGURES = ["rel_alpha", "log10_alpha", "rel_theta", "log10_theta", "rel_beta", "log10_beta", "high_pct"]


def protocol_order(dataset, table, task, order):
    """The task's conditions: those of --order first, then by median first onset, ties by name."""
    onsets = {}
    for _, recording in table[table["task"] == task].drop_duplicates(
            ["participant_id", "session", "task", "run"]).iterrows():
        row = {k: ("n/a" if pd.isna(v) else str(v)) for k, v in recording.items()}
        events = pd.read_csv(os.path.join(dataset, recording_base(row) + "_events.tsv"), sep="\t", dtype=str,
                             keep_default_na=False)
        for condition in table[(table["task"] == task) &
                               (table["participant_id"] == recording["participant_id"]) &
                               (table["run"].fillna("n/a") == row["run"]) &
                               (table["session"].fillna("n/a") == row["session"])]["condition"]:
            onsets.setdefault(condition, []).append(
                events[events["trial_type"] == condition]["onset"].astype(float).min())
    hand = [c for c in order if c in onsets]
    rest = sorted((c for c in onsets if c not in hand), key=lambda c: (float(np.median(onsets[c])), c))
    return hand + rest


def check_differences(dataset, table, path, order):
    problems = []
    frame = table.copy()
    for band in ("alpha", "theta", "beta"):
        frame["log10_" + band] = np.log10(frame[band].where(frame[band] > 0))
    got = pd.read_csv(path, sep="\t", na_values=["n/a"], keep_default_na=False,
                      dtype={"task": str, "condition": str, "reference": str, "figure": str})
    want_rows = 0
    for task in sorted(frame["task"].unique()):
        conditions = protocol_order(dataset, table, task, order)
        means = frame[frame["task"] == task].groupby(["condition", "participant_id"])[FIGURES].mean()
        for condition in conditions[1:]:
            for figure in FIGURES:
                want_rows += 1
                first = means.loc[conditions[0]][figure]
                other = means.loc[condition][figure]
                d = (other - first).dropna()
                line = got[(got["task"] == task) & (got["condition"] == condition) & (got["figure"] == figure)]
                if len(line) != 1 or line["reference"].iloc[0] != conditions[0]:
                    problems.append("differences: %s %s %s against %s: %d lines" % (task, condition, figure,
                                                                                    conditions[0], len(line)))
                    continue
                line = line.iloc[0]
                n = len(d)
                tolerance = 1e-6 if figure == "high_pct" else 1e-9
                def near(a, b):
                    return (pd.isna(a) and pd.isna(b)) or abs(a - b) <= tolerance * max(1.0, abs(b))
                mean = d.mean() if n else float("nan")
                half = student.ppf(0.975, n - 1) * d.std(ddof=1) / math.sqrt(n) if n >= 2 else float("nan")
                sd = d.std(ddof=1) if n >= 2 else float("nan")
                dz = mean / sd if n >= 2 and sd > 0 else float("nan")
                if int(line["n"]) != n or not near(line["mean_difference"], mean) or \
                        not near(line["ci_low"], mean - half) or not near(line["ci_high"], mean + half) or \
                        not near(line["cohen_dz"], dz):
                    problems.append("differences: %s %s %s: %s; pandas and SciPy n %d, mean %r, CI %r %r, dz %r"
                                    % (task, condition, figure, dict(line), n, mean, mean - half, mean + half, dz))
    if len(got) != want_rows:
        problems.append("differences: %d lines, pandas %d" % (len(got), want_rows))
    return problems


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("dataset")
    parser.add_argument("study")
    parser.add_argument("--reject", type=float)
    parser.add_argument("--report-rule", action="store_true")
    parser.add_argument("--channel")
    parser.add_argument("--order", default="")
    options = parser.parse_args()
    dataset, study = options.dataset, options.study
    problems = []
    table = pd.read_csv(study, sep="\t", na_values=["n/a"], keep_default_na=False,
                        dtype={c: str for c in LABELS})
    for column in NUMBERS:
        if not pd.api.types.is_numeric_dtype(table[column]):
            problems.append("pandas reads %s as %s" % (column, table[column].dtype))
    # Read with pandas' own guess, session must stay text: ses-01 keeps its zero.
    guessed = pd.read_csv(study, sep="\t", na_values=["n/a"], keep_default_na=False)
    for value in guessed["session"].dropna():
        if not (isinstance(value, str) and value.startswith("ses-")):
            problems.append("pandas reads session %r, not text ses-<label>" % (value,))
    rows = read_tsv(study)
    participants_path = os.path.join(dataset, "participants.tsv")
    participants = {r["participant_id"]: r for r in read_tsv(participants_path)} \
        if os.path.exists(participants_path) else {}
    checked = 0
    cache = {}
    for number, row in enumerate(rows, start=2):
        base = recording_base(row)
        if base not in cache:
            cache = {base: (eeg_microvolts(dataset, base, options.channel),
                            read_tsv(os.path.join(dataset, base + "_events.tsv")))}
        (x, rate), events = cache[base]
        segments, samples, intervals, rejected = condition_segments(x, rate, events, row["condition"],
                                                                    options.reject)
        want = expected(segments, rate)
        if int(row["segments"]) != len(segments) or int(row["intervals"]) != intervals or \
                float(row["seconds"]) != samples / rate or int(row["segments_rejected"]) != rejected or \
                int(row["sampling_frequency"]) != rate:
            problems.append("line %d: %s Hz, %s segments, %s rejected, %s intervals, %s s; SciPy's reading "
                            "%d Hz, %d, %d, %d, %s"
                            % (number, row["sampling_frequency"], row["segments"], row["segments_rejected"],
                               row["intervals"], row["seconds"], rate, len(segments), rejected, intervals,
                               samples / rate))
        markers, invalid, shares = tav_expected(counted_markers(events, row["condition"], options.report_rule))
        got_shares = None if row["low_pct"] == "n/a" else \
            [np.float32(row[c]) for c in ("low_pct", "middle_pct", "high_pct")]
        if int(row["markers"]) != markers or int(row["invalid"]) != invalid or got_shares != shares:
            problems.append("line %d: markers %s, invalid %s, shares %s; counted here %d, %d, %s"
                            % (number, row["markers"], row["invalid"], got_shares, markers, invalid, shares))
        for column in [b[0] for b in BANDS] + ["rel_" + b[0] for b in BANDS[:5]] + ["mains"]:
            got = row[column]
            if not want:
                if got != "n/a":
                    problems.append("line %d %s: %s where there is no segment" % (number, column, got))
                continue
            scale = 1e-6 * want["total"] if not column.startswith("rel_") else 1e-6
            if got == "n/a" or abs(float(got) - want[column]) > 1e-9 * max(abs(want[column]), scale):
                problems.append("line %d %s: %s, SciPy %r" % (number, column, got, want[column]))
            checked += 1
        subject = participants.get(row["participant_id"], {})
        for column, cell in subject.items():
            if column != "participant_id" and row.get(column) != cell:
                problems.append("line %d: %s is %r, participants.tsv %r" % (number, column, row.get(column), cell))
    problems += check_differences(dataset, table, os.path.join(os.path.dirname(study), "study-differences.tsv"),
                                  [n.strip() for n in options.order.split(",") if n.strip()])
    for problem in problems:
        print(problem)
    print("%d figures checked, %d differ" % (checked, len(problems)))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
