// The acquisition loop: raw samples of good signal quality, converted to
// microvolts, written into window files of WINDOW_SAMPLES lines each.
#pragma once

#include <cstdio>

constexpr int WINDOW_SAMPLES = 5120;
// Quality figures of this much or more (after truncation) mean poor signal.
constexpr int POOR_SIGNAL_LEVEL = 200;
// Written lines reach the disk in blocks of this many (1/8 s of signal), and
// all of them when the signal turns poor, so that a reader of the window
// being written is never far behind the headset.
constexpr int SAMPLES_PER_FLUSH = 64;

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

// Hands what the stream holds of a window to the system. A failure leaves
// the stream's error flag set, which the window's close then reports.
// Defined in window_flush.cpp, which the program links; a benchmark links a
// variant that leaves the lines to the stream's buffer, to weigh the cost.
void flushWindow(std::FILE* window);
