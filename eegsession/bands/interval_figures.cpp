// Sums are kept per band and divided only when written, so that an
// interval's relative powers are ratios of sums over the same windows.
#include "bands/interval_figures.h"

namespace {

bool countsWindow(const IntervalRecord& record, int window) {
    return record.startSeconds / 10 <= window && window < record.endSeconds / 10;
}

}  // namespace

bool meanPower(const SpanFigures& span, int b, double* mean) {
    if (span.windows == 0) return false;
    *mean = span.sum[b] / static_cast<double>(span.windows);
    return true;
}

void addWindow(SpanFigures* span, const WindowFigures& figures) {
    if (figures.segments == 0) return;
    span->windows += 1;
    for (int b = 0; b < BAND_COUNT; ++b) span->sum[b] += figures.power[b];
}

IntervalSpans emptySpans(const std::vector<IntervalRecord>& records) {
    return IntervalSpans{std::vector<SpanFigures>(records.size(), SpanFigures{0, {}}), SpanFigures{0, {}}};
}

void addToSpans(IntervalSpans* spans, const std::vector<IntervalRecord>& records,
                const WindowFigures& figures) {
    for (std::size_t k = 0; k < records.size(); ++k) {
        if (countsWindow(records[k], figures.window)) addWindow(&spans->intervals[k], figures);
    }
    addWindow(&spans->all, figures);
}
