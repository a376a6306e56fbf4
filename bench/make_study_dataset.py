"""Writes the study benchmark's dataset of another laboratory: N recordings
of S seconds at RATE Hz with 8 EEG channels each, as EDF, with blinks of
200 uV every 23 s (so that --reject 150 leaves segments out) and three
conditions, in a BIDS layout with its sidecar tables.

    make_study_dataset.py FOLDER N RATE SECONDS
"""
import os
import sys

import numpy as np

CHANNELS = ["Fz", "Cz", "Pz", "Oz", "F3", "F4", "P3", "P4"]


def field(text, width):
    return text[:width].ljust(width).encode("ascii")


def edf_bytes(signals, rate, records):
    count = len(signals)
    header = b"".join([field("0", 8), field("X X X X", 80), field("Startdate X X X X", 80),
                       field("01.01.26", 8), field("10.00.00", 8), field(str(256 * (count + 1)), 8),
                       field("EDF+C", 44), field(str(records), 8), field("1", 8), field(str(count), 4)])
    per = [(lambda name: field("EEG " + name, 16)), (lambda _: field("AgAgCl", 80)), (lambda _: field("uV", 8)),
           (lambda _: field("-3276.8", 8)), (lambda _: field("3276.7", 8)), (lambda _: field("-32768", 8)),
           (lambda _: field("32767", 8)), (lambda _: field("HP:0.1Hz", 80)), (lambda _: field(str(rate), 8)),
           (lambda _: field("", 32))]
    for make in per:
        header += b"".join(make(name) for name in CHANNELS[:count])
    data = np.stack(signals)  # channels x samples, digital
    body = data.reshape(count, records, rate).transpose(1, 0, 2).astype("<i2").tobytes()
    return header + body


def main():
    folder, n, rate, seconds = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4])
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "dataset_description.json"), "w") as f:
        f.write('{"Name": "bench", "BIDSVersion": "1.9.0"}\n')
    t = np.arange(rate * seconds) / rate
    rng = np.random.default_rng(7)
    for s in range(1, n + 1):
        subject = "sub-%02d" % s
        eeg = os.path.join(folder, subject, "eeg")
        os.makedirs(eeg, exist_ok=True)
        signals = []
        for c in range(len(CHANNELS)):
            uv = (30 * np.sin(2 * np.pi * (10 + 0.1 * s) * t) + 8 * np.sin(2 * np.pi * 21 * t + c) +
                  rng.normal(0, 6, t.size))
            uv[(t % 23) < 0.3] += 200
            signals.append(np.clip(np.round(uv * 10), -32768, 32767).astype(np.int16))
        base = os.path.join(eeg, subject + "_task-rest")
        with open(base + "_eeg.edf", "wb") as f:
            f.write(edf_bytes(signals, rate, seconds))
        with open(base + "_channels.tsv", "w") as f:
            f.write("name\ttype\tunits\n" + "".join("%s\tEEG\tuV\n" % name for name in CHANNELS))
        third = seconds // 3
        with open(base + "_events.tsv", "w") as f:
            f.write("onset\tduration\ttrial_type\n")
            for k, condition in enumerate(["eyes closed", "eyes open", "arithmetic"]):
                f.write("%d\t%d\t%s\n" % (k * third, third, condition))


if __name__ == "__main__":
    main()
