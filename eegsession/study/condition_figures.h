// One recording's figures for one condition. The band figures are Welch's
// over all the condition's intervals pooled: every segment of 1024 samples
// stepping 512 from an interval's first sample and never crossing its end
// adds its periodogram to one sum, and the bands come from that one
// spectrum. An interval [onset, onset + duration) holds the samples whose
// times lie in it, cut at the recording's start and end. The TAV figures
// tally the markers the analyser counts for each interval, by its rule for
// markers inside intervals.
#pragma once

#include <string>
#include <vector>

#include "bands/band_powers.h"
#include "study/recording_events.h"
#include "types.h"

struct ConditionFigures {
    std::string condition;
    long long intervals;
    long long samples;   // inside the intervals as cut
    long long segments;
    double power[BAND_COUNT];  // uV^2; meaningless without segments
    double mains;
    BandTally tally;
};

// The samples [first, end) of the interval in a recording of `samples`.
struct SampleSpan {
    long long first;
    long long end;
};
SampleSpan intervalSamples(const EventSpan& span, long long samples);

// The ordinals [first, end) of the markers the analyser counts for it.
struct MarkerSpan {
    long long first;
    long long end;
};
MarkerSpan intervalMarkers(const EventSpan& span);

// `microvolts` holds the recording's EEG samples at 512 Hz.
ConditionFigures conditionFigures(const std::string& condition, const std::vector<EventSpan>& spans,
                                  const std::vector<double>& microvolts,
                                  const std::vector<StudyMarker>& markers, const RunSettings& settings,
                                  WelchEstimator* estimator);

// The share of each band among the valid markers, in percent, as the
// analyser computes a report line's in single precision; false without any.
struct TavShares {
    float low;
    float middle;
    float high;
};
bool tavShares(const BandTally& tally, TavShares* shares);
