// The report's lines and the percentage rule: which tallies are valid, how
// the shares are computed in single precision, and how %4.0f rounds them.
#include "report.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "case_name.h"
#include "full_disk.h"
#include "process_runner.h"
#include "scratch_root.h"
#include "scratch_file.h"

namespace {

// Pins the exact text of the band report and the arithmetic behind its shares. The line tests have
// a writer print to a fresh scratch file and compare the whole content with literal text, so a
// changed tab, width or padding fails them. The value tests call bandPercentages directly, since
// %4.0f would hide small single-precision differences. The last group works with named files and
// checks that closeChecked reports a failed write, whether it came before the close or during it.
const char* const kHeaderLine1 =
    "Int#\tDesc      \tStart\tEnd  \tLength\tInvalid\tLow \tMiddle\tHigh\tLthresh\tHthresh\tMint\n";

// Pads the text with spaces to 100 characters and puts no NUL right after it, so a writer has to
// cut the description by count. A text longer than 100 characters would make the result longer
// too.
std::string slotOf(const char* text) {
    std::string slot(100, ' ');
    slot.replace(0, std::strlen(text), text);
    return slot;
}

TEST(ReportHeader, CarriesTheDefaultSettingsRoundedToTwoDecimals) {
    TempFile report = scratchFile();
    ASSERT_TRUE(report);
    writeReportHeader(report.get(), RunSettings{12, 1.0f / 3.0f, 2.0f / 3.0f});
    EXPECT_EQ(contentsOf(report.get()), std::string(kHeaderLine1) +
                                            "    \t          \t(sec)\t(sec)\t(pts) \t(pts)  "
                                            "\t(%)\t(%)  \t(%)\t[0.33]\t[0.67]\t[12]\n");
}

TEST(ReportHeader, CarriesTypedSettings) {
    TempFile report = scratchFile();
    ASSERT_TRUE(report);
    writeReportHeader(report.get(), RunSettings{6, 0.0f, 1.0f});
    EXPECT_EQ(contentsOf(report.get()), std::string(kHeaderLine1) +
                                            "    \t          \t(sec)\t(sec)\t(pts) \t(pts)  "
                                            "\t(%)\t(%)  \t(%)\t[0.00]\t[1.00]\t[6]\n");
}

struct PercentageCase {
    const char* what;
    BandTally tally;
    int minSize;
    const char* fields;  // the three percentage fields as the interval line prints them
};

// Tallies read markers, invalid, low, middle, high. A row is valid when its markers reach minSize
// and fewer than half are invalid, so 6 of 12 fails and 5 of 12 passes. The divisor is low +
// middle + high, not the marker count: in the second row 2 / 7 gives 28.57, printed as 29. Exact
// halves go to the even neighbour: 12.5 prints 12 and 37.5 prints 38.
const PercentageCase kPercentageCases[] = {
    {"half invalid is invalid", {12, 6, 2, 2, 2}, 12, "  -2\t  -2\t  -2"},
    {"less than half invalid is valid", {12, 5, 2, 3, 2}, 12, "  29\t  43\t  29"},
    {"fewer markers than the size", {11, 0, 4, 4, 3}, 12, "  -2\t  -2\t  -2"},
    {"exactly the size", {6, 0, 2, 2, 2}, 6, "  33\t  33\t  33"},
    {"no markers at all", {0, 0, 0, 0, 0}, 6, "  -2\t  -2\t  -2"},
    {"one marker in each band", {6, 0, 1, 1, 1}, 6, "  33\t  33\t  33"},
    {"halves round to even", {8, 0, 1, 3, 4}, 6, "  12\t  38\t  50"},
    {"shares of the banded markers only", {20, 2, 1, 1, 2}, 6, "  25\t  25\t  50"},
    {"negative counts stay negative", {8, 0, 5, 4, -1}, 6, "  62\t  50\t -12"},
};

class Percentages : public ::testing::TestWithParam<PercentageCase> {};

TEST_P(Percentages, PrintInTheIntervalLine) {
    const PercentageCase& c = GetParam();
    TempFile report = scratchFile();
    ASSERT_TRUE(report);
    writeIntervalLine(report.get(), 3, slotOf("x").c_str(), 20L, 80L, c.tally, c.minSize);
    const std::string expected = "3\tx         \t20\t80\t" + std::to_string(c.tally.markers) +
                                 "\t" + std::to_string(c.tally.invalid) + "\t" + c.fields + "\n";
    EXPECT_EQ(contentsOf(report.get()), expected) << c.what;
}

// Printed by name, not as the raw bytes of the row.
void PrintTo(const PercentageCase& c, std::ostream* out) { *out << c.what; }

INSTANTIATE_TEST_SUITE_P(Rule, Percentages, ::testing::ValuesIn(kPercentageCases), NameByWhat());

TEST(PercentageValues, InvalidTallyGivesTheInvalidMark) {
    const BandPercentages shares = bandPercentages(BandTally{12, 6, 2, 2, 2}, 12);
    EXPECT_EQ(shares.low, -2.0f);
    EXPECT_EQ(shares.middle, -2.0f);
    EXPECT_EQ(shares.high, -2.0f);
}

TEST(PercentageValues, DivideBeforeMultiplying) {
    // 1/3 in single precision times 100 is 33.333336; 100/3 would be 33.333332.
    const BandPercentages shares = bandPercentages(BandTally{6, 0, 1, 1, 1}, 6);
    // Exact equality is needed here: EXPECT_FLOAT_EQ allows four units in the last place and would
    // accept 33.333332 as well.
    EXPECT_EQ(shares.low, 33.333336f);
    EXPECT_EQ(shares.middle, 33.333336f);
    EXPECT_EQ(shares.high, 33.333336f);
}

TEST(PercentageValues, SumMiddleFirstInSinglePrecision) {
    // 2^24 + 1 + 1 stays 2^24 in single precision when the middle count comes
    // first; low + high + middle would give 2^24 + 2.
    const int big = 16777216;
    const BandPercentages shares = bandPercentages(BandTally{big + 2, 0, 1, big, 1}, 6);
    EXPECT_EQ(shares.low, 1.0f / 16777216.0f * 100.0f);
    EXPECT_NE(shares.low, 1.0f / 16777218.0f * 100.0f);
    EXPECT_EQ(shares.middle, 100.0f);
}

TEST(PercentageValues, NoBandedMarkerGivesNotANumber) {
    // Six markers with none invalid pass the validity rule, so the division still runs, as 0 / 0.
    // NaN is unequal even to itself, so the checks below need isnan and not EXPECT_EQ.
    const BandPercentages shares = bandPercentages(BandTally{6, 0, 0, 0, 0}, 6);
    EXPECT_TRUE(std::isnan(shares.low));
    EXPECT_TRUE(std::isnan(shares.middle));
    EXPECT_TRUE(std::isnan(shares.high));
}

TEST(IntervalLine, CutsTheDescriptionToTenCharacters) {
    TempFile report = scratchFile();
    ASSERT_TRUE(report);
    // One invalid marker of six keeps the tally valid, and the banded sum of 5 gives 40, 40 and
    // 20.
    writeIntervalLine(report.get(), 1, slotOf("first interval name").c_str(), 20L, 80L,
                      BandTally{6, 1, 2, 2, 1}, 6);
    EXPECT_EQ(contentsOf(report.get()), "1\tfirst inte\t20\t80\t6\t1\t  40\t  40\t  20\n");
}

struct SummaryCase {
    const char* what;
    int recordCount;
    BandTally all;
    BandTally intervals;
    const char* lines;
};

// The third line is all minus intervals, count by count, put through the same percentage rule. In
// the first row that is {12, 2, 2, 6, 0}, so 2 / 8 and 6 / 8 print 25 and 75. A band counted more
// often in the intervals than overall turns negative: the last row leaves {8, 0, 5, 4, -1}, and -1
// / 8 prints -12. The end column is ten times recordCount.
const SummaryCase kSummaryCases[] = {
    // Inside the interval -0.5 counted low and 1.5 high; overall neither did.
    {"unmarked is the difference of the counts",
     20,
     {20, 2, 6, 8, 2},
     {8, 0, 4, 2, 2},
     "\tAll       \t0\t200\t20\t2\t  38\t  50\t  12\n"
     "\tIntervals \t0\t200\t8\t0\t  50\t  25\t  25\n"
     "\tUnmarked  \t0\t200\t12\t2\t  25\t  75\t   0\n"},
    {"empty recording gives zeros and the invalid mark",
     0,
     {0, 0, 0, 0, 0},
     {0, 0, 0, 0, 0},
     "\tAll       \t0\t0\t0\t0\t  -2\t  -2\t  -2\n"
     "\tIntervals \t0\t0\t0\t0\t  -2\t  -2\t  -2\n"
     "\tUnmarked  \t0\t0\t0\t0\t  -2\t  -2\t  -2\n"},
    {"negative unmarked counts go through the rule",
     16,
     {16, 0, 5, 4, 0},
     {8, 0, 0, 0, 1},
     "\tAll       \t0\t160\t16\t0\t  56\t  44\t   0\n"
     "\tIntervals \t0\t160\t8\t0\t   0\t   0\t 100\n"
     "\tUnmarked  \t0\t160\t8\t0\t  62\t  50\t -12\n"},
};

class SummaryLines : public ::testing::TestWithParam<SummaryCase> {};

TEST_P(SummaryLines, AreWrittenFromTheTwoTallies) {
    const SummaryCase& c = GetParam();
    TempFile report = scratchFile();
    ASSERT_TRUE(report);
    writeSummaryLines(report.get(), c.recordCount, c.all, c.intervals, 6);
    EXPECT_EQ(contentsOf(report.get()), c.lines) << c.what;
}

// Printed by name, not as the raw bytes of the row.
void PrintTo(const SummaryCase& c, std::ostream* out) { *out << c.what; }

INSTANTIATE_TEST_SUITE_P(Report, SummaryLines, ::testing::ValuesIn(kSummaryCases), NameByWhat());

class CloseChecked : public ::testing::Test {
  protected:
    void SetUp() override {
        const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
        folder_ = scratchRoot() / "unit-tests" /
                  (std::string("CloseChecked.") + info->name());
        // The folder carries the test's own name, so the tests of this fixture don't touch each
        // other's files. Emptying it first keeps leftovers of an earlier run from affecting the
        // result.
        std::filesystem::remove_all(folder_);
        std::filesystem::create_directories(folder_);
    }
    std::string path(const char* name) const { return (folder_ / name).string(); }
    std::filesystem::path folder_;
};

TEST_F(CloseChecked, FileWrittenWholeClosesWell) {
    std::FILE* file = std::fopen(path("whole").c_str(), "w");
    ASSERT_NE(file, nullptr);
    EXPECT_GT(std::fputs("line\n", file), -1);
    EXPECT_TRUE(closeChecked(file));
}

TEST_F(CloseChecked, EarlierFailedWriteFailsAGoodClose) {
    // A write to a stream open only for reading fails and sets its error
    // flag; the close itself then succeeds, and must not hide the failure.
    eegtest::writeFile(folder_ / "read only", "");
    std::FILE* file = std::fopen(path("read only").c_str(), "r");
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(std::fputc('x', file), EOF);
    // Without the error flag set, a false result below would not show that the earlier failure was
    // noticed.
    ASSERT_NE(std::ferror(file), 0);
    EXPECT_FALSE(closeChecked(file));
}

TEST_F(CloseChecked, FullDiskFailsTheClose) {
    EEG_SKIP_WITHOUT_FULL_DISK();
    // Small enough to stay in the buffer until the close, and large enough
    // to fail on a write before it.
    for (const int lines : {1, 1000}) {
        ASSERT_TRUE(eegtest::placeOnFullDisk(folder_ / "full"));
        std::FILE* file = std::fopen(path("full").c_str(), "w");
        ASSERT_NE(file, nullptr);
        // The results of fputs are not looked at, because the failure has to come out of
        // closeChecked. At 19 bytes a line, the two rounds write 19 and 19000 bytes.
        for (int k = 0; k < lines; ++k) std::fputs("a line of a report\n", file);
        EXPECT_FALSE(closeChecked(file)) << lines << " lines";
    }
}

}  // namespace
