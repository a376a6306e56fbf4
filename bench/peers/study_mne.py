"""The study benchmark's peer: MNE-Python doing what eegsession study does.

    study_mne.py DATASET

For every sub-*/eeg/*_eeg.edf: mne.io.read_raw_edf (preloaded), then for each
event of a condition (not TAV, dropped or BAD_...) the recording cropped to
it and mne.time_frequency.psd_array_welch with the verb's parameters (Hann,
1,024 samples, 512 overlap, the mean), the condition's spectra averaged by
their segments and its six bands and mains taken. Timed whole, the import of
MNE included, as a user would run it. Prints the seconds and the number of
recording-condition rows.
"""
import csv
import glob
import os
import sys
import time

start = time.perf_counter()

import mne  # noqa: E402
import numpy as np  # noqa: E402

BANDS = [(1, 4), (4, 8), (8, 13), (13, 30), (30, 45), (1, 45)]


def conditions(events_path):
    spans = {}
    with open(events_path, encoding="utf-8", newline="") as table:
        for row in csv.DictReader(table, delimiter="\t"):
            kind = row["trial_type"]
            if kind in ("TAV", "dropped", "n/a") or kind.startswith("BAD_"):
                continue
            spans.setdefault(kind, []).append((float(row["onset"]), float(row["duration"])))
    return spans


def main():
    rows = 0
    for edf in sorted(glob.glob(os.path.join(sys.argv[1], "sub-*", "eeg", "*_eeg.edf"))):
        raw = mne.io.read_raw_edf(edf, preload=True, verbose="error")
        end = raw.times[-1]
        for spans in conditions(edf[:-len("eeg.edf")] + "events.tsv").values():
            total, weight = None, 0
            for onset, duration in spans:
                tmin, tmax = max(onset, 0.0), min(onset + duration, end)
                if tmax - tmin < 2.0:
                    continue
                x = raw.copy().crop(tmin, tmax, include_tmax=False).get_data(picks=[0])[0] * 1e6
                psd, freqs = mne.time_frequency.psd_array_welch(
                    x, 512, n_fft=1024, n_per_seg=1024, n_overlap=512, window="hann",
                    average="mean", verbose="error")
                segments = (len(x) - 1024) // 512 + 1
                total = psd * segments if total is None else total + psd * segments
                weight += segments
            if weight:
                psd = total / weight
                [psd[(freqs >= lo) & (freqs < hi)].sum() * 0.5 for lo, hi in BANDS]
            rows += 1
    print("%.6f %d" % (time.perf_counter() - start, rows))


if __name__ == "__main__":
    main()
