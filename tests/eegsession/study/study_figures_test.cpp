// The study's arithmetic as units: which samples and markers an interval
// holds, a condition's intervals pooled into one Welch average, the TAV
// shares as the analyser computes a line's, and the figures across subjects.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "../../bandstats/case_name.h"
#include "report.h"
#include "session/window_reader.h"
#include "study/condition_figures.h"
#include "study/subject_statistics.h"

namespace {

// The recording's length and the expected span are in samples, onset and duration in seconds. The
// span is half open: end is the first sample no longer inside.
struct SamplesCase {
    const char* what;
    double onset;
    double duration;
    long long recording;
    long long first;
    long long end;
};

// GoogleTest finds this by its name and signature and prints the case's label on a failure instead
// of the struct's bytes.
void PrintTo(const SamplesCase& c, std::ostream* out) { *out << c.what; }

class IntervalSamples : public ::testing::TestWithParam<SamplesCase> {};

TEST_P(IntervalSamples, AreThoseWhoseTimesLieInside) {
    const SamplesCase& c = GetParam();
    const SampleSpan span = intervalSamples(EventSpan{c.onset, c.duration}, c.recording, 512);
    EXPECT_EQ(span.first, c.first);
    EXPECT_EQ(span.end, c.end);
}

// Both ends round up to the next sample. An onset of 0.001 s is 0.512 of a sample, so the first is
// 1, and the end at 1.001 s is 512.512, so the end is 513. The results are then held within 0 and
// 51200 samples (100 s), and the cases of 1e300 check that this works for values no integer can
// hold.
INSTANTIATE_TEST_SUITE_P(
    Cases, IntervalSamples,
    ::testing::Values(SamplesCase{"whole seconds", 10, 20, 51200, 5120, 15360},
                      SamplesCase{"cut at the start", -5, 10, 51200, 0, 2560},
                      SamplesCase{"cut at the end", 95, 10, 51200, 48640, 51200},
                      SamplesCase{"wholly after the end", 120, 10, 51200, 51200, 51200},
                      SamplesCase{"wholly before the start", -30, 10, 51200, 0, 0},
                      SamplesCase{"a fraction of a sample on", 0.001, 1, 51200, 1, 513},
                      // 0.256 of a sample past sample 0: sample 0 lies before
                      // the onset, and the end's sample 512 before the end.
                      SamplesCase{"less than half a sample on", 0.0005, 1, 51200, 1, 513},
                      SamplesCase{"less than half a sample before", 0.9995, 1.0, 51200, 512, 1024},
                      SamplesCase{"exactly on samples", 1.5, 0.25, 51200, 768, 896},
                      SamplesCase{"no duration", 3, 0, 51200, 1536, 1536},
                      SamplesCase{"far beyond any recording", 1e300, 1e300, 51200, 51200, 51200},
                      SamplesCase{"far before it", -1e300, 5, 51200, 0, 0}),
    NameByWhat());

// The expected span is in marker numbers, which start at 1, and is half open. Under the report's
// rule it may begin at 0 or below, where no marker exists.
struct MarkersCase {
    const char* what;
    MarkerRule rule;
    double onset;
    double duration;
    long long first;
    long long end;
};

void PrintTo(const MarkersCase& c, std::ostream* out) { *out << c.what; }

class IntervalMarkers : public ::testing::TestWithParam<MarkersCase> {};

// Marker k covers [(k - 1) * 10, k * 10) s: inside an interval when all its
// 10 s are, or as the analyser's report counts, from start / 10 to end / 10.
TEST_P(IntervalMarkers, AreThoseOfTheRule) {
    const MarkersCase& c = GetParam();
    const MarkerSpan span = intervalMarkers(EventSpan{c.onset, c.duration}, c.rule);
    EXPECT_EQ(span.first, c.first);
    EXPECT_EQ(span.end, c.end);
}

// By the report's rule 9.9 s to 20.1 s gives 0.99 and 2.01, cut to 0 and 2. By the inside rule 30
// s to 60 s holds markers 4, 5 and 6, thus 4 to 7, while 35 s to 45 s holds no whole marker and
// both ends are 5. The huge cases match a limit of 2147483647 s: a tenth of it is 214748364.7, cut
// to 214748364 by the one rule and, rounded up plus one, 214748366 by the other.
INSTANTIATE_TEST_SUITE_P(Cases, IntervalMarkers,
                         ::testing::Values(MarkersCase{"report from zero", AS_THE_REPORT, 0, 40, 0, 4},
                                           MarkersCase{"report inside one marker", AS_THE_REPORT, 35, 10, 3, 4},
                                           MarkersCase{"report before the start", AS_THE_REPORT, -20, 35, -2, 1},
                                           MarkersCase{"report fractions dropped", AS_THE_REPORT, 9.9, 10.2, 0, 2},
                                           MarkersCase{"report huge", AS_THE_REPORT, 1e20, 10, 214748364, 214748364},
                                           MarkersCase{"inside from zero", INSIDE_INTERVAL, 0, 40, 1, 5},
                                           MarkersCase{"inside on the edges", INSIDE_INTERVAL, 30, 30, 4, 7},
                                           MarkersCase{"inside none whole", INSIDE_INTERVAL, 35, 10, 5, 5},
                                           MarkersCase{"inside a hair short", INSIDE_INTERVAL, 30, 19.999, 4, 5},
                                           MarkersCase{"inside a hair late", INSIDE_INTERVAL, 30.001, 30, 5, 7},
                                           MarkersCase{"inside before the start", INSIDE_INTERVAL, -20, 35, 1, 2},
                                           MarkersCase{"inside fractions", INSIDE_INTERVAL, 9.9, 20.2, 2, 4},
                                           MarkersCase{"inside huge", INSIDE_INTERVAL, 1e20, 10, 214748366,
                                                       214748366}),
                         NameByWhat());

// Repeatable noise of -20 to 20 from a generator that relies on unsigned wraparound, plus a sine
// of 10 Hz that turns to 6 Hz from sample 20000 (39 s) on. An early and a late interval therefore
// differ in their alpha power, which the pooling test needs.
std::vector<double> noise(long long samples) {
    std::vector<double> values(static_cast<std::size_t>(samples));
    unsigned state = 7u;
    for (std::size_t k = 0; k < values.size(); ++k) {
        state = state * 1664525u + 1013904223u;
        values[k] = static_cast<double>(state >> 16) / 65536.0 * 40.0 - 20.0 +
                    30.0 * std::sin(2 * 3.14159265358979 * 10 * static_cast<double>(k) / 512.0 *
                                    (k < 20000 ? 1.0 : 0.6));
    }
    return values;
}

// The thresholds are single precision, so a marker of 1.0f / 3.0f equals the lower one exactly and
// tests which side the border belongs to.
const RunSettings DEFAULTS = {12, 1.0f / 3.0f, 2.0f / 3.0f};

// Pooling averages the periodograms, so the pooled band is the two
// intervals' bands weighted by their segments, not their plain mean.
TEST(ConditionFigures, PoolsTheSegmentsOfAllIntervals) {
    // 60000 samples last 117.2 s, so the interval from 50 s to 120 s is cut at the end and keeps
    // 60000 - 25600 = 34400 samples.
    const std::vector<double> samples = noise(60000);
    WelchEstimator estimator;
    const std::vector<EventSpan> a = {{2, 20}};
    const std::vector<EventSpan> b = {{50, 70}};
    const ConditionFigures one = conditionFigures("a", a, samples, {}, DEFAULTS, AS_THE_REPORT, &estimator);
    const ConditionFigures other = conditionFigures("b", b, samples, {}, DEFAULTS, AS_THE_REPORT, &estimator);
    const ConditionFigures both = conditionFigures("ab", {a[0], b[0]}, samples, {}, DEFAULTS, AS_THE_REPORT, &estimator);
    // 20 s are 10240 samples: segments of 1024 that start every 512 give (10240 - 1024) / 512 + 1
    // = 19.
    EXPECT_EQ(one.segments, 19);
    EXPECT_EQ(other.segments, segmentsIn(60000 - 25600));
    EXPECT_EQ(both.segments, one.segments + other.segments);
    EXPECT_EQ(both.intervals, 2);
    EXPECT_EQ(both.samples, 20 * 512 + 60000 - 25600);
    for (int band = 0; band < BAND_COUNT; ++band) {
        const double weighted = (one.power[band] * static_cast<double>(one.segments) +
                                 other.power[band] * static_cast<double>(other.segments)) /
                                static_cast<double>(both.segments);
        EXPECT_NEAR(both.power[band], weighted, 1e-9 * weighted) << BANDS[band].name;
    }
    // Guards the test itself: with equal powers the weighted and the plain mean would agree, and
    // the check above would prove nothing.
    EXPECT_NE(one.power[ALPHA], other.power[ALPHA]);
}

// A condition of one interval over a recording's counts in uV gives, bit
// for bit, the bands of Welch's estimate over the same counts, as the bands
// verb computes an interval's.
TEST(ConditionFigures, OneIntervalIsTheBandsVerbsEstimateExactly) {
    std::vector<std::int16_t> counts(40000);
    std::vector<double> microvolts(counts.size());
    for (std::size_t k = 0; k < counts.size(); ++k) {
        // Some sums pass 32767, such as 32780 at sample 24444, and wrap in the cast. The
        // microvolts are taken from the stored count, so both estimates still see the same signal.
        counts[k] = static_cast<std::int16_t>((static_cast<long long>(k) * 7919 % 6001) - 3000 +
                                              (k % 97 == 0 ? 32000 : 0));
        microvolts[k] = counts[k] * MICROVOLTS_PER_COUNT;
    }
    WelchEstimator estimator;
    // One span well inside, one over the whole recording (40000 / 512 = 78.125 s) and one that
    // runs past its end and is cut.
    for (const EventSpan& span : {EventSpan{3, 40}, EventSpan{0, 78.125}, EventSpan{60, 30}}) {
        const SampleSpan samples = intervalSamples(span, static_cast<long long>(counts.size()), 512);
        Spectrum spectrum;
        estimator.estimate(counts.data() + samples.first, static_cast<int>(samples.end - samples.first), &spectrum);
        const ConditionFigures figures = conditionFigures("c", {span}, microvolts, {}, DEFAULTS, AS_THE_REPORT, &estimator);
        EXPECT_EQ(figures.segments, spectrum.segments);
        for (int b = 0; b < BAND_COUNT; ++b) {
            // Compared without a tolerance on purpose: even a changed order of additions in one of
            // the two paths can alter the last bit and fail here.
            EXPECT_EQ(figures.power[b], bandPower(spectrum, BANDS[b].lowHz, BANDS[b].highHz)) << BANDS[b].name;
        }
        EXPECT_EQ(figures.mains, mainsPower(spectrum));
    }
}

TEST(ConditionFigures, TooShortForASegmentHasNone) {
    WelchEstimator estimator;
    // 1.99 s hold 1019 samples, five short of a segment of 1024. Together the two intervals have
    // 1531, so joining them end to end would wrongly give a segment; the samples are counted all
    // the same.
    const ConditionFigures figures =
        conditionFigures("a", {{0, 1.99}, {5, 1}}, noise(10000), {}, DEFAULTS, AS_THE_REPORT, &estimator);
    EXPECT_EQ(figures.segments, 0);
    EXPECT_EQ(figures.samples, 1019 + 512);
}

// Marker k sits at (k - 1) * 10 s; the intervals of 0-40 s and 35-60 s count
// markers 1-3 and 3-5, the third twice, as the analyser's lines would.
TEST(ConditionFigures, TalliesTheMarkersOfEachInterval) {
    const std::vector<StudyMarker> markers = {{1, 0.1f}, {2, -2.0f}, {3, 0.5f}, {4, 0.9f},
                                              {5, 1.0f / 3.0f}, {6, 0.7f}, {7, -1.5f}};
    WelchEstimator estimator;
    // The signal of 100 samples ends long before the markers' times, so this also shows that the
    // tally does not depend on the signal's length.
    const ConditionFigures figures =
        conditionFigures("a", {{0, 40}, {35, 25}}, noise(100), markers, DEFAULTS, AS_THE_REPORT, &estimator);
    // The first interval gives numbers 0 to 3: 0.1 is low, -2 invalid and 0.5 middle. The second
    // gives 3 to 5: 0.5 again, 0.9 high and 1/3 middle.
    EXPECT_EQ(figures.tally.markers, 6);
    EXPECT_EQ(figures.tally.invalid, 1);
    EXPECT_EQ(figures.tally.low, 1);
    EXPECT_EQ(figures.tally.middle, 3);  // 0.5 twice and 1/3 in single precision
    EXPECT_EQ(figures.tally.high, 1);
    // 70 s to 80 s gives number 7 alone, whose -1.5 counts as a marker without entering a band.
    const ConditionFigures late = conditionFigures("b", {{70, 10}}, noise(100), markers, DEFAULTS, AS_THE_REPORT, &estimator);
    EXPECT_EQ(late.tally.markers, 1);
    EXPECT_EQ(late.tally.low + late.tally.middle + late.tally.high, 0) << "-1.5 is in no band";
}

// Inside the intervals, 0-40 s holds markers 1-4 and 35-60 s markers 5-6:
// the marker of 30-40 s is not counted for the interval that starts at 35 s.
TEST(ConditionFigures, TalliesTheMarkersInsideEachInterval) {
    const std::vector<StudyMarker> markers = {{1, 0.1f}, {2, -2.0f}, {3, 0.5f}, {4, 0.9f},
                                              {5, 1.0f / 3.0f}, {6, 0.7f}, {7, -1.5f}};
    WelchEstimator estimator;
    const ConditionFigures figures =
        conditionFigures("a", {{0, 40}, {35, 25}}, noise(100), markers, DEFAULTS, INSIDE_INTERVAL, &estimator);
    // Markers 1 to 4 give one low, one invalid, one middle and one high; markers 5 and 6 add 1/3
    // to the middle and 0.7 to the high.
    EXPECT_EQ(figures.tally.markers, 6);
    EXPECT_EQ(figures.tally.invalid, 1);
    EXPECT_EQ(figures.tally.low, 1);
    EXPECT_EQ(figures.tally.middle, 2);  // 0.5 and 1/3 in single precision
    EXPECT_EQ(figures.tally.high, 2);    // 0.9 and 0.7
    EXPECT_EQ(figures.firstOnset, 0.0);
    // The later interval is listed first, so the expected 62 shows that firstOnset is the smallest
    // onset and not that of the first entry.
    const ConditionFigures late =
        conditionFigures("b", {{75, 10}, {62, 5}}, noise(100), markers, DEFAULTS, INSIDE_INTERVAL, &estimator);
    EXPECT_EQ(late.tally.markers, 0) << "no marker's 10 s lie inside 75-85 s or 62-67 s";
    EXPECT_EQ(late.firstOnset, 62.0);
}

TEST(TavShares, AreTheReportsPercentagesOfTheValidMarkers) {
    // The fields are markers, invalid, low, middle and high. The first tally has 12 valid markers,
    // so its shares are 25, 33.3 and 41.7 percent; the last has 2 valid ones of 7, both middle, so
    // 100 percent.
    for (const BandTally& tally : {BandTally{12, 0, 3, 4, 5}, BandTally{40, 1, 1, 0, 38}, BandTally{7, 5, 0, 2, 0}}) {
        TavShares shares{0, 0, 0};
        ASSERT_TRUE(tavShares(tally, &shares));
        const float valid = static_cast<float>(tally.low + tally.middle + tally.high);
        // Repeats the arithmetic in single precision and in this order, as a calculation in double
        // could differ in the last bit and fail the exact comparison.
        EXPECT_EQ(shares.low, static_cast<float>(tally.low) / valid * 100.0f);
        EXPECT_EQ(shares.middle, static_cast<float>(tally.middle) / valid * 100.0f);
        EXPECT_EQ(shares.high, static_cast<float>(tally.high) / valid * 100.0f);
        // The analyser's own function is compared only for tallies of at least 12 markers with
        // fewer than half invalid; the third, with 5 of 7 invalid, is left out.
        if (2 * tally.invalid < tally.markers && tally.markers >= 12) {
            const BandPercentages report = bandPercentages(tally, 12);
            EXPECT_EQ(shares.high, report.high);
        }
    }
    TavShares shares{0, 0, 0};
    // Without a valid marker there is nothing to divide by, so the function reports false instead
    // of shares.
    EXPECT_FALSE(tavShares(BandTally{3, 3, 0, 0, 0}, &shares));
}

// Student's t quantiles as statistical tables give them (SciPy's t.ppf).
TEST(SubjectStatistics, StudentQuantilesOfTheTables) {
    // The last two rows check the symmetry: the median is 0, and the quantile at 0.025 is
    // negative.
    const struct {
        long long df;
        double p;
        double t;
    } table[] = {{1, 0.975, 12.706204736174707}, {2, 0.975, 4.302652729749464}, {3, 0.975, 3.182446305284263},
                 {9, 0.975, 2.2621571628540993}, {29, 0.975, 2.045229642132703}, {120, 0.975, 1.9799304050361766},
                 {4, 0.5, 0.0}, {5, 0.025, -2.5705818356363146}};
    for (const auto& row : table) {
        // The 1.0 in the tolerance keeps it above zero for the expected 0, where a purely relative
        // one would demand equality.
        EXPECT_NEAR(studentQuantile(row.p, row.df), row.t, 1e-9 * (1.0 + std::fabs(row.t))) << row.df;
    }
}

// Per subject the condition minus the first, over those with both: by hand,
// differences 0.1, 0.3, 0.2 (the fourth subject lacks one, the fifth both).
TEST(SubjectStatistics, PairedDifferenceOverSubjectsWithBoth) {
    const double nan = std::nan("");
    // The first list is the reference and NaN marks a missing value. Only positions present in
    // both lists count, so the two lists must keep the subjects in the same order.
    const PairedDifference d = pairedDifference({0.5, 0.4, 0.2, 0.3, nan}, {0.6, 0.7, 0.4, nan, nan});
    EXPECT_EQ(d.subjects, 3);
    EXPECT_NEAR(d.mean, 0.2, 1e-15);
    const double sd = 0.1;  // sqrt(((-0.1)^2 + 0.1^2 + 0) / 2)
    // Three subjects leave 2 degrees of freedom, hence 4.3027 * 0.1 / sqrt(3) = 0.248, and the
    // interval runs from -0.048 to 0.448. d_z is the mean over the standard deviation, 0.2 / 0.1 =
    // 2.
    const double half = 4.302652729749464 * sd / std::sqrt(3.0);
    EXPECT_NEAR(d.low, 0.2 - half, 1e-12);
    EXPECT_NEAR(d.high, 0.2 + half, 1e-12);
    EXPECT_TRUE(d.hasInterval);
    ASSERT_TRUE(d.hasDz);
    EXPECT_NEAR(d.dz, 2.0, 1e-12);
    // Only the first subject has both values. One difference has a mean but no spread, so neither
    // an interval nor d_z can be given.
    const PairedDifference one = pairedDifference({0.5, nan}, {0.7, 0.1});
    EXPECT_EQ(one.subjects, 1);
    EXPECT_NEAR(one.mean, 0.2, 1e-15);
    EXPECT_FALSE(one.hasInterval);
    EXPECT_FALSE(one.hasDz);
    EXPECT_FALSE(pairedDifference({1, 2}, {2, 3}).hasDz) << "differences that do not vary have no d_z";
    // The same figures, computed twice, differ in their last place only.
    const std::vector<double> shares = {0.3, 0.41, 0.57, 0.62};
    std::vector<double> again = shares;
    // The differences become 0 or about 1e-16, so their standard deviation is tiny but not zero. A
    // test for exactly zero would let a meaningless d_z through, while the interval is still
    // wanted.
    again[1] = std::nextafter(again[1], 1.0);
    again[3] = std::nextafter(again[3], 0.0);
    const PairedDifference rounding = pairedDifference(shares, again);
    EXPECT_TRUE(rounding.hasInterval);
    EXPECT_FALSE(rounding.hasDz) << "a d_z of rounding errors: " << rounding.dz;
}

TEST(SubjectStatistics, MeanSdAndConfidenceInterval) {
    // The deviations from 0.35 are 0.15 and 0.05, each twice, so the squares sum to 0.05; divided
    // by n - 1 = 3 the root is 0.1291. The half width is the t quantile for 3 degrees of freedom
    // times that over sqrt(4) = 2.
    const SubjectSummary s = summarize({0.2, 0.4, 0.3, 0.5});
    EXPECT_EQ(s.subjects, 4);
    EXPECT_NEAR(s.mean, 0.35, 1e-15);
    EXPECT_NEAR(s.sd, 0.12909944487358058, 1e-15);
    EXPECT_NEAR(s.halfWidth, 3.182446305284263 * 0.12909944487358058 / 2.0, 1e-12);
    const SubjectSummary one = summarize({0.7});
    EXPECT_EQ(one.subjects, 1);
    EXPECT_EQ(one.mean, 0.7);
    // A half width of 0 here means that no interval exists, not a perfectly known mean, so a
    // reader of the summary has to look at subjects first.
    EXPECT_EQ(one.halfWidth, 0.0);
    EXPECT_EQ(summarize({}).subjects, 0);
}

}  // namespace
