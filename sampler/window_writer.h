// The acquisition loop: raw samples of good signal quality, converted to
// microvolts, written into window files of WINDOW_SAMPLES lines each.
#pragma once

constexpr int WINDOW_SAMPLES = 5120;
// Quality figures of this much or more (after truncation) mean poor signal.
constexpr int POOR_SIGNAL_LEVEL = 200;

enum class Acquisition { Failed, Interrupted };

// Runs until a window file fails (its message printed) or the user interrupts;
// on an interrupt the window being written is closed first, so every accepted
// sample is on disk.
Acquisition acquireWindows(int connectionId);
