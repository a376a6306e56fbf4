"""Writes window files for the bundled example session, for its picture.

    example-windows.py SESSION_DIR

The example (examples/) holds markers, intervals and a report but no signal;
the picture of its page should show the signal panel too. This writes 360
windows of made-up EEG that follows the example's intervals: pink background
noise, strong alpha with the eyes closed, less with them open, theta and beta
in mental arithmetic, muscle (gamma) while reading aloud, some alpha with
music, a little mains hum throughout, and a last window too short for a
spectrum. Samples are raw counts written as the recorder writes them. The
windows' last writes are those of a live recording that dropped poor signal
now and then, most of it while reading aloud (muscle), so that the page shows
the dropped time too.
"""
import os
import sys

import numpy as np

RATE = 512
WINDOW = 5120
UV_PER_COUNT = 0.2197265625
# start s, end s, {hz: amplitude uV} added inside (from examples/intervals.txt)
STATES = [
    (30, 600, {10.0: 28.0, 9.5: 10.0}),
    (600, 1200, {10.0: 7.0, 18.0: 5.0}),
    (1500, 2100, {6.0: 14.0, 20.0: 9.0, 24.0: 6.0}),
    (2400, 2700, {35.0: 6.0, 41.0: 6.0, 19.0: 5.0}),
    (3000, 3480, {10.5: 16.0, 5.0: 6.0}),
]


def pink_noise(rng, samples):
    spectrum = np.fft.rfft(rng.normal(size=samples))
    freqs = np.fft.rfftfreq(samples, 1 / RATE)
    spectrum[1:] /= np.sqrt(freqs[1:])
    spectrum[0] = 0
    noise = np.fft.irfft(spectrum, samples)
    return noise / noise.std()


def main():
    session = sys.argv[1]
    folder = os.path.join(session, "window_files")
    os.makedirs(folder, exist_ok=True)
    rng = np.random.default_rng(20261221)
    windows = 360
    samples = (windows - 1) * WINDOW + 700
    t = np.arange(samples) / RATE
    signal = 12.0 * pink_noise(rng, samples) + 1.5 * np.sin(2 * np.pi * 50 * t)
    for start, end, sines in STATES:
        inside = (t >= start) & (t < end)
        # The rhythm waxes and wanes over a few seconds, as alpha does.
        envelope = 0.75 + 0.25 * np.sin(2 * np.pi * 0.07 * t[inside] + rng.uniform(0, 6))
        for hz, amplitude in sines.items():
            phase = rng.uniform(0, 2 * np.pi)
            signal[inside] += amplitude * envelope * np.sin(2 * np.pi * hz * t[inside] + phase)
    counts = np.clip(np.round(signal / UV_PER_COUNT), -32768, 32640).astype(int)
    for k in range(windows):
        part = counts[k * WINDOW:(k + 1) * WINDOW]
        with open(os.path.join(folder, "w%d" % (k + 1)), "w", newline="\n") as f:
            f.write("".join("%.2f\t0\n" % (c * UV_PER_COUNT) for c in part))


    set_closing_times(folder, windows, rng)


def set_closing_times(folder, windows, rng):
    closed = 1797847200.0  # 2026-12-21 10:00:00 UTC
    for k in range(windows):
        onset = k * 10
        dropped = rng.uniform(0, 0.4)
        if 2400 <= onset < 2700 and rng.uniform() < 0.5:
            dropped += rng.uniform(2, 9)
        elif rng.uniform() < 0.03:
            dropped += rng.uniform(1, 4)
        closed += (700 / RATE if k == windows - 1 else 10.0) + dropped
        path = os.path.join(folder, "w%d" % (k + 1))
        os.utime(path, (closed, closed))


if __name__ == "__main__":
    main()
