"""The spectrum of a /state.json of eegsession watch against SciPy's Welch.

    /usr/bin/python3 check_watch_scipy.py STATE.json...

For each state: scipy.signal.welch of the newest samples of the state's
signal that its spectrum names (its whole segments of 1,024, by halves, up to
10 s), every density from 0 to 70 Hz, the band powers, shares and mains power
by the bands verb's rules, and mains' share of 1 to 61 Hz, to 1e-9 relative.
Prints one line per difference and "N figures checked, M differ".
"""
import json
import sys

import numpy as np
from scipy.signal import welch

BANDS = {"delta": (1, 4), "theta": (4, 8), "alpha": (8, 13), "beta": (13, 30),
         "gamma": (30, 45), "total": (1, 45)}
RELATIVE = 1e-9


def band(frequencies, density, low, high):
    return float(np.sum(density[(frequencies >= low) & (frequencies < high)]) * 0.5)


def check(path, counts):
    with open(path, encoding="utf-8") as file:
        state = json.load(file)
    signal, spectrum = state["signal"], state["spectrum"]
    start = spectrum["first_sample"] - signal["first_sample"]
    kept = len(signal["uv"])
    segments = (kept - 1024) // 512 + 1
    span = 1024 + 512 * (segments - 1)
    samples = np.array(signal["uv"][start:start + span], dtype=np.float64)
    if (len(samples) != span or spectrum["first_sample"] + span != state["samples_total"]
            or spectrum["segments"] != segments):
        print(f"{path}: the spectrum is not of the last {span} samples, in {segments} segments")
        counts[1] += 1
        return
    frequencies, density = welch(samples, fs=512, window="hann", nperseg=1024, noverlap=512,
                                 detrend="constant")
    floor = RELATIVE * float(np.max(density))
    pairs = [(f"psd[{k}]", spectrum["psd"][k], density[k]) for k in range(141)]
    if len(spectrum["psd"]) != 141:
        pairs.append(("psd length", len(spectrum["psd"]), 141))
    powers = {name: band(frequencies, density, *edges) for name, edges in BANDS.items()}
    pairs += [(name, spectrum["bands"][name], value) for name, value in powers.items()]
    for name in ("delta", "theta", "alpha", "beta", "gamma"):
        pairs.append((f"rel_{name}", spectrum["bands"][f"rel_{name}"], powers[name] / powers["total"]))
    mains = band(frequencies, density, 49, 51) + band(frequencies, density, 59, 61)
    pairs.append(("mains", spectrum["bands"]["mains"], mains))
    pairs.append(("mains_share", spectrum["bands"]["mains_share"], mains / band(frequencies, density, 1, 61)))
    for name, ours, theirs in pairs:
        counts[0] += 1
        if abs(ours - theirs) > max(RELATIVE * abs(theirs), floor if name.startswith("psd") else 0.0):
            counts[1] += 1
            print(f"{path}: {name}: ours {ours!r}, SciPy's {theirs!r}")


def main():
    counts = [0, 0]
    for path in sys.argv[1:]:
        check(path, counts)
    print(f"{counts[0]} figures checked, {counts[1]} differ")
    return 0 if counts[1] == 0 and counts[0] > 0 else 1


if __name__ == "__main__":
    sys.exit(main())
