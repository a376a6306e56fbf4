// The analyser's report, written by its own writer (bandstats/report.cpp) in
// text mode as the analyser writes it, read back by the view's report reader:
// every setting, interval line and summary line comes back as written, over
// a table of runs with the invalid mark, shares that are not numbers, a tab
// and a short description, negative and large seconds and counts.
#include "session/report_reader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "../../bandstats/case_name.h"
#include "process_runner.h"
#include "report.h"

namespace {

namespace fs = std::filesystem;

// The tally is written in the order markers, invalid, low, middle, high, as the subtraction for
// the unmarked rest also shows.
struct WrittenInterval {
    const char* description;  // as the intervals file gave it; the slot is filled with spaces
    long startSeconds;
    long endSeconds;
    BandTally tally;
};

// The totals all and inIntervals are handed to the writer as they stand and are not computed from
// the intervals, so a case may choose them freely. The recordCount is in markers of ten seconds:
// 360 stands for 3600 seconds.
struct RoundTripCase {
    const char* what;
    RunSettings settings;
    std::vector<WrittenInterval> intervals;
    int recordCount;
    BandTally all;
    BandTally inIntervals;
};

// In the second case the totals are the sums of the intervals: 5 + 10 + 15 + 18 = 48 markers and 0
// + 5 + 1 + 2 = 8 invalid, which leaves an unmarked rest of zeros. In the last case 214748364
// records end at 2147483640 seconds, just under the largest 32-bit value 2147483647; one more
// record would pass it.
const RoundTripCase kCases[] = {
    {"defaults and one interval", {12, 1.0f / 3.0f, 2.0f / 3.0f},
     {{"eyes closed at rest", 30, 600, {57, 5, 30, 17, 10}}}, 360,
     {360, 25, 83, 212, 40}, {57, 5, 30, 17, 10}},
    {"the invalid mark and rounding halves", {6, 0.25f, 0.7f},
     {{"short", 0, 50, {5, 0, 1, 2, 2}},
      {"half bad", 50, 150, {10, 5, 1, 2, 2}},
      {"thirds", 150, 300, {15, 1, 3, 5, 6}},
      {"eighths", 300, 480, {18, 2, 2, 6, 8}}},
     48, {48, 8, 7, 15, 18}, {48, 8, 7, 15, 18}},
    {"shares that are not numbers", {6, 0.0f, 1.0f},
     {{"no bands", 0, 100, {10, 0, 0, 0, 0}}}, 10, {10, 0, 0, 0, 0}, {10, 0, 0, 0, 0}},
    {"a tab and odd seconds", {999999999, 0.005f, 0.995f},
     {{"tab\there and more", -20, 2147483647, {2000000000, 1, 1000000000, 500000000, 499999999}},
      {"", 5, 5, {0, 0, 0, 0, 0}}},
     214748364, {2000000000, 1, 1000000000, 500000000, 499999999}, {0, 0, 0, 0, 0}},
};

void PrintTo(const RoundTripCase& c, std::ostream* out) { *out << c.what; }

// Gives exactly DESCRIPTION_SLOT characters: a short description is filled with spaces and a
// longer one is cut.
std::string slotOf(const char* description) {
    std::string slot(description);
    slot.resize(DESCRIPTION_SLOT, ' ');
    return slot;
}

// The report keeps ten characters of the slot; the reader drops the padding.
std::string shownDescription(const char* description) {
    // For "eyes closed at rest" this gives "eyes close". When there are only spaces,
    // find_last_not_of returns npos, and adding 1 wraps to 0, so the result is an empty string.
    std::string shown = slotOf(description).substr(0, 10);
    return shown.substr(0, shown.find_last_not_of(' ') + 1);
}

// Formats with the C library of the machine the test runs on, so the spelling of nan, which
// differs between platforms, matches what the writer printed. Leading padding is dropped as the
// reader drops it: 52 under "%4.0f" is "  52" and becomes "52".
std::string formatted(const char* format, double value) {
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    const std::string padded = text;
    return padded.substr(padded.find_first_not_of(' '));
}

// The expected shares come from bandPercentages, the analyser's own calculation, so this checks
// the way through the file and not the percentages themselves.
void expectRow(const ReportRow& row, const BandTally& tally, int minIntervalSize,
               const std::string& where) {
    EXPECT_EQ(row.length, tally.markers) << where;
    EXPECT_EQ(row.invalid, tally.invalid) << where;
    const BandPercentages written = bandPercentages(tally, minIntervalSize);
    const float shares[3] = {written.low, written.middle, written.high};
    // INVALID_MARK is a fixed constant and not the result of arithmetic, so an exact comparison of
    // floats is enough.
    EXPECT_EQ(row.tooShortOrHalfInvalid, written.low == INVALID_MARK) << where;
    for (int band = 0; band < 3; ++band) {
        const double share = static_cast<double>(shares[band]);
        EXPECT_EQ(row.shareText[band], formatted("%4.0f", share)) << where << ", band " << band;
        if (std::isnan(share)) {
            EXPECT_TRUE(std::isnan(row.share[band])) << where << ", band " << band;
        } else {
            // The report shows whole percents, so a share read back may be off by up to half a
            // percent: 52.6 is printed as 53, a difference of 0.4.
            EXPECT_LE(std::fabs(row.share[band] - share), 0.5) << where << ", band " << band;
        }
    }
}

class ReportRoundTrip : public ::testing::TestWithParam<RoundTripCase> {};

TEST_P(ReportRoundTrip, ReadsBackWhatTheAnalyserWrote) {
    const RoundTripCase& c = GetParam();
    const fs::path path = eegtest::freshFolder() / "TAV_statistics.txt";
    std::FILE* file = std::fopen(path.string().c_str(), "w");
    ASSERT_NE(file, nullptr);
    writeReportHeader(file, c.settings);
    for (std::size_t k = 0; k < c.intervals.size(); ++k) {
        const WrittenInterval& interval = c.intervals[k];
        // Interval numbers count from 1. The string made by slotOf lives until the end of this
        // call, so its data pointer is valid for the writer but must not be kept beyond it.
        writeIntervalLine(file, static_cast<int>(k + 1), slotOf(interval.description).data(),
                          interval.startSeconds, interval.endSeconds, interval.tally,
                          c.settings.minIntervalSize);
    }
    writeSummaryLines(file, c.recordCount, c.all, c.inIntervals, c.settings.minIntervalSize);
    // The file must be closed before it is read back, or lines still in the stream's buffer would
    // be missing from it.
    ASSERT_TRUE(closeChecked(file));

    const SessionReport report = readReport(path);
    const double low = static_cast<double>(c.settings.lowThreshold);
    const double high = static_cast<double>(c.settings.highThreshold);
    EXPECT_EQ(report.lowThresholdText, formatted("%4.2f", low));
    EXPECT_EQ(report.highThresholdText, formatted("%4.2f", high));
    // Two decimals put the text at most 0.005 from the value: 1/3 is printed as 0.33, about 0.0033
    // away. The cases 0.005f and 0.995f lie almost halfway between two printed values, and the
    // extra 1e-9 allows for floating-point error there.
    EXPECT_NEAR(report.lowThreshold, low, 0.005 + 1e-9);
    EXPECT_NEAR(report.highThreshold, high, 0.005 + 1e-9);
    EXPECT_EQ(report.minIntervalSize, c.settings.minIntervalSize);
    ASSERT_EQ(report.rows.size(), c.intervals.size() + 3);
    for (std::size_t k = 0; k < c.intervals.size(); ++k) {
        const ReportRow& row = report.rows[k];
        const WrittenInterval& interval = c.intervals[k];
        const std::string where = "interval " + std::to_string(k + 1);
        EXPECT_FALSE(row.summary) << where;
        EXPECT_EQ(row.number, static_cast<long long>(k + 1)) << where;
        EXPECT_EQ(row.description, shownDescription(interval.description)) << where;
        EXPECT_EQ(row.startSeconds, interval.startSeconds) << where;
        EXPECT_EQ(row.endSeconds, interval.endSeconds) << where;
        expectRow(row, interval.tally, c.settings.minIntervalSize, where);
    }
    // The unmarked rest is the difference of the two totals, field by field. In the first case
    // that is 360 - 57 = 303 markers and 25 - 5 = 20 invalid ones.
    const BandTally unmarked{c.all.markers - c.inIntervals.markers, c.all.invalid - c.inIntervals.invalid,
                             c.all.low - c.inIntervals.low, c.all.middle - c.inIntervals.middle,
                             c.all.high - c.inIntervals.high};
    const struct {
        const char* label;
        BandTally tally;
    } summaries[] = {{"All", c.all}, {"Intervals", c.inIntervals}, {"Unmarked", unmarked}};
    // The order of the summaries must match the file, since the rows are found by position after
    // the last interval.
    for (std::size_t k = 0; k < 3; ++k) {
        const ReportRow& row = report.rows[c.intervals.size() + k];
        EXPECT_TRUE(row.summary) << summaries[k].label;
        // Summary lines have no number and read as 0, which no interval can have because those
        // start at 1.
        EXPECT_EQ(row.number, 0) << summaries[k].label;
        EXPECT_EQ(row.description, summaries[k].label);
        EXPECT_EQ(row.startSeconds, 0) << summaries[k].label;
        // Widening before the multiplication keeps a large record count from overflowing int.
        EXPECT_EQ(row.endSeconds, static_cast<long long>(c.recordCount) * 10) << summaries[k].label;
        expectRow(row, summaries[k].tally, c.settings.minIntervalSize, summaries[k].label);
    }
}

INSTANTIATE_TEST_SUITE_P(Runs, ReportRoundTrip, ::testing::ValuesIn(kCases), NameByWhat());

}  // namespace
