// The wall clock of a recording, from its window files' times. The recorder
// keeps only samples of good signal, so ten seconds of samples may take
// longer than ten seconds of the clock. A window is open from the moment its
// predecessor was closed (w1: from its creation, where the file system keeps
// it and it lies at least the window's samples / 512 s, less the slack
// below, before w1 was closed, as a copy's would not) to its own last write:
// the recorder flushes a window's lines every 1/8 s and when the signal turns
// poor, so that write is within 1/8 s of the window's last sample even for
// the last window, closed only at the recorder's end (unless the headset fell
// silent with good signal: its last few lines are then written at the end).
// What that span holds beyond samples / 512 s was dropped.
#pragma once

#include <filesystem>
#include <vector>

#include "session/file_times.h"

// A window's span may fall this much short of its samples' time and still be
// a live recording's: some file systems keep whole seconds, and the
// computer's clock is not the headset's.
const double CLOCK_SLACK_SECONDS = 1.0;

// Dropped time up to this is left unsaid in the files and the page: it is
// the file times' own slack.
const double DROPPED_SECONDS_UNMARKED = 1.0;

struct WindowTime {
    bool known;             // false (n/a): no opening time, or closed too soon for a live recording
    double wallSeconds;     // from opening to closing
    double droppedSeconds;  // wallSeconds less samples / 512, never below 0
};

struct RecordingClock {
    std::vector<WindowTime> windows;  // w1 first
    bool startFromCreation;           // w1's creation time passed the rule
    double start;                     // seconds since 1970 UTC: the first sample's time
    double droppedSeconds;            // summed over the known windows
    double wallSeconds;               // likewise
};

// The rule on given times: files[k] and samples[k] are window k + 1's.
RecordingClock clockOfWindows(const std::vector<FileTimes>& files,
                              const std::vector<long long>& samples);

// The times of w1 to w`windows` of the session, every window but the last
// holding 5,120 samples and the last its lines (at most 5,120). Throws
// SessionError when a file's times do not read.
RecordingClock readRecordingClock(const std::filesystem::path& sessionDir, int windows);
