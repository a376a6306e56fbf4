// The acquisition loop: raw samples of good signal quality, converted to
// microvolts, written into window files of WINDOW_SAMPLES lines each.
#pragma once

#include <cstdio>

constexpr int WINDOW_SAMPLES = 5120;
// Quality figures of this much or more (after truncation) mean poor signal.
constexpr int POOR_SIGNAL_LEVEL = 200;

enum class Acquisition { Failed, Interrupted };

// Runs until a window file fails (its message printed) or the user interrupts;
// on an interrupt the window being written is closed first, so every accepted
// sample is on disk.
Acquisition acquireWindows(int connectionId);

// Converter counts to microvolts, in the order and precision the headset's
// documentation gives.
double toMicrovolts(float raw);

// Writes one window line: the value in microvolts with two decimals, a tab
// and 0.
void writeSampleLine(std::FILE* window, double microvolts);
