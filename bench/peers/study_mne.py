"""The study benchmark's peer: MNE-Python doing what eegsession study does.

    study_mne.py DATASET [--reject UV]

For every sub-*/eeg/*_eeg.edf: mne.io.read_raw_edf (preloaded), then for each
event of a condition (not TAV, dropped or BAD_...) the recording cropped to
it and mne.time_frequency.psd_array_welch with the verb's parameters (Hann,
2 s segments stepping 1 s at the file's rate, the mean), the condition's
spectra averaged by their segments and its six bands and mains taken. With
--reject, the field's usual way instead: the first channel cut into epochs of
2 s stepping 1 s (mne.make_fixed_length_epochs), those beyond UV peak to peak
dropped by MNE's own rejection, and the kept epochs' Welch spectra averaged. Timed whole, the import of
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


def rejected_spectrum(raw, tmin, tmax, rate, reject):
    epochs = mne.make_fixed_length_epochs(raw.copy().crop(tmin, tmax, include_tmax=False), duration=2.0,
                                          overlap=1.0, preload=True, verbose="error")
    epochs.drop_bad(reject={"eeg": reject * 1e-6}, verbose="error")
    if len(epochs) == 0:
        return None, None, 0
    psd, freqs = mne.time_frequency.psd_array_welch(
        epochs.get_data() * 1e6, rate, n_fft=2 * rate, n_per_seg=2 * rate, n_overlap=0, window="hann",
        average="mean", verbose="error")
    return psd.mean(axis=0)[0], freqs, len(epochs)


def main():
    rows = 0
    reject = float(sys.argv[3]) if len(sys.argv) > 3 and sys.argv[2] == "--reject" else None
    for edf in sorted(glob.glob(os.path.join(sys.argv[1], "sub-*", "eeg", "*_eeg.edf"))):
        raw = mne.io.read_raw_edf(edf, preload=True, verbose="error")
        rate = int(round(raw.info["sfreq"]))
        if reject is not None:
            raw.pick([0])
        end = raw.times[-1]
        for spans in conditions(edf[:-len("eeg.edf")] + "events.tsv").values():
            total, weight = None, 0
            for onset, duration in spans:
                tmin, tmax = max(onset, 0.0), min(onset + duration, end)
                if tmax - tmin < 2.0:
                    continue
                if reject is not None:
                    psd, freqs, segments = rejected_spectrum(raw, tmin, tmax, rate, reject)
                    if not segments:
                        continue
                    total = psd * segments if total is None else total + psd * segments
                    weight += segments
                    continue
                x = raw.copy().crop(tmin, tmax, include_tmax=False).get_data(picks=[0])[0] * 1e6
                psd, freqs = mne.time_frequency.psd_array_welch(
                    x, rate, n_fft=2 * rate, n_per_seg=2 * rate, n_overlap=rate, window="hann",
                    average="mean", verbose="error")
                segments = (len(x) - 2 * rate) // rate + 1
                total = psd * segments if total is None else total + psd * segments
                weight += segments
            if weight:
                psd = total / weight
                [psd[(freqs >= lo) & (freqs < hi)].sum() * 0.5 for lo, hi in BANDS]
            rows += 1
    print("%.6f %d" % (time.perf_counter() - start, rows))


if __name__ == "__main__":
    main()
