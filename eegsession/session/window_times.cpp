// The times are read once per run, a few bytes per window, before any
// window's samples: the EDF export needs the dropped time's annotations
// before its first data record.
#include "session/window_times.h"

#include <algorithm>

#include "session/window_reader.h"

namespace {

const double SAMPLES_PER_SECOND = 512.0;

// For 5,120 samples, 10 s of signal, a span of 13 s gives 3 s dropped. A span of 9.4 s is within
// the slack and gives 0 dropped, while 8.5 s is too short and the window's time is unknown.
WindowTime timeBetween(double opened, double closed, long long samples) {
    const double signal = static_cast<double>(samples) / SAMPLES_PER_SECOND;
    const double wall = closed - opened;
    if (wall < signal - CLOCK_SLACK_SECONDS) return WindowTime{false, 0.0, 0.0};
    return WindowTime{true, wall, wall > signal ? wall - signal : 0.0};
}

}  // namespace

RecordingClock clockOfWindows(const std::vector<FileTimes>& files,
                              const std::vector<long long>& samples) {
    RecordingClock clock{{}, false, 0.0, 0.0, 0.0};
    for (std::size_t k = 0; k < files.size(); ++k) {
        const double signal = static_cast<double>(samples[k]) / SAMPLES_PER_SECOND;
        WindowTime time{false, 0.0, 0.0};
        if (k > 0) {
            time = timeBetween(files[k - 1].modified, files[k].modified, samples[k]);
        } else if (files[0].hasCreation &&
                   files[0].created <= files[0].modified - signal + CLOCK_SLACK_SECONDS) {
            clock.startFromCreation = true;
            time = timeBetween(files[0].created, files[0].modified, samples[0]);
        }
        if (time.known) {
            clock.droppedSeconds += time.droppedSeconds;
            clock.wallSeconds += time.wallSeconds;
        }
        clock.windows.push_back(time);
    }
    if (!files.empty()) {
        // No later than w1's samples allow: a creation within the slack after
        // that (a clock of whole seconds, or one that moves the creation time
        // with each write, as Wine's does) would put the first sample too late.
        const double latest = files[0].modified - static_cast<double>(samples[0]) / SAMPLES_PER_SECOND;
        clock.start = clock.startFromCreation ? std::min(files[0].created, latest) : latest;
    }
    return clock;
}

RecordingClock readRecordingClock(const std::filesystem::path& sessionDir, int windows) {
    // Only the last window may be short, so it is the only one whose lines are counted; the others
    // are taken as full without being opened for reading.
    const long long lastWindowSamples =
        windows == 0 ? 0 : std::min<long long>(countLines(windowPath(sessionDir, windows)), WINDOW_SAMPLES);
    std::vector<FileTimes> files;
    std::vector<long long> samples;
    for (int k = 1; k <= windows; ++k) {
        files.push_back(readFileTimes(windowPath(sessionDir, k)));
        samples.push_back(k == windows ? lastWindowSamples : WINDOW_SAMPLES);
    }
    return clockOfWindows(files, samples);
}
