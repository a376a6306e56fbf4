"""Reads an exported EDF+ file with MNE-Python and checks it against the
session it came from: the sampling rate, the unit, every sample against its
window line (the recorder's rendering of the stored count gives the line back,
and MNE's value lies within 0.006 uV of it), the zeros after the signal, that
rejection by annotation leaves exactly the signal, the channel's name, and
every annotation against the expected list. Exits 1 and says what disagrees.

    check_edf_mne.py EDF_FILE SESSION_DIR EXPECTED_ANNOTATIONS CHANNEL

EXPECTED_ANNOTATIONS has one annotation a line: onset, duration (empty when
there is none) and the text's UTF-8 bytes in hexadecimal, separated by tabs.
"""
import os
import sys

import numpy as np
import mne

STEP = 0.2197265625


def recorder_text(count):
    scaled = np.float32(count) * np.float32(1000000.0)
    return "%4.2f" % (float(scaled) * 0.000439453125 / 2000.0)


def window_values(session):
    lines = []
    k = 1
    while os.path.isfile(os.path.join(session, "window_files", "w%d" % k)):
        with open(os.path.join(session, "window_files", "w%d" % k), "rb") as window:
            lines += [line.rstrip(b"\r\n").split(b"\t")[0].decode() for line in window]
        k += 1
    return lines


def expected_annotations(path):
    expected = []
    with open(path, encoding="ascii") as table:
        for row in table:
            onset, duration, text = row.rstrip("\n").split("\t")
            expected.append((float(onset), float(duration) if duration else 0.0,
                             bytes.fromhex(text).decode("utf-8")))
    return sorted(expected)


def check_rejection(raw, lines):
    """What MNE keeps when it leaves out the BAD_ annotations' spans."""
    kept = raw.get_data(reject_by_annotation="omit", verbose="error")[0]
    if len(kept) != len(lines):
        return ["rejection by annotation keeps %d samples of %d lines" % (len(kept), len(lines))]
    if not np.array_equal(kept, raw.get_data()[0][:len(lines)]):
        return ["rejection by annotation keeps other samples than the signal's"]
    return []


def check(edf, session, expected_path, channel):
    problems = []
    raw = mne.io.read_raw_edf(edf, preload=True, verbose="error")
    if raw.info["sfreq"] != 512.0:
        problems.append("sampling rate %r" % raw.info["sfreq"])
    if raw.ch_names != [channel] or raw._orig_units.get(channel) not in ("uV", "µV"):
        problems.append("channels %r units %r" % (raw.ch_names, raw._orig_units))
    lines = window_values(session)
    microvolts = raw.get_data()[0] * 1e6
    if len(microvolts) < len(lines) or len(microvolts) % 512 != 0 or \
            len(microvolts) - len(lines) >= 512:
        problems.append("%d samples for %d lines" % (len(microvolts), len(lines)))
    shown = microvolts[:len(lines)]
    counts = np.rint(shown / STEP).astype(np.int64)
    texts = {count: recorder_text(count) for count in np.unique(counts).tolist()}
    far = np.abs(shown - np.array(lines, dtype=np.float64)) > 0.006
    for index, (count, line) in enumerate(zip(counts.tolist(), lines)):
        if texts[count] != line or far[index]:
            problems.append("sample %d: %r for line %r" % (index, shown[index], line))
            break
    if np.any(microvolts[len(lines):] != 0.0):
        problems.append("the padding after the signal is not zero")
    problems += check_rejection(raw, lines)
    annotations = mne.read_annotations(edf)
    actual = sorted(zip(annotations.onset.tolist(), annotations.duration.tolist(),
                        annotations.description.tolist()))
    wanted = expected_annotations(expected_path)
    if len(actual) != len(wanted):
        problems.append("%d annotations, expected %d" % (len(actual), len(wanted)))
    for got, want in zip(actual, wanted):
        if abs(got[0] - want[0]) > 1e-9 or abs(got[1] - want[1]) > 1e-9 or got[2] != want[2]:
            problems.append("annotation %r, expected %r" % (got, want))
    return problems


def main():
    if len(sys.argv) != 5:
        print(__doc__.strip().splitlines()[-5], file=sys.stderr)
        return 2
    problems = check(*sys.argv[1:])
    for problem in problems:
        print("MNE disagrees: " + problem)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
