// Every interval's first sample is a whole second, so all segments of all
// stretches lie on one grid of 512 samples and a segment is transformed once,
// whichever stretches it belongs to. Those inside a window come with the
// window; only the one that straddles two windows is transformed here, from
// the last samples of the window before. Segments are added in time order,
// as SciPy averages them.
#include "bands/interval_figures.h"

#include <algorithm>
#include <limits>

#include "session/window_reader.h"

namespace {

const long long WHOLE_RECORDING_END = std::numeric_limits<long long>::max();

bool holdsSegment(const SampleRange& range, long long first) {
    return first >= range.first && (first - range.first) % SEGMENT_STEP == 0 &&
           range.end - first >= SEGMENT_SAMPLES;
}

}  // namespace

WindowSamples windowSamples(const std::int16_t* counts, int samples, const PeriodogramSum* segments) {
    if (samples == 0) return WindowSamples{counts, 0, 0, 0, segments};
    // Two plain passes: the compiler turns each into vector code.
    return WindowSamples{counts, samples, *std::min_element(counts, counts + samples),
                         *std::max_element(counts, counts + samples), segments};
}

SpanTally::SpanTally(const std::vector<IntervalRecord>& records, double rejectAbove) : samples_(0) {
    estimator_.rejectAbove(rejectAbove);
    const int none = std::numeric_limits<int>::max();
    for (const IntervalRecord& record : records) {
        spans_.push_back(Span{intervalRange(record.startSeconds, record.endSeconds),
                              emptyPeriodogramSum(), none, -none});
    }
    spans_.push_back(Span{SampleRange{0, WHOLE_RECORDING_END}, emptyPeriodogramSum(), none, -none});
    tail_.reserve(SEGMENT_SAMPLES);
}

void SpanTally::addSegment(long long first, const PeriodogramSum& periodogram) {
    for (Span& span : spans_) {
        if (holdsSegment(span.range, first)) addPeriodogram(periodogram, &span.sum);
    }
}

void SpanTally::addExtremes(const WindowSamples& window) {
    const long long end = samples_ + window.samples;
    for (Span& span : spans_) {
        const long long from = std::max(span.range.first, samples_);
        const long long to = std::min(span.range.end, end);
        if (from >= to) continue;
        const bool whole = from == samples_ && to == end;
        const std::int16_t* counts = window.counts + (from - samples_);
        const int lowest = whole ? window.lowest : *std::min_element(counts, counts + (to - from));
        const int highest = whole ? window.highest : *std::max_element(counts, counts + (to - from));
        span.lowest = std::min(span.lowest, lowest);
        span.highest = std::max(span.highest, highest);
    }
}

// Segments that begin in the samples kept from before and end in this window.
void SpanTally::addSegmentsAcross(const WindowSamples& window) {
    const long long kept = static_cast<long long>(tail_.size());
    const long long end = samples_ + window.samples;
    std::int16_t segment[SEGMENT_SAMPLES];
    long long first = (samples_ - kept + SEGMENT_STEP - 1) / SEGMENT_STEP * SEGMENT_STEP;
    for (; first < samples_ && first + SEGMENT_SAMPLES <= end; first += SEGMENT_STEP) {
        if (first + SEGMENT_SAMPLES <= samples_) continue;  // added with the window before
        const long long before = samples_ - first;
        std::copy(tail_.end() - before, tail_.end(), segment);
        std::copy(window.counts, window.counts + (SEGMENT_SAMPLES - before), segment + before);
        PeriodogramSum periodogram = emptyPeriodogramSum();
        estimator_.addSegment(segment, &periodogram);
        addSegment(first, periodogram);
    }
}

void SpanTally::keepTail(const WindowSamples& window) {
    const int fromWindow = std::min(window.samples, SEGMENT_SAMPLES);
    const std::size_t fromTail =
        std::min(tail_.size(), static_cast<std::size_t>(SEGMENT_SAMPLES - fromWindow));
    tail_.erase(tail_.begin(), tail_.end() - static_cast<std::ptrdiff_t>(fromTail));
    tail_.insert(tail_.end(), window.counts + (window.samples - fromWindow),
                 window.counts + window.samples);
}

void SpanTally::addWindow(const WindowSamples& window) {
    addSegmentsAcross(window);
    const int segments = segmentsIn(window.samples);
    for (int j = 0; j < segments; ++j) addSegment(samples_ + j * SEGMENT_STEP, window.segments[j]);
    addExtremes(window);
    keepTail(window);
    samples_ += window.samples;
}

SpanFigures SpanTally::figuresOf(const Span& span) const {
    Spectrum spectrum;
    estimator_.finish(span.sum, &spectrum);
    const bool cut = span.range.end > samples_ && span.range.end > span.range.first;
    SpanFigures figures{cutAt(span.range, samples_), cut, span.sum.segments, span.sum.rejected,
                        {}, mainsPower(spectrum), 0.0};
    for (int b = 0; b < BAND_COUNT; ++b) {
        figures.power[b] = bandPower(spectrum, BANDS[b].lowHz, BANDS[b].highHz);
    }
    if (span.lowest <= span.highest) {
        figures.peakToPeak = (span.highest - span.lowest) * MICROVOLTS_PER_COUNT;
    }
    return figures;
}

IntervalSpans SpanTally::finish() const {
    IntervalSpans spans{{}, figuresOf(spans_.back())};
    spans.all.cut = false;
    for (std::size_t k = 0; k + 1 < spans_.size(); ++k) spans.intervals.push_back(figuresOf(spans_[k]));
    return spans;
}
