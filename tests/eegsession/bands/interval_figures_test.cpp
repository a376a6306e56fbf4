// An interval's samples and its figures: the rule from seconds to samples,
// and the streamed tally against the estimator run on the interval's own
// samples laid end to end, for stretches that start inside a window, cross
// window boundaries, overlap, run past the end or start after it.
#include "bands/interval_figures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "session/window_reader.h"
#include "signal_windows.h"

namespace {

TEST(SampleRange, SecondsBecomeSamplesCutAtTheEnd) {
    const struct {
        int start, end;
        long long recording;
        SampleRange range, cut;
        long long segments;  // of the cut range
    } cases[] = {
        {0, 10, 100000, {0, 5120}, {0, 5120}, 9},
        {665, 965, 1000000, {340480, 494080}, {340480, 494080}, 299},
        {-5, 3, 100000, {0, 1536}, {0, 1536}, 2},
        {3, 5, 100000, {1536, 2560}, {1536, 2560}, 1},
        {3, 4, 100000, {1536, 2048}, {1536, 2048}, 0},
        {20, 10, 100000, {10240, 10240}, {10240, 10240}, 0},
        {4, 4, 100000, {2048, 2048}, {2048, 2048}, 0},
        {-9, -2, 100000, {0, 0}, {0, 0}, 0},
        {10, 30, 12000, {5120, 15360}, {5120, 12000}, 12},
        {40, 50, 12000, {20480, 25600}, {20480, 20480}, 0},
    };
    for (const auto& c : cases) {
        const SampleRange range = intervalRange(c.start, c.end);
        EXPECT_EQ(range.first, c.range.first) << c.start << " " << c.end;
        EXPECT_EQ(range.end, c.range.end) << c.start << " " << c.end;
        const SampleRange cut = cutAt(range, c.recording);
        EXPECT_EQ(cut.first, c.cut.first) << c.start << " " << c.end;
        EXPECT_EQ(cut.end, c.cut.end) << c.start << " " << c.end;
        EXPECT_EQ(segmentsOf(cut), c.segments) << c.start << " " << c.end;
    }
}

// A recording of windows of known content, streamed into a tally as the
// window stream hands them over.
struct Recording {
    std::vector<std::int16_t> samples;  // every window end to end
    std::vector<int> windows;
};

Recording recordingOf(const std::vector<int>& windows) {
    const eegtest::SignalContent content{{{0.4, 60}, {6.5, 12}, {10.25, 30}, {22, 7}, {50, 4}}, -8, 8};
    Recording recording{{}, windows};
    for (std::size_t w = 0; w < windows.size(); ++w) {
        const std::vector<std::int16_t> counts =
            eegtest::signalCounts(content, static_cast<int>(w) + 1, windows[w]);
        recording.samples.insert(recording.samples.end(), counts.begin(), counts.end());
    }
    return recording;
}

IntervalSpans tallied(const Recording& recording, const std::vector<IntervalRecord>& records) {
    SpanTally tally(records);
    WelchEstimator estimator;
    long long first = 0;
    for (const int samples : recording.windows) {
        const std::int16_t* counts = recording.samples.data() + first;
        std::vector<PeriodogramSum> segments(static_cast<std::size_t>(segmentsIn(samples)));
        for (std::size_t j = 0; j < segments.size(); ++j) {
            segments[j] = emptyPeriodogramSum();
            estimator.addSegment(counts + j * SEGMENT_STEP, &segments[j]);
        }
        tally.addWindow(windowSamples(counts, samples, segments.data()));
        first += samples;
    }
    return tally.finish();
}

// What the estimator gives on the range's samples as one array.
void expectFiguresOfSlice(const Recording& recording, const SpanFigures& span, const char* what) {
    const long long samples = span.range.end - span.range.first;
    ASSERT_GE(samples, 0) << what;
    const long long from = std::min(span.range.first, static_cast<long long>(recording.samples.size()));
    const std::int16_t* slice = recording.samples.data() + from;
    Spectrum spectrum;
    WelchEstimator estimator;
    estimator.estimate(slice, static_cast<int>(samples), &spectrum);
    const WindowFigures want = windowFigures(0, slice, static_cast<int>(samples), spectrum);
    EXPECT_EQ(span.segments, want.segments) << what;
    for (int b = 0; b < BAND_COUNT; ++b) {
        EXPECT_NEAR(span.power[b], want.power[b], 1e-9 * want.power[TOTAL]) << what << " band " << b;
    }
    EXPECT_NEAR(span.mains, want.mains, 1e-9 * want.power[TOTAL]) << what;
    EXPECT_EQ(span.peakToPeak, want.peakToPeak) << what;
}

struct Stretch {
    IntervalRecord record;
    long long first, samples;
    bool cut;
};

// Each record's range and figures; the whole recording's are those of every sample.
void expectStretches(const Recording& recording, const std::vector<Stretch>& cases) {
    std::vector<IntervalRecord> records;
    for (const Stretch& c : cases) records.push_back(c.record);
    const IntervalSpans spans = tallied(recording, records);
    ASSERT_EQ(spans.intervals.size(), records.size());
    for (std::size_t k = 0; k < records.size(); ++k) {
        const SpanFigures& span = spans.intervals[k];
        const char* what = cases[k].record.description.c_str();
        EXPECT_EQ(span.range.first, cases[k].first) << what;
        EXPECT_EQ(span.range.end - span.range.first, cases[k].samples) << what;
        EXPECT_EQ(span.cut, cases[k].cut) << what;
        expectFiguresOfSlice(recording, span, what);
    }
    EXPECT_EQ(spans.all.range.first, 0);
    EXPECT_EQ(spans.all.range.end, static_cast<long long>(recording.samples.size()));
    EXPECT_FALSE(spans.all.cut);
    expectFiguresOfSlice(recording, spans.all, "the whole recording");
}

TEST(SpanTally, EveryStretchHasTheFiguresOfItsOwnSamples) {
    const Recording recording = recordingOf({5120, 5120, 5120, 5120, 3000});  // 23,480 samples
    expectStretches(recording, {
        {{0, 40, "whole windows", 1}, 0, 20480, false},
        {{3, 27, "from inside the first window to inside the third", 2}, 1536, 12288, false},
        {{9, 12, "across one boundary", 3}, 4608, 1536, false},
        {{5, 25, "overlapping the one before", 4}, 2560, 10240, false},
        {{19, 21, "shorter than two segments, across a boundary", 5}, 9728, 1024, false},
        {{33, 34, "shorter than one segment", 6}, 16896, 512, false},
        {{30, 60, "cut at the end, inside the short last window", 7}, 15360, 8120, true},
        {{50, 60, "after the end", 8}, 25600, 0, true},
        {{-4, 2, "from before the start", 9}, 0, 1024, false},
        {{12, 8, "backwards", 10}, 6144, 0, false},
    });
}

// A recording of whole seconds: an interval that ends where the recording
// ends has all its samples and is not cut; one a second longer is.
TEST(SpanTally, AnIntervalEndingWithTheRecordingIsNotCut) {
    expectStretches(recordingOf({5120, 5120, 5120, 5120}), {
        {{0, 40, "the whole recording", 1}, 0, 20480, false},
        {{30, 40, "the last window", 2}, 15360, 5120, false},
        {{38, 40, "the last two seconds", 3}, 19456, 1024, false},
        {{0, 39, "to a second before the end", 4}, 0, 19968, false},
        {{30, 41, "a second past the end", 5}, 15360, 5120, true},
        {{40, 45, "from the end on", 6}, 20480, 0, true},
    });
}

// The peak-to-peak of a stretch comes from its own samples, not its windows'.
TEST(SpanTally, PeakToPeakOfTheStretchAlone) {
    Recording recording{std::vector<std::int16_t>(10240, 0), {5120, 5120}};
    recording.samples[100] = 900;    // before the interval
    recording.samples[1600] = 40;    // inside
    recording.samples[6000] = -20;   // inside, in the second window
    recording.samples[9000] = -700;  // after
    const IntervalSpans spans = tallied(recording, {{3, 17, "inside", 1}, {18, 19, "none", 2}});
    EXPECT_EQ(spans.intervals[0].peakToPeak, 60 * MICROVOLTS_PER_COUNT);
    EXPECT_EQ(spans.intervals[1].peakToPeak, 0.0);
    EXPECT_EQ(spans.all.peakToPeak, 1600 * MICROVOLTS_PER_COUNT);
}

}  // namespace
