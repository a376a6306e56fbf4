// The figures of a span of windows: an interval of the intervals file or the
// whole session. An interval counts the windows the analyser counts markers
// for: with a = start / 10 and b = end / 10 (whole division), window k when
// a <= k < b. The relative powers are the mean band over the mean total.
#pragma once

#include <vector>

#include "bands/band_powers.h"
#include "session/session_input.h"

struct SpanFigures {
    long long windows;           // windows with a spectrum
    double sum[BAND_COUNT];      // of their band powers, in window order
};

// The mean of band `b` over the span's windows; false (n/a) without any.
bool meanPower(const SpanFigures& span, int b, double* mean);

// Adds a window with a spectrum (others are not counted).
void addWindow(SpanFigures* span, const WindowFigures& figures);

// One span per record, in the file's order, and the windows each counts.
struct IntervalSpans {
    std::vector<SpanFigures> intervals;
    SpanFigures all;
};

IntervalSpans emptySpans(const std::vector<IntervalRecord>& records);

// Adds the window to every interval that counts it and to `all`.
void addToSpans(IntervalSpans* spans, const std::vector<IntervalRecord>& records,
                const WindowFigures& figures);
