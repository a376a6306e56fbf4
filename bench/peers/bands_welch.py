"""The bands benchmark's peer: SciPy's Welch on the same samples.

    bands_welch.py SESSION_DIR

Reads every window file of SESSION_DIR into memory first (not timed: the
text is not held against SciPy), then times what eegsession bands computes
from the samples: scipy.signal.welch as the verb's (Hann, 1,024 samples,
half overlap, constant detrend, density), the six bands, mains and the
peak-to-peak of every window. Full windows go through welch in blocks of
960, so memory stays bounded. Prints the seconds taken and the sum of the
alpha powers (for a glance against bands.tsv).
"""
import os
import sys
import time

import numpy as np
from scipy.signal import welch

UV_PER_COUNT = 0.2197265625
BANDS = [(1, 4), (4, 8), (8, 13), (13, 30), (30, 45), (1, 45)]
BLOCK = 960


def read_windows(session):
    windows = []
    k = 1
    while True:
        path = os.path.join(session, "window_files", "w%d" % k)
        if not os.path.exists(path):
            return windows
        with open(path, "rb") as f:
            values = np.array(f.read().split()[0::2], dtype=float)
        windows.append(np.round(values / UV_PER_COUNT) * UV_PER_COUNT)
        k += 1


def figures(block):
    freqs, density = welch(block, fs=512, window="hann", nperseg=1024, noverlap=512,
                           detrend="constant", scaling="density", axis=-1)
    bands = [density[..., (freqs >= low) & (freqs < high)].sum(axis=-1) * 0.5 for low, high in BANDS]
    mains = (density[..., (freqs >= 49) & (freqs < 51)].sum(axis=-1) +
             density[..., (freqs >= 59) & (freqs < 61)].sum(axis=-1)) * 0.5
    ptp = block.max(axis=-1) - block.min(axis=-1)
    return bands, mains, ptp


def main():
    windows = read_windows(sys.argv[1])
    full = [w for w in windows if len(w) == 5120]
    rest = [w for w in windows if len(w) != 5120]
    start = time.perf_counter()
    alpha = 0.0
    for first in range(0, len(full), BLOCK):
        bands, _, _ = figures(np.stack(full[first:first + BLOCK]))
        alpha += bands[2].sum()
    for window in rest:
        if len(window) >= 1024:
            usable = window[:(len(window) - 1024) // 512 * 512 + 1024]
            bands, _, _ = figures(usable)
            alpha += bands[2]
    seconds = time.perf_counter() - start
    print("%.6f %.17g" % (seconds, alpha))


if __name__ == "__main__":
    main()
