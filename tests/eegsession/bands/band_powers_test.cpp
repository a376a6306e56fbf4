// Windows of known content through the estimator and the band sums: where
// the power of a sine lands, how a sine on a band's edge splits, what a flat
// window and mains give, and how many segments a partial window holds.
#include "bands/band_powers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "../../bandstats/case_name.h"
#include "signal_windows.h"

namespace {

using eegtest::SignalContent;

WindowFigures figuresOf(const SignalContent& content, int samples = 5120) {
    const std::vector<std::int16_t> counts = eegtest::signalCounts(content, 1, samples);
    WelchEstimator estimator;
    Spectrum spectrum;
    estimator.estimate(counts.data(), samples, &spectrum);
    return windowFigures(1, counts.data(), samples, spectrum);
}

struct SineCase {
    const char* what;
    SignalContent content;
    // Each band's expected share of the sines' power sum(A^2 / 2), and of mains.
    double share[BAND_COUNT];
    double mainsShare;
};

void PrintTo(const SineCase& c, std::ostream* out) { *out << c.what; }

class SinePower : public ::testing::TestWithParam<SineCase> {};

// A sine of A uV holds A^2 / 2 uV^2. One whose frequency is a bin's spreads
// over that bin and its two neighbours as Hann's window does: 1/6, 2/3, 1/6.
TEST_P(SinePower, LandsInItsBands) {
    const SineCase& c = GetParam();
    double power = 0;
    for (const eegtest::Sine& sine : c.content.sines) power += sine.microvolts * sine.microvolts / 2;
    const WindowFigures figures = figuresOf(c.content);
    EXPECT_EQ(figures.segments, 9);
    // The counts are the sine rounded to 0.22 uV: that noise is spread over 256 Hz.
    const double quantisation = 0.2197265625 * 0.2197265625 / 12 * 2;
    for (int b = 0; b < BAND_COUNT; ++b) {
        EXPECT_NEAR(figures.power[b], c.share[b] * power, quantisation + 2e-3 * power * c.share[b])
            << BANDS[b].name;
    }
    EXPECT_NEAR(figures.mains, c.mainsShare * power, quantisation + 2e-3 * power * c.mainsShare);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SinePower,
    ::testing::Values(
        SineCase{"ten hertz in alpha", {{{10, 100}}, 0, 0}, {0, 0, 1, 0, 0, 1}, 0},
        SineCase{"smaller ten hertz in alpha", {{{10, 20}}, 0, 0}, {0, 0, 1, 0, 0, 1}, 0},
        SineCase{"six and twenty hertz in theta and beta", {{{6, 80}, {20, 80}}, 0, 0},
                 {0, 0.5, 0, 0.5, 0, 1}, 0},
        // 7.5 Hz below the edge lies in theta, 8 and 8.5 Hz in alpha.
        SineCase{"eight hertz on the theta-alpha edge", {{{8, 100}}, 0, 0},
                 {0, 1.0 / 6, 5.0 / 6, 0, 0, 1}, 0},
        SineCase{"four hertz on the delta-theta edge", {{{4, 100}}, 0, 0},
                 {1.0 / 6, 5.0 / 6, 0, 0, 0, 1}, 0},
        SineCase{"forty-five hertz just outside the total", {{{45, 100}}, 0, 0},
                 {0, 0, 0, 0, 1.0 / 6, 1.0 / 6}, 0},
        SineCase{"one hertz at the total's lower edge", {{{1, 100}}, 0, 0},
                 {5.0 / 6, 0, 0, 0, 0, 5.0 / 6}, 0},
        SineCase{"offset removed with each segment's mean", {{{10, 100}}, 2000, 0},
                 {0, 0, 1, 0, 0, 1}, 0},
        SineCase{"fifty hertz only as mains", {{{50, 100}}, 0, 0}, {0, 0, 0, 0, 0, 0}, 1},
        SineCase{"sixty hertz only as mains", {{{60, 100}}, 0, 0}, {0, 0, 0, 0, 0, 0}, 1},
        // 49 Hz: 48.5 Hz is outside mains, 49 and 49.5 Hz inside.
        SineCase{"forty-nine hertz on the mains edge", {{{49, 100}}, 0, 0},
                 {0, 0, 0, 0, 0, 0}, 5.0 / 6}),
    NameByWhat());

TEST(BandPowers, ConstantWindowIsZeroWithoutShares) {
    const WindowFigures figures = figuresOf({{}, 123.4, 0});
    EXPECT_EQ(figures.segments, 9);
    for (int b = 0; b < BAND_COUNT; ++b) EXPECT_EQ(figures.power[b], 0.0) << BANDS[b].name;
    EXPECT_EQ(figures.mains, 0.0);
    EXPECT_EQ(figures.peakToPeak, 0.0);
    double share = -1;
    EXPECT_FALSE(relativePower(figures.power[ALPHA], figures.power[TOTAL], &share));
    EXPECT_EQ(share, -1);
}

TEST(BandPowers, PeakToPeakIsTheWindowsRangeInMicrovolts) {
    const WindowFigures figures = figuresOf({{{10, 100}}, 0, 0}, 700);
    // 100 uV is 455.1 counts: the sine reaches 455 and -455 within 700 samples.
    EXPECT_DOUBLE_EQ(figures.peakToPeak, 910 * 0.2197265625);
    EXPECT_EQ(figures.segments, 0);
    EXPECT_EQ(figures.power[TOTAL], 0.0);
}

// The range covers every sample: an extreme at either end of the window, in
// a full window and in a short one.
TEST(BandPowers, PeakToPeakReachesTheFirstAndTheLastSample) {
    const struct {
        int samples;
        int at;
        int count;
    } cases[] = {{5120, 5119, 1000}, {5120, 0, 1000}, {5120, 5119, -1000}, {5120, 0, -1000},
                 {700, 699, 1000}, {1, 0, 1000}, {5120, 2560, -32768}};
    for (const auto& c : cases) {
        std::vector<std::int16_t> counts(static_cast<std::size_t>(c.samples), 3);
        counts[static_cast<std::size_t>(c.at)] = static_cast<std::int16_t>(c.count);
        Spectrum spectrum;
        WelchEstimator().estimate(counts.data(), c.samples, &spectrum);
        const WindowFigures figures = windowFigures(1, counts.data(), c.samples, spectrum);
        const int range = c.samples == 1 ? 0 : std::abs(c.count - 3);
        EXPECT_EQ(figures.peakToPeak, range * 0.2197265625) << c.samples << " samples, extreme at " << c.at;
    }
}

TEST(BandPowers, PartialWindowsHoldTheSegmentsThatFit) {
    const struct {
        int samples;
        int segments;
    } cases[] = {{0, 0}, {1023, 0}, {1024, 1}, {1535, 1}, {1536, 2}, {4607, 7}, {4608, 8}, {5119, 8}, {5120, 9}};
    for (const auto& c : cases) {
        EXPECT_EQ(segmentsIn(c.samples), c.segments) << c.samples;
        EXPECT_EQ(figuresOf({{{10, 50}}, 0, 0}, c.samples).segments, c.segments) << c.samples;
    }
}

// A partial window's spectrum is that of its whole segments alone: the
// samples after the last segment change nothing.
TEST(BandPowers, SamplesAfterTheLastSegmentAreLeftOut) {
    const SignalContent content{{{10, 100}, {22, 30}}, 0, 3};
    const WindowFigures exact = figuresOf(content, 1536);
    const WindowFigures longer = figuresOf(content, 2047);
    for (int b = 0; b < BAND_COUNT; ++b) EXPECT_EQ(exact.power[b], longer.power[b]) << BANDS[b].name;
    EXPECT_EQ(longer.segments, 2);
}

// The estimator keeps its plan and buffers: a window after another gives
// what it gives alone.
TEST(BandPowers, EstimatorKeepsNothingOfTheWindowBefore) {
    const SignalContent first{{{6, 200}}, 0, 1}, second{{{31, 20}}, 10, 2};
    const std::vector<std::int16_t> a = eegtest::signalCounts(first, 1, 5120);
    const std::vector<std::int16_t> b = eegtest::signalCounts(second, 2, 3000);
    WelchEstimator reused, fresh;
    Spectrum once, twice;
    reused.estimate(a.data(), 5120, &once);
    reused.estimate(b.data(), 3000, &twice);
    fresh.estimate(b.data(), 3000, &once);
    for (int bin = 0; bin < SPECTRUM_BINS; ++bin) ASSERT_EQ(once.density[bin], twice.density[bin]) << bin;
}

// Segments pooled from two stretches average as Welch does over all of them:
// each stretch's density weighs by its segments, not by its stretch.
TEST(BandPowers, PooledSegmentsWeighBySegmentCount) {
    const SignalContent first{{{6, 200}}, 0, 1}, second{{{31, 20}}, 10, 2};
    const std::vector<std::int16_t> a = eegtest::signalCounts(first, 1, 2048);  // 3 segments
    const std::vector<std::int16_t> b = eegtest::signalCounts(second, 2, 1024);  // 1 segment
    WelchEstimator estimator;
    Spectrum alone_a, alone_b, pooled;
    estimator.estimate(a.data(), 2048, &alone_a);
    estimator.estimate(b.data(), 1024, &alone_b);
    PeriodogramSum sum = emptyPeriodogramSum();
    for (int s = 0; s < 3; ++s) estimator.addSegment(a.data() + s * SEGMENT_STEP, &sum);
    estimator.addSegment(b.data(), &sum);
    estimator.finish(sum, &pooled);
    EXPECT_EQ(pooled.segments, 4);
    for (int bin = 0; bin < SPECTRUM_BINS; ++bin) {
        const double expected = (3.0 * alone_a.density[bin] + alone_b.density[bin]) / 4.0;
        ASSERT_NEAR(pooled.density[bin], expected, 1e-12 * (1.0 + expected)) << bin;
    }
}

}  // namespace
