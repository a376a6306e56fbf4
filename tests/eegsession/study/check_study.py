"""Checks an eegsession study table against readers and estimators written
elsewhere: pandas reads study.tsv (n/a as missing, the number columns as
numbers), MNE-Python reads every recording's EDF, and SciPy's Welch on each
condition's segments laid end to end (nperseg 1024, no overlap, so that its
average is the average of those very segments) gives every band figure. A
figure must agree to 1e-9 relative, a band under 1e-6 of the total to 1e-9 of
the total. participants.tsv's other columns must be carried through.
Prints each disagreement and ends with 1 if any.

    check_study.py DATASET STUDY_TSV
"""
import csv
import json
import math
import os
import sys

import mne
import numpy as np
import pandas as pd
from scipy.signal import welch

BANDS = [("delta", 1, 4), ("theta", 4, 8), ("alpha", 8, 13), ("beta", 13, 30),
         ("gamma", 30, 45), ("total", 1, 45)]
NUMBERS = (["intervals", "seconds", "segments"] + [b[0] for b in BANDS] +
           ["rel_" + b[0] for b in BANDS[:5]] +
           ["mains", "markers", "invalid", "low_pct", "middle_pct", "high_pct"])
LABELS = ["participant_id", "session", "task", "run", "condition"]


def read_tsv(path):
    with open(path, encoding="utf-8", newline="") as table:
        rows = list(csv.reader(table, delimiter="\t", quoting=csv.QUOTE_NONE))
    return [dict(zip(rows[0], row)) for row in rows[1:]]


def recording_base(row):
    base = row["participant_id"]
    if row["session"] != "n/a":
        base += "_ses-" + row["session"]
    base += "_task-" + row["task"]
    if row["run"] != "n/a":
        base += "_run-" + row["run"]
    folder = row["participant_id"]
    if row["session"] != "n/a":
        folder = os.path.join(folder, "ses-" + row["session"])
    return os.path.join(folder, "eeg", base)


def eeg_microvolts(dataset, base):
    channel = next(r["name"] for r in read_tsv(os.path.join(dataset, base + "_channels.tsv"))
                   if r["type"] == "EEG")
    raw = mne.io.read_raw_edf(os.path.join(dataset, base + "_eeg.edf"), preload=True,
                              verbose="error")
    name = channel if channel in raw.ch_names else "EEG " + channel
    x = raw.get_data(picks=[raw.ch_names.index(name)])[0] * 1e6
    sidecar = os.path.join(dataset, base + "_eeg.json")
    if os.path.exists(sidecar):
        with open(sidecar, encoding="utf-8") as f:
            duration = json.load(f).get("RecordingDuration")
        if isinstance(duration, (int, float)):
            x = x[:int(round(duration * 512))]
    return x


def condition_segments(x, events, condition):
    segments, samples, intervals = [], 0, 0
    for event in events:
        if event["trial_type"] != condition:
            continue
        intervals += 1
        onset = float(event["onset"])
        duration = 0.0 if event["duration"] == "n/a" else float(event["duration"])
        first = math.ceil(max(onset, 0.0) * 512)
        end = min(len(x), math.ceil((onset + duration) * 512))
        samples += max(end - first, 0)
        for s in range(first, end - 1023, 512):
            segments.append(x[s:s + 1024])
    return segments, samples, intervals


def power(freqs, density, low, high):
    return density[(freqs >= low) & (freqs < high)].sum() * 0.5


def expected(segments):
    if not segments:
        return {}
    freqs, density = welch(np.concatenate(segments), fs=512, window="hann", nperseg=1024,
                           noverlap=0, detrend="constant", scaling="density")
    figures = {name: power(freqs, density, low, high) for name, low, high in BANDS}
    for name, _, _ in BANDS[:5]:
        figures["rel_" + name] = figures[name] / figures["total"]
    figures["mains"] = power(freqs, density, 49, 51) + power(freqs, density, 59, 61)
    return figures


def main():
    dataset, study = sys.argv[1], sys.argv[2]
    problems = []
    table = pd.read_csv(study, sep="\t", na_values=["n/a"], keep_default_na=False,
                        dtype={c: str for c in LABELS})
    for column in NUMBERS:
        if not pd.api.types.is_numeric_dtype(table[column]):
            problems.append("pandas reads %s as %s" % (column, table[column].dtype))
    rows = read_tsv(study)
    participants = {r["participant_id"]: r for r in read_tsv(os.path.join(dataset, "participants.tsv"))}
    checked = 0
    cache = {}
    for number, row in enumerate(rows, start=2):
        base = recording_base(row)
        if base not in cache:
            cache = {base: (eeg_microvolts(dataset, base),
                            read_tsv(os.path.join(dataset, base + "_events.tsv")))}
        x, events = cache[base]
        segments, samples, intervals = condition_segments(x, events, row["condition"])
        want = expected(segments)
        if int(row["segments"]) != len(segments) or int(row["intervals"]) != intervals or \
                float(row["seconds"]) != samples / 512:
            problems.append("line %d: %s segments, %s intervals, %s s; SciPy's reading %d, %d, %s"
                            % (number, row["segments"], row["intervals"], row["seconds"],
                               len(segments), intervals, samples / 512))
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
    for problem in problems:
        print(problem)
    print("%d figures checked, %d differ" % (checked, len(problems)))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
