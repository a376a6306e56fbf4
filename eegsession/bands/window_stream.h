// The session's windows, read with the edf verb's window reader and its
// rules (every window but the last holds 5,120 lines), each turned into its
// figures, its spectrum and its samples. Windows are handed over in order, one at a time,
// so memory does not grow with the recording; they are worked out on several
// threads in small batches, which changes nothing but the time taken.
#pragma once

#include <filesystem>
#include <functional>

#include "bands/band_powers.h"
#include "bands/interval_figures.h"

using WindowSink = std::function<void(const WindowFigures& figures, const Spectrum& spectrum,
                                      const WindowSamples& samples)>;

// The window files there are (w1 up to the first missing); throws
// SessionError when SESSION_DIR is not a folder or holds no w1.
int sessionWindowCount(const std::filesystem::path& sessionDir);

// Calls `sink` for every window that holds samples, w1 first, and returns
// how many window files were read. A segment whose peak to peak exceeds
// `rejectAbove` uV (NO_REJECTION: none) is left out of its window's spectrum. Throws SessionError for a window that
// does not read (the first in order, whatever the threads did) and when
// interrupted.
int streamWindows(const std::filesystem::path& sessionDir, const WindowSink& sink,
                  double rejectAbove = NO_REJECTION);
