"""Checks an eegsession bands table against SciPy's Welch on the same samples.

    check_bands_scipy.py SESSION_DIR BANDS_TSV INTERVALS_TSV [INTERVALS_FILE] [--reject UV]

Reads every window file of SESSION_DIR as the recorder wrote it (microvolts,
a tab and 0), takes each line's nearest raw count times 0.2197265625 uV, and
recomputes every figure of every line of BANDS_TSV with scipy.signal.welch.
A figure must agree to 1e-9 relative; a band under 1e-6 of its window's total
to 1e-9 of that total. The intervals table is recomputed from SciPy's window
figures and the intervals file's starts and ends (window k counted when
start // 10 <= k < end // 10). With --reject, a segment whose peak to peak
exceeds UV is left out here before Welch's average (the kept segments laid end
to end without overlap, so their average is that of those very segments),
segments counts those kept and segments_rejected those left out; the number
of segments exactly at the limit is printed. With --median-ptp alone, prints
the median peak to peak of the recording's segments (on the grid of 512
samples, the windows laid end to end) and nothing else, for a test's limit.
Prints each disagreement and ends with 1 if any.
"""
import argparse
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


REJECT = None
AT_LIMIT = set()


def expected(x, origin=0):
    figures = {"samples": len(x), "ptp_uv": float(x.max() - x.min())}
    if len(x) < 1024:
        figures["segments"] = 0
        figures["segments_rejected"] = 0
        return figures
    starts = range(0, len(x) - 1023, 512)
    kept = [s for s in starts if REJECT is None or np.ptp(x[s:s + 1024]) <= REJECT]
    if REJECT is not None:
        AT_LIMIT.update(origin + s for s in starts if np.ptp(x[s:s + 1024]) == REJECT)
    figures["segments"] = len(kept)
    figures["segments_rejected"] = len(starts) - len(kept)
    if not kept:
        return figures
    freqs, density = welch(np.concatenate([x[s:s + 1024] for s in kept]), fs=512, window="hann", nperseg=1024,
                           noverlap=0, detrend="constant", scaling="density")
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


BAND_NAMES = [b[0] for b in BANDS]
REL_NAMES = ["rel_" + b[0] for b in BANDS[:5]]


def check_windows(session, table):
    faults = checked = 0
    with open(table, newline="") as f:
        for line, row in enumerate(csv.DictReader(f, delimiter="\t"), start=1):
            k = int(row["window"])
            if k != line:
                print("line %d is window %d: the windows are out of order" % (line, k))
                faults += 1
            want = expected(window_samples(session, k), (k - 1) * 5120)
            if int(row["onset_s"]) != (k - 1) * 10:
                print("w%d onset_s: %s" % (k, row["onset_s"]))
                faults += 1
            more_faults, more_checked = check_span(row, want, "w%d" % k, ("samples", "segments"))
            faults += more_faults
            checked += more_checked
    return faults, checked


def interval_records(path):
    if path is None or not os.path.exists(path):
        return []
    records = []
    with open(path, "rb") as f:
        for line in f.read().splitlines():
            numbers = line.split()
            if numbers:
                records.append((int(numbers[0]), int(numbers[1])))
    return records


def check_span(row, want, what, counts=("first_sample", "samples", "segments", "segments_rejected")):
    faults = checked = 0
    for name in counts:
        if int(row[name]) != want[name]:
            print("%s %s: %s, want %d" % (what, name, row[name], want[name]))
            faults += 1
    names = ["ptp_uv"] if want["samples"] > 0 else []
    if want["segments"] > 0:
        names += ["mains"] + BAND_NAMES + REL_NAMES
    else:
        for name in BAND_NAMES + REL_NAMES + ["mains"] + ([] if names else ["ptp_uv"]):
            if row[name] != "n/a":
                print("%s %s: %s, want n/a" % (what, name, row[name]))
                faults += 1
    total = want.get("total", 0.0)
    for name in names:
        small = name in BAND_NAMES and want[name] < 1e-6 * total
        if differs(row[name], want[name], total if small else 0.0):
            print("%s %s: %s, SciPy %r" % (what, name, row[name], want[name]))
            faults += 1
        checked += 1
    return faults, checked


def slice_figures(x, first, end):
    end = max(first, min(end, len(x)))
    if end == first:
        return {"first_sample": first, "samples": 0, "segments": 0, "segments_rejected": 0}
    figures = expected(x[first:end], first)
    figures["first_sample"] = first
    return figures


def check_intervals(table, records, x):
    faults = checked = 0
    with open(table, newline="") as f:
        rows = list(csv.DictReader(f, delimiter="\t"))
    if len(rows) != len(records) + 1:
        print("%d interval lines, want %d" % (len(rows), len(records) + 1))
        return 1, 0
    for k, (row, (start, end)) in enumerate(zip(rows, records), start=1):
        first = max(start, 0) * 512
        want = slice_figures(x, first, max(first, end * 512))
        if row["interval"] != str(k):
            print("line %d: interval %s" % (k, row["interval"]))
            faults += 1
        more_faults, more_checked = check_span(row, want, "interval %d" % k)
        faults += more_faults
        checked += more_checked
    last = rows[-1]
    if (last["interval"], last["start_s"], last["description"]) != ("n/a", "0", "all"):
        print("last line: %r" % [last["interval"], last["start_s"], last["description"]])
        faults += 1
    if float(last["end_s"]) != len(x) / 512:
        print("last line end_s: %s, want %r" % (last["end_s"], len(x) / 512))
        faults += 1
    more_faults, more_checked = check_span(last, slice_figures(x, 0, len(x)), "all")
    return faults + more_faults, checked + more_checked


def main():
    global REJECT
    parser = argparse.ArgumentParser()
    parser.add_argument("session")
    parser.add_argument("windows_table")
    parser.add_argument("intervals_table")
    parser.add_argument("intervals_file", nargs="?")
    parser.add_argument("--reject", type=float)
    parser.add_argument("--median-ptp", action="store_true")
    options = parser.parse_args()
    REJECT = options.reject
    session, windows_table, intervals_table = options.session, options.windows_table, options.intervals_table
    records = interval_records(options.intervals_file)
    window_files = 0
    while os.path.exists(os.path.join(session, "window_files", "w%d" % (window_files + 1))):
        window_files += 1
    x = np.concatenate([window_samples(session, k) for k in range(1, window_files + 1)])
    if options.median_ptp:
        ptps = sorted(float(np.ptp(x[s:s + 1024])) for s in range(0, len(x) - 1023, 512))
        print(repr(ptps[len(ptps) // 2]))
        return 0
    faults, checked = check_windows(session, windows_table)
    more_faults, more_checked = check_intervals(intervals_table, records, x)
    faults += more_faults
    checked += more_checked
    if REJECT is not None:
        print("%d segments at exactly the limit" % len(AT_LIMIT))
    print("%d figures checked, %d differ" % (checked, faults))
    return 1 if faults or checked == 0 else 0


if __name__ == "__main__":
    sys.exit(main())
