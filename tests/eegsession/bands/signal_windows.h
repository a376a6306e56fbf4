// Window files with known content for the bands tests: each sample the
// nearest raw count to a sum of sines (amplitudes in uV) plus, if asked, the
// session fixture's noise scaled down, rendered as the recorder renders it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

namespace eegtest {

struct Sine {
    double hz;
    double microvolts;  // amplitude
};

struct SignalContent {
    std::vector<Sine> sines;
    double offsetMicrovolts;
    int noiseDivisor;  // 0: no noise; else the fixture's counts divided by this
};

// The counts of `samples` samples of window `window` (from 1), in time order
// across windows (window k starts at (k - 1) * 10 s).
std::vector<std::int16_t> signalCounts(const SignalContent& content, int window, int samples);

// Writes window_files/w`window` alone with `lines` lines (the folder made).
void writeSignalWindow(const std::filesystem::path& session, const SignalContent& content,
                       int window, int lines);

// Writes window_files/w1... with the given lines per window.
void writeSignalWindows(const std::filesystem::path& session, const SignalContent& content,
                        const std::vector<int>& lines);

}  // namespace eegtest
