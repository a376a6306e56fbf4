"""Checks an eegsession bands table against SciPy's Welch on the same samples.

    check_bands_scipy.py SESSION_DIR BANDS_TSV

Reads every window file of SESSION_DIR as the recorder wrote it (microvolts,
a tab and 0), takes each line's nearest raw count times 0.2197265625 uV, and
recomputes every figure of every line of BANDS_TSV with scipy.signal.welch.
A figure must agree to 1e-9 relative; a band under 1e-6 of its window's total
to 1e-9 of that total. Prints each disagreement and ends with 1 if any.
"""
import csv
import os
import sys

import numpy as np
from scipy.signal import welch

UV_PER_COUNT = 0.2197265625
BANDS = [("delta", 1, 4), ("theta", 4, 8), ("alpha", 8, 13), ("beta", 13, 30),
         ("gamma", 30, 45), ("total", 1, 45)]


def window_samples(session, k):
    with open(os.path.join(session, "window_files", "w%d" % k), "rb") as f:
        values = [float(line.split(b"\t")[0]) for line in f.read().splitlines()]
    return np.round(np.array(values, dtype=float) / UV_PER_COUNT) * UV_PER_COUNT


def power(freqs, density, low, high):
    return density[(freqs >= low) & (freqs < high)].sum() * 0.5


def expected(x):
    figures = {"samples": len(x), "ptp_uv": float(x.max() - x.min())}
    if len(x) < 1024:
        figures["segments"] = 0
        return figures
    figures["segments"] = (len(x) - 1024) // 512 + 1
    freqs, density = welch(x, fs=512, window="hann", nperseg=1024, noverlap=512,
                           detrend="constant", scaling="density")
    for name, low, high in BANDS:
        figures[name] = power(freqs, density, low, high)
    for name, _, _ in BANDS[:5]:
        figures["rel_" + name] = (figures[name] / figures["total"] if figures["total"] > 0
                                  else "n/a")
    figures["mains"] = power(freqs, density, 49, 51) + power(freqs, density, 59, 61)
    return figures


def differs(got, want, scale):
    if want == "n/a" or got == "n/a":
        return got != want
    got = float(got)
    return abs(got - want) > 1e-9 * max(abs(want), scale)


def main():
    session, table = sys.argv[1], sys.argv[2]
    faults = 0
    checked = 0
    with open(table, newline="") as f:
        for row in csv.DictReader(f, delimiter="\t"):
            k = int(row["window"])
            want = expected(window_samples(session, k))
            for name in ("samples", "segments"):
                if int(row[name]) != want[name]:
                    print("w%d %s: %s, SciPy's session %d" % (k, name, row[name], want[name]))
                    faults += 1
            if int(row["onset_s"]) != (k - 1) * 10:
                print("w%d onset_s: %s" % (k, row["onset_s"]))
                faults += 1
            names = ["ptp_uv"] if want["segments"] == 0 else [
                "ptp_uv", "mains"] + [b[0] for b in BANDS] + ["rel_" + b[0] for b in BANDS[:5]]
            if want["segments"] == 0:
                for name in [b[0] for b in BANDS] + ["rel_" + b[0] for b in BANDS[:5]] + ["mains"]:
                    if row[name] != "n/a":
                        print("w%d %s: %s, want n/a" % (k, name, row[name]))
                        faults += 1
            total = want.get("total", 0.0)
            for name in names:
                scale = 1e-6 * total if name in dict((b[0], 0) for b in BANDS) else 0.0
                if name in dict((b[0], 0) for b in BANDS) and want[name] < 1e-6 * total:
                    scale = total
                if differs(row[name], want[name], scale):
                    print("w%d %s: %s, SciPy %r" % (k, name, row[name], want[name]))
                    faults += 1
                checked += 1
    print("%d figures checked, %d differ" % (checked, faults))
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
