// Intervals are taken one by one into the condition's sums; nothing is
// copied but the figures.
#include "study/condition_figures.h"

#include <algorithm>
#include <cmath>

#include "intervals.h"
#include "markers.h"
#include "report.h"

namespace {

// The largest 32-bit signed integer, so a value clamped to it still converts to int in
// wholeSeconds.
const double SECONDS_LIMIT = 2147483647.0;

long long sampleAt(double seconds, int rate) {
    // The first sample whose time is not before `seconds`.
    return static_cast<long long>(std::ceil(seconds * rate));
}

// The argument order matters for NaN: both comparisons with it are false, so it comes out as
// -limit and the later integer casts stay defined.
double clamped(double seconds, double limit) { return std::max(-limit, std::min(seconds, limit)); }

int wholeSeconds(double seconds) { return static_cast<int>(clamped(std::trunc(seconds), SECONDS_LIMIT)); }

void addSpectrum(const EventSpan& span, const std::vector<double>& microvolts, PeriodogramSum* sum,
                 ConditionFigures* figures, WelchEstimator* estimator) {
    const SampleSpan samples = intervalSamples(span, static_cast<long long>(microvolts.size()), estimator->rate());
    if (samples.end <= samples.first) return;
    figures->samples += samples.end - samples.first;
    const long long length = estimator->segmentSamples();
    // Segments restart at each interval's first sample. With 2 s segments stepping 1 s, a 5 s
    // interval gives four, starting at 0, 1, 2 and 3 s; one shorter than 2 s gives none, though
    // its samples are already counted.
    for (long long s = samples.first; s + length <= samples.end; s += estimator->segmentStep()) {
        estimator->addSegment(microvolts.data() + s, sum);
    }
}

void addMarkers(const EventSpan& span, const std::vector<StudyMarker>& markers, const RunSettings& settings,
                MarkerRule rule, BandTally* tally) {
    const MarkerSpan counted = intervalMarkers(span, rule);
    // The binary search needs the markers in ascending order of number; gaps in the numbering do
    // no harm.
    auto at = std::lower_bound(markers.begin(), markers.end(), counted.first,
                               [](const StudyMarker& m, long long k) { return m.number < k; });
    for (; at != markers.end() && at->number < counted.end; ++at) tallyInInterval(tally, at->value, settings);
}

}  // namespace

SampleSpan intervalSamples(const EventSpan& span, long long samples, int rate) {
    // One second past the recording's end is enough, since the results are cut to the recording
    // anyway.
    const double limit = static_cast<double>(samples) / rate + 1.0;
    const long long first = std::max(0LL, sampleAt(clamped(span.onset, limit), rate));
    const long long end = std::min(samples, sampleAt(clamped(span.onset + span.duration, limit), rate));
    // An interval wholly after the recording becomes [samples, samples), and one wholly before it
    // [0, 0).
    return SampleSpan{std::min(first, samples), std::max(end, 0LL)};
}

MarkerSpan intervalMarkers(const EventSpan& span, MarkerRule rule) {
    if (rule == AS_THE_REPORT) {
        return MarkerSpan{ordinalOfSeconds(wholeSeconds(span.onset)),
                          ordinalOfSeconds(wholeSeconds(span.onset + span.duration))};
    }
    // The first k with (k - 1) * 10 >= start, and one past the last with k * 10 <= end.
    const double first = std::ceil(clamped(span.onset, SECONDS_LIMIT) / 10.0) + 1.0;
    // An interval from 25.7 to 45.7 s gives first 4 and end 5: only marker 4, covering 30 to 40 s,
    // fits inside.
    const double end = std::floor(clamped(span.onset + span.duration, SECONDS_LIMIT) / 10.0) + 1.0;
    const long long from = static_cast<long long>(std::max(first, 1.0));
    // From 12 to 17 s, first is 3 and end 2; raising end to first makes the span empty.
    return MarkerSpan{from, std::max(from, static_cast<long long>(end))};
}

ConditionFigures conditionFigures(const std::string& condition, const std::vector<EventSpan>& spans,
                                  const std::vector<double>& microvolts,
                                  const std::vector<StudyMarker>& markers, const RunSettings& settings,
                                  MarkerRule rule, WelchEstimator* estimator) {
    ConditionFigures figures{condition, static_cast<long long>(spans.size()), 0.0, 0, 0, 0, {}, 0.0,
                             BandTally{0, 0, 0, 0, 0}};
    PeriodogramSum sum = emptyPeriodogramSum();
    for (std::size_t k = 0; k < spans.size(); ++k) {
        const EventSpan& span = spans[k];
        // The first onset seeds the minimum, as the initial 0.0 would otherwise beat every
        // positive onset.
        figures.firstOnset = k == 0 ? span.onset : std::min(figures.firstOnset, span.onset);
        addSpectrum(span, microvolts, &sum, &figures, estimator);
        // Overlapping intervals count their shared samples and markers once for each interval.
        addMarkers(span, markers, settings, rule, &figures.tally);
    }
    Spectrum spectrum;
    estimator->finish(sum, &spectrum);
    figures.segments = sum.segments;
    figures.rejected = sum.rejected;
    for (int b = 0; b < BAND_COUNT; ++b) figures.power[b] = bandPower(spectrum, BANDS[b].lowHz, BANDS[b].highHz);
    figures.mains = mainsPower(spectrum);
    return figures;
}

bool tavShares(const BandTally& tally, TavShares* shares) {
    const int valid = tally.low + tally.middle + tally.high;
    // Leaves `shares` untouched.
    if (valid == 0) return false;
    // Only the valid markers are handed over, so the report's validity rule
    // (too few markers, half of them invalid) cannot apply.
    const BandPercentages percentages =
        bandPercentages(BandTally{valid, 0, tally.low, tally.middle, tally.high}, 0);
    *shares = TavShares{percentages.low, percentages.middle, percentages.high};
    return true;
}
