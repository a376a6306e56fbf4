"""Judges a BIDS dataset made by eegsession bids with readers written
elsewhere: the official BIDS validator (no error; warnings only about what
the laboratory alone can fill in), Python's own json and csv readers on every
sidecar and table, and MNE-Python on every _eeg.edf, whose annotations must
agree with the recording's _events.tsv. Exits 1 and says what disagrees.

    check_bids.py VALIDATOR DATASET
"""
import csv
import glob
import json
import os
import subprocess
import sys

import mne

# Metadata that only the laboratory can give.
ALLOWED_WARNINGS = {"NO_AUTHORS", "README_FILE_SMALL"}


def validator_problems(validator, dataset):
    run = subprocess.run([validator, dataset, "--json"], capture_output=True, text=True,
                         stdin=subprocess.DEVNULL, timeout=240)
    try:
        issues = json.loads(run.stdout)["issues"]
    except (ValueError, KeyError):
        return ["the validator gave no JSON report (status %d): %s %s"
                % (run.returncode, run.stdout[-2000:], run.stderr[-2000:])]
    problems = []
    for issue in issues["errors"]:
        files = [f.get("file", {}).get("relativePath", "") for f in issue.get("files", [])]
        problems.append("validator error %s: %s %s" % (issue["key"], issue.get("reason"), files))
    for issue in issues["warnings"]:
        if issue["key"] not in ALLOWED_WARNINGS:
            problems.append("validator warning %s: %s" % (issue["key"], issue.get("reason")))
    return problems


def read_table(path, problems):
    with open(path, encoding="utf-8", newline="") as table:
        rows = list(csv.reader(table, delimiter="\t", quoting=csv.QUOTE_NONE))
    for number, row in enumerate(rows[1:], start=2):
        if len(row) != len(rows[0]) or "" in row:
            problems.append("%s:%d: %r does not fit the header %r" % (path, number, row, rows[0]))
    return [dict(zip(rows[0], row)) for row in rows[1:]]


def table_problems(dataset):
    problems = []
    for path in glob.glob(os.path.join(dataset, "**", "*.json"), recursive=True):
        if "/sourcedata/" in path:
            continue
        with open(path, encoding="utf-8") as text:
            try:
                json.load(text)
            except ValueError as error:
                problems.append("%s: not JSON: %s" % (path, error))
    for path in glob.glob(os.path.join(dataset, "**", "*.tsv"), recursive=True):
        if "/sourcedata/" not in path:
            read_table(path, problems)
    subjects = sorted(os.path.basename(p) for p in glob.glob(os.path.join(dataset, "sub-*")))
    listed = [row["participant_id"]
              for row in read_table(os.path.join(dataset, "participants.tsv"), problems)]
    if listed != subjects:
        problems.append("participants.tsv lists %r for the folders %r" % (listed, subjects))
    for scans in glob.glob(os.path.join(dataset, "sub-*", "**", "*_scans.tsv"), recursive=True):
        for row in read_table(scans, problems):
            if not os.path.isfile(os.path.join(os.path.dirname(scans), row["filename"])):
                problems.append("%s names %s, which is not there" % (scans, row["filename"]))
    return problems


def as_tsv_cell(text):
    return text.replace("\t", " ").replace("\r", " ").replace("\n", " ")


def recording_problems(edf):
    problems = []
    base = edf[:-len("_eeg.edf")]
    raw = mne.io.read_raw_edf(edf, preload=False, verbose="error")
    with open(base + "_eeg.json", encoding="utf-8") as text:
        sidecar = json.load(text)
    if raw.info["sfreq"] != sidecar["SamplingFrequency"]:
        problems.append("%s: %r Hz, the sidecar says %r" % (edf, raw.info["sfreq"],
                                                          sidecar["SamplingFrequency"]))
    samples = round(sidecar["RecordingDuration"] * 512)
    if raw.n_times != (samples + 511) // 512 * 512:
        problems.append("%s: %d samples for a duration of %r s" % (edf, raw.n_times,
                                                                  sidecar["RecordingDuration"]))
    channels = [row["name"] for row in read_table(base + "_channels.tsv", problems)]
    if channels != raw.ch_names:
        problems.append("%s: channels %r, the table says %r" % (edf, raw.ch_names, channels))
    if raw.get_data(reject_by_annotation="omit", verbose="error").shape[1] != samples:
        problems.append("%s: rejection by annotation does not leave the recording's %d samples"
                        % (edf, samples))
    # The end of the signal belongs to the EDF file's records, not to the
    # recording the events table describes; the zeros after it are in both,
    # so that a reader of either rejects them.
    annotations = mne.read_annotations(edf)
    from_edf = sorted((onset, duration, as_tsv_cell(text)) for onset, duration, text in
                      zip(annotations.onset.tolist(), annotations.duration.tolist(),
                          annotations.description.tolist())
                      if text != "Signal ends")
    events = read_table(base + "_events.tsv", problems)
    # An interval without a description is an annotation without text in the
    # EDF file, which MNE does not list; the table says n/a for it.
    from_tsv = sorted((float(row["onset"]), float(row["duration"]), annotation_text(row))
                      for row in events if row["trial_type"] != "n/a")
    onsets = [float(row["onset"]) for row in events]
    if onsets != sorted(onsets):
        problems.append("%s: the events are not in the order of their onsets" % base)
    if from_edf != from_tsv:
        problems.append("%s: MNE reads %r, the events table holds %r" % (edf, from_edf, from_tsv))
    return problems


def annotation_text(row):
    """The EDF annotation that an events row stands for."""
    if row["trial_type"] == "dropped":
        return "Signal dropped (about %s s)" % row["value"]
    return row["trial_type"] + ("" if row["value"] == "n/a" else " " + row["value"])


def main():
    if len(sys.argv) != 3:
        print(__doc__.strip().splitlines()[-1], file=sys.stderr)
        return 2
    validator, dataset = sys.argv[1:]
    problems = validator_problems(validator, dataset) + table_problems(dataset)
    edfs = glob.glob(os.path.join(dataset, "sub-*", "**", "*_eeg.edf"), recursive=True)
    if not edfs:
        problems.append("no recording in " + dataset)
    for edf in sorted(edfs):
        problems += recording_problems(edf)
    for problem in problems:
        print("disagrees: " + problem)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
