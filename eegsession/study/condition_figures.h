// One recording's figures for one condition. The band figures are Welch's
// over all the condition's intervals pooled: every segment of 2 s stepping
// 1 s from an interval's first sample and never crossing its end adds its
// periodogram to one sum (unless its peak to peak is beyond the rejection
// limit), and the bands come from that one spectrum. An interval
// [onset, onset + duration) holds the samples whose times lie in it, cut at
// the recording's start and end. The TAV figures tally, by the analyser's
// band rule for markers inside intervals, the markers whose 10 s lie inside
// an interval, or with AS_THE_REPORT those the analyser's report counts.
#pragma once

#include <string>
#include <vector>

#include "bands/band_powers.h"
#include "study/recording_events.h"
#include "types.h"

struct ConditionFigures {
    std::string condition;
    long long intervals;
    double firstOnset;   // seconds, the earliest interval's
    long long samples;   // inside the intervals as cut
    long long segments;  // kept
    long long rejected;  // beyond the rejection limit
    double power[BAND_COUNT];  // uV^2; meaningless without segments
    double mains;
    BandTally tally;
};

// The samples [first, end) of the interval in a recording of `samples` at `rate` Hz.
struct SampleSpan {
    long long first;
    long long end;
};
SampleSpan intervalSamples(const EventSpan& span, long long samples, int rate);

// Which markers an interval counts. Marker k covers [(k - 1) * 10, k * 10) s.
enum MarkerRule {
    INSIDE_INTERVAL,  // (k - 1) * 10 >= start and k * 10 <= end: the interval's own stretch
    AS_THE_REPORT,    // start / 10 <= k < end / 10 in whole seconds, as the analyser counts
};

// The numbers [first, end) of the markers counted for it.
struct MarkerSpan {
    long long first;
    long long end;
};
MarkerSpan intervalMarkers(const EventSpan& span, MarkerRule rule);

// `microvolts` holds the recording's EEG samples at the estimator's rate.
ConditionFigures conditionFigures(const std::string& condition, const std::vector<EventSpan>& spans,
                                  const std::vector<double>& microvolts,
                                  const std::vector<StudyMarker>& markers, const RunSettings& settings,
                                  MarkerRule rule, WelchEstimator* estimator);

// The share of each band among the valid markers, in percent, as the
// analyser computes a report line's in single precision; false without any.
struct TavShares {
    float low;
    float middle;
    float high;
};
bool tavShares(const BandTally& tally, TavShares* shares);
