// A column's density is the mean over its windows with a spectrum, so a
// combined column reads in the same unit as a single window's.
#include "view/signal_columns.h"

#include "bands/window_stream.h"

namespace {

// Streams the session's windows once, adding each to its column and to the tally of the intervals'
// bands, then divides the summed densities by the count of spectra. Band powers stay sums. The
// columns are sized before the stream starts, because the callback indexes straight into them.
void addToColumn(SignalColumn* column, const WindowFigures& figures, const Spectrum& spectrum) {
    if (figures.segments == 0) return;
    column->spectra += 1;
    for (int b = 0; b < SIGNAL_BINS; ++b) column->density[b] += spectrum.density[SIGNAL_FIRST_BIN + b];
    for (int b = 0; b < BAND_COUNT; ++b) column->power[b] += figures.power[b];
}

}  // namespace

// Rounds up, so that the columns never outnumber MOST_SIGNAL_COLUMNS: 980 windows go one to a
// column, 981 give (981 + 979) / 980 = 2.
int windowsPerColumn(int windowFiles) {
    return windowFiles <= MOST_SIGNAL_COLUMNS ? 1 : (windowFiles + MOST_SIGNAL_COLUMNS - 1) / MOST_SIGNAL_COLUMNS;
}

PageSignal readPageSignal(const std::filesystem::path& sessionDir,
                          const std::vector<IntervalRecord>& records) {
    PageSignal signal{sessionWindowCount(sessionDir), 1, {}, {}, {}};
    signal.clock = readRecordingClock(sessionDir, signal.windowFiles);
    SpanTally tally(records);
    signal.windowsPerColumn = windowsPerColumn(signal.windowFiles);
    // The last column may be part full: 981 windows at 2 a column give 491 columns, the last
    // holding one window.
    const int columns = (signal.windowFiles + signal.windowsPerColumn - 1) / signal.windowsPerColumn;
    signal.columns.assign(static_cast<std::size_t>(columns), SignalColumn{0, {}, {}});
    streamWindows(sessionDir, [&](const WindowFigures& figures, const Spectrum& spectrum,
                                  const WindowSamples& samples) {
        const int column = (figures.window - 1) / signal.windowsPerColumn;
        addToColumn(&signal.columns[static_cast<std::size_t>(column)], figures, spectrum);
        tally.addWindow(samples);
    });
    signal.spans = tally.finish();
    for (SignalColumn& column : signal.columns) {
        // Without a spectrum the sums are zero and so is the divisor; the column keeps its zeros
        // instead of turning into NaN.
        if (column.spectra == 0) continue;
        for (double& density : column.density) density /= column.spectra;
    }
    return signal;
}
