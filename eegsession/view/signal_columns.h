// What the view's signal panel and table show of the windows, computed with
// the bands verb's code while the windows stream past: the spectrogram's
// columns (neighbouring windows combined when there are more windows than
// the panel has columns), their band powers, and each interval's bands as
// the bands verb's intervals table gives them.
#pragma once

#include <filesystem>
#include <vector>

#include "bands/interval_figures.h"
#include "session/window_times.h"

const int SIGNAL_FIRST_BIN = 2;  // 1 Hz
const int SIGNAL_BINS = 88;      // 1 Hz up to 45 Hz, in 0.5 Hz bins
const int MOST_SIGNAL_COLUMNS = 980;

struct SignalColumn {
    int spectra;                  // windows of the column with a spectrum
    double density[SIGNAL_BINS];  // their mean density, uV^2/Hz
    double power[BAND_COUNT];     // their summed band powers, uV^2
};

struct PageSignal {
    int windowFiles;
    int windowsPerColumn;  // column c holds windows c * n + 1 to (c + 1) * n
    std::vector<SignalColumn> columns;
    IntervalSpans spans;  // per record of the intervals file, and the whole recording
    RecordingClock clock;  // the windows' wall-clock spans and dropped time
};

// How many windows one column holds for `windowFiles` windows.
int windowsPerColumn(int windowFiles);

// Streams the session's windows (SESSION_DIR must hold w1); throws
// SessionError as the bands verb does.
PageSignal readPageSignal(const std::filesystem::path& sessionDir,
                          const std::vector<IntervalRecord>& records);
