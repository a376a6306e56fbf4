// The figures of a stretch of the recording's samples: an interval of the
// intervals file or the whole recording. An interval covers the samples of
// intervalRange (sample_range.h), cut at the recording's end, and its
// figures come from Welch's spectrum over exactly those samples, by the
// rules of a window's: the bands, their shares, mains and the peak-to-peak.
// The samples stream past once, a window at a time, and every stretch keeps
// one running sum, so memory does not grow with the recording.
#pragma once

#include <cstdint>
#include <vector>

#include "bands/band_powers.h"
#include "bands/sample_range.h"
#include "session/session_input.h"

struct SpanFigures {
    SampleRange range;  // the samples it covers, cut at the recording's end
    bool cut;           // it ran past the recording's end (or began after it)
    long long segments;        // kept; 0: fewer than 1,024 samples or all rejected, no spectrum
    long long rejected;        // segments beyond the rejection limit
    double power[BAND_COUNT];  // uV^2
    double mains;              // uV^2
    double peakToPeak;         // uV; 0 without a sample
};

// One span per record, in the file's order, and the whole recording.
struct IntervalSpans {
    std::vector<SpanFigures> intervals;
    SpanFigures all;
};

// A window as it streams past: its samples, their extremes, and the
// periodogram of each of its own segments (segment j from its sample j * 512,
// segmentsIn(samples) of them, a rejected one as a sum with `rejected` 1),
// which the window's spectrum was made of.
struct WindowSamples {
    const std::int16_t* counts;
    int samples;
    int lowest;   // of counts, for a stretch that covers the whole window
    int highest;
    const PeriodogramSum* segments;
};

// The window's samples with their extremes worked out.
WindowSamples windowSamples(const std::int16_t* counts, int samples, const PeriodogramSum* segments);

class SpanTally {
  public:
    // `rejectAbove`: the segments' peak-to-peak limit in uV, as the windows' own.
    explicit SpanTally(const std::vector<IntervalRecord>& records, double rejectAbove = NO_REJECTION);

    // The next window of the recording, w1 first.
    void addWindow(const WindowSamples& window);

    // Every stretch's figures over the samples added so far.
    IntervalSpans finish() const;

  private:
    struct Span {
        SampleRange range;  // as the record asks; the whole recording's ends at the largest count
        PeriodogramSum sum;
        int lowest;
        int highest;
    };
    void addSegment(long long first, const PeriodogramSum& periodogram);
    void addExtremes(const WindowSamples& window);
    void addSegmentsAcross(const WindowSamples& window);
    void keepTail(const WindowSamples& window);
    SpanFigures figuresOf(const Span& span) const;

    std::vector<Span> spans_;  // the records' in order, then the whole recording
    WelchEstimator estimator_;
    std::vector<std::int16_t> tail_;  // the last samples before the next window
    long long samples_;
};
