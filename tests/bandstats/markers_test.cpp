// The marker pass: reading records, the two band rules, and how intervals
// open and close as the ordinals reach them.
#include "markers.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "case_name.h"
#include "scratch_file.h"

namespace {

// Checks the marker pass at three depths: a single record scanned from a scratch file, a single
// value sorted into bands, and whole runs compared with the report text they must leave. The whole
// runs fill an interval table, write a markers file, call processMarkers and read the report back.
// Ordinals count records from 1 and appear in the report multiplied by ten, so ordinal 2 shows as
// 20. A reader made here takes its bytes from a file the caller owns, which must stay open while
// the reader is in use.
std::unique_ptr<MarkerReader> readerOf(std::FILE* file) {
    auto reader = std::make_unique<MarkerReader>();
    startMarkerReader(reader.get(), file, MARKER_READER_BUFFER);
    return reader;
}

// White space separates records, not line ends: blank lines are passed over and the fourth record
// starts on the line of the third. Its ordinal scans but abc is no number, so the last call must
// answer MARKER_INVALID.
TEST(ReadMarker, ScansOrdinalAndValue) {
    TempFile file = tempFileWith("1 0.5\n  2\t-2\n\n3 7e-1 4 abc");
    ASSERT_TRUE(file);
    std::unique_ptr<MarkerReader> reader = readerOf(file.get());
    float value = 0.0f;
    ASSERT_EQ(readMarker(reader.get(), &value), MARKER_READ);
    EXPECT_EQ(value, 0.5f);
    ASSERT_EQ(readMarker(reader.get(), &value), MARKER_READ);
    EXPECT_EQ(value, -2.0f);
    ASSERT_EQ(readMarker(reader.get(), &value), MARKER_READ);
    EXPECT_EQ(value, 0.7f);
    EXPECT_EQ(readMarker(reader.get(), &value), MARKER_INVALID);
}

// The end is reported when nothing but white space is left. Once an ordinal has been read, running
// out of input makes a bad record, so "1" is invalid and not an end.
TEST(ReadMarker, TellsTheEndFromABadRecord) {
    const struct {
        const char* content;
        MarkerScan scan;
    } cases[] = {{"", MARKER_END},
                 {"  \n\n", MARKER_END},
                 {"abc", MARKER_INVALID},
                 {"1 abc\n", MARKER_INVALID},
                 {"1", MARKER_INVALID},
                 {"1\n\n", MARKER_INVALID},
                 {" \t\r\n\v\f ", MARKER_END},
                 {"99999999999 0.5", MARKER_READ},
                 {"-99999999999999999999999 -2", MARKER_READ},
                 {"\x01\xff\xfe garbage", MARKER_INVALID}};
    for (const auto& c : cases) {
        TempFile file = tempFileWith(c.content);
        ASSERT_TRUE(file);
        std::unique_ptr<MarkerReader> reader = readerOf(file.get());
        float value = 0.0f;
        EXPECT_EQ(readMarker(reader.get(), &value), c.scan) << '"' << c.content << '"';
    }
}

struct BandCase {
    const char* what;
    float value;
    float low;
    float high;
    BandTally overall;     // one marker counted by the overall rule
    BandTally inInterval;  // the same marker by the in-interval rule
};

// Single precision, so the threshold rows compare exactly: 0.3333333f is the float just below 1/3
// and must be low, while 1/3 itself is already middle.
const float kLow = 1.0f / 3.0f;
const float kHigh = 2.0f / 3.0f;

// Overall, low runs from 0 to just below the low threshold, middle includes both thresholds, and
// high runs from above the high threshold to 1. Inside an interval -0.5 is also low and 1.5 also
// high, yet -1 still has no band. The bands are tested separately, so 0.7 with low 0.9 and high
// 2/3 counts in both low and high.
const BandCase kBandCases[] = {
    {"invalid mark", -2.0f, kLow, kHigh, {1, 1, 0, 0, 0}, {1, 1, 0, 0, 0}},
    {"minus one in no band", -1.0f, kLow, kHigh, {1, 0, 0, 0, 0}, {1, 0, 0, 0, 0}},
    {"minus half low only inside", -0.5f, kLow, kHigh, {1, 0, 0, 0, 0}, {1, 0, 1, 0, 0}},
    {"zero is low", 0.0f, kLow, kHigh, {1, 0, 1, 0, 0}, {1, 0, 1, 0, 0}},
    {"just below low", 0.3333333f, kLow, kHigh, {1, 0, 1, 0, 0}, {1, 0, 1, 0, 0}},
    {"low threshold is middle", kLow, kLow, kHigh, {1, 0, 0, 1, 0}, {1, 0, 0, 1, 0}},
    {"middle", 0.5f, kLow, kHigh, {1, 0, 0, 1, 0}, {1, 0, 0, 1, 0}},
    {"high threshold is middle", kHigh, kLow, kHigh, {1, 0, 0, 1, 0}, {1, 0, 0, 1, 0}},
    {"just above high", 0.6666668f, kLow, kHigh, {1, 0, 0, 0, 1}, {1, 0, 0, 0, 1}},
    {"one is high", 1.0f, kLow, kHigh, {1, 0, 0, 0, 1}, {1, 0, 0, 0, 1}},
    {"above one high only inside", 1.5f, kLow, kHigh, {1, 0, 0, 0, 0}, {1, 0, 0, 0, 1}},
    // A typed low of 0.9 above the default high: one value in two bands.
    {"low above high gives two bands", 0.7f, 0.9f, kHigh, {1, 0, 1, 0, 1}, {1, 0, 1, 0, 1}},
    {"minus half under overlap", -0.5f, 0.9f, kHigh, {1, 0, 0, 0, 0}, {1, 0, 1, 0, 0}},
    {"equal thresholds", 0.5f, 0.5f, 0.5f, {1, 0, 0, 1, 0}, {1, 0, 0, 1, 0}},
};

class BandRules : public ::testing::TestWithParam<BandCase> {};

void expectTally(const BandTally& got, const BandTally& want, float value) {
    EXPECT_EQ(got.markers, want.markers) << value;
    EXPECT_EQ(got.invalid, want.invalid) << value;
    EXPECT_EQ(got.low, want.low) << value;
    EXPECT_EQ(got.middle, want.middle) << value;
    EXPECT_EQ(got.high, want.high) << value;
}

TEST_P(BandRules, SortOneValue) {
    const BandCase& c = GetParam();
    const RunSettings settings{12, c.low, c.high};
    BandTally overall{0, 0, 0, 0, 0};
    BandTally inInterval{0, 0, 0, 0, 0};
    tallyOverall(&overall, c.value, settings);
    tallyInInterval(&inInterval, c.value, settings);
    expectTally(overall, c.overall, c.value);
    expectTally(inInterval, c.inInterval, c.value);
}

// Printed by name, not as the raw bytes of the row.
void PrintTo(const BandCase& c, std::ostream* out) { *out << c.what; }

INSTANTIATE_TEST_SUITE_P(Markers, BandRules, ::testing::ValuesIn(kBandCases), NameByWhat());

// Runs the pass over `count` markers of value 0.5 with the given intervals
// (as ordinals) and returns the interval lines of the report.
struct Span {
    int startOrdinal;
    int endOrdinal;
};

// Cuts the report at the All line that opens the summary, so the rows hold interval lines alone. A
// failed setup or pass returns a short message that equals no expected text.
std::string intervalLines(const std::vector<Span>& spans, int count) {
    IntervalTable table{};
    table.count = static_cast<int>(spans.size());
    // Table entries are filled from index 1 while the spans start at 0, so span k - 1 goes to
    // entry k, described by the letter a, b and so on.
    for (int k = 1; k <= table.count; ++k) {
        table.startOrdinal[k] = spans[static_cast<std::size_t>(k - 1)].startOrdinal;
        table.endOrdinal[k] = spans[static_cast<std::size_t>(k - 1)].endOrdinal;
        std::memset(table.description[k], ' ', DESCRIPTION_SLOT);
        table.description[k][0] = static_cast<char>('a' + k - 1);
    }
    std::string markers;
    for (int i = 1; i <= count; ++i) markers += std::to_string(i) + " 0.5\n";
    TempFile markersFile = tempFileWith(markers);
    TempFile report = scratchFile();
    if (!markersFile || !report) return "no temporary file";
    const RunSettings settings{6, kLow, kHigh};
    if (!processMarkers(markersFile.get(), table, settings, report.get(), "m.txt")) {
        return "failed";
    }
    const std::string text = contentsOf(report.get());
    const std::size_t summary = text.find("\tAll ");
    return summary == std::string::npos ? text : text.substr(0, summary);
}

struct PassCase {
    const char* what;
    std::vector<Span> spans;
    int markers;
    const char* lines;
};

// An interval runs from its start ordinal to just before its end, so {2, 8} counts markers 2 to 7,
// six points, and marker 8 can open the next one. Intervals are taken in table order and a start
// must be met exactly: when {2, 8} closes, start 5 is already past, so {5, 9} also blocks {10,
// 12}. Fewer than 6 points give -2 for each percentage.
const PassCase kPassCases[] = {
    {"adjacent intervals share the closing marker",
     {{2, 8}, {8, 15}},
     20,
     "1\ta         \t20\t80\t6\t0\t   0\t 100\t   0\n"
     "2\tb         \t80\t150\t7\t0\t   0\t 100\t   0\n"},
    {"separate intervals",
     {{1, 3}, {5, 12}},
     20,
     "1\ta         \t10\t30\t2\t0\t  -2\t  -2\t  -2\n"
     "2\tb         \t50\t120\t7\t0\t   0\t 100\t   0\n"},
    {"start ordinal 0 is never reached, nor anything after it", {{0, 5}, {6, 9}}, 20, ""},
    {"overlapping start is never reached",
     {{2, 8}, {5, 9}, {10, 12}},
     20,
     "1\ta         \t20\t80\t6\t0\t   0\t 100\t   0\n"},
    {"end not after start closes at the next marker",
     {{3, 3}, {4, 10}},
     20,
     "1\ta         \t30\t30\t0\t0\t  -2\t  -2\t  -2\n"
     "2\tb         \t40\t100\t6\t0\t   0\t 100\t   0\n"},
    {"end before start still open at the end",
     {{3, 2}},
     3,
     "1\ta         \t30\t20\t0\t0\t  -2\t  -2\t  -2\n"},
    {"open at the end of the markers",
     {{2, 50}},
     10,
     "1\ta         \t20\t500\t9\t0\t   0\t 100\t   0\n"},
    {"never reached", {{20, 30}}, 10, ""},
    {"closes at the last marker",
     {{2, 10}},
     10,
     "1\ta         \t20\t100\t8\t0\t   0\t 100\t   0\n"},
    {"no markers", {{1, 5}}, 0, ""},
};

class IntervalPass : public ::testing::TestWithParam<PassCase> {};

TEST_P(IntervalPass, WritesTheLinesOfClosedIntervals) {
    const PassCase& c = GetParam();
    EXPECT_EQ(intervalLines(c.spans, c.markers), c.lines) << c.what;
}

// Printed by name, not as the raw bytes of the row.
void PrintTo(const PassCase& c, std::ostream* out) { *out << c.what; }

INSTANTIATE_TEST_SUITE_P(Markers, IntervalPass, ::testing::ValuesIn(kPassCases), NameByWhat());

class MarkerPassReport : public ::testing::Test {
  protected:
    bool run(const std::string& markers) {
        TempFile markersFile = tempFileWith(markers);
        TempFile report = scratchFile();
        EXPECT_TRUE(markersFile && report);
        // Leaving here, before the capture starts, keeps a failed setup from leaving standard
        // output captured for later tests.
        if (!markersFile || !report) return false;
        ::testing::internal::CaptureStdout();
        const bool passed =
            processMarkers(markersFile.get(), table_, settings_, report.get(), "markers.txt");
        printed_ = ::testing::internal::GetCapturedStdout();
        report_ = contentsOf(report.get());
        return passed;
    }
    void SetUp() override {
        table_.count = 1;
        table_.startOrdinal[1] = 2;
        table_.endOrdinal[1] = 10;
        std::memset(table_.description[1], ' ', DESCRIPTION_SLOT);
        std::memcpy(table_.description[1], "task", 4);
    }
    IntervalTable table_{};
    const RunSettings settings_{6, kLow, kHigh};
    std::string printed_;
    std::string report_;
};

// Percentages are shares of the markers that fell in a band. The interval has 2 low, 2 middle and
// 2 high, so 33 each although it counts 8 markers; overall it is 3, 3 and 2 of 8. Unmarked is
// overall less intervals, 4 markers, under the minimum of 6 and so -2.
TEST_F(MarkerPassReport, RulesDifferInsideAndOverall) {
    // Ordinals 2 to 9 inside: -0.5 low and 1.5 high there, in no band overall.
    ASSERT_TRUE(
        run("1 0.1\n2 -0.5\n3 1.5\n4 0.5\n5 0.5\n6 0.9\n7 0.1\n8 -2\n9 -1\n"
            "10 0.5\n11 0.2\n12 0.8\n"));
    EXPECT_EQ(report_,
              "1\ttask      \t20\t100\t8\t1\t  33\t  33\t  33\n"
              "\tAll       \t0\t120\t12\t1\t  38\t  38\t  25\n"
              "\tIntervals \t0\t120\t8\t1\t  33\t  33\t  33\n"
              "\tUnmarked  \t0\t120\t4\t0\t  -2\t  -2\t  -2\n");
    EXPECT_EQ(printed_, "");
}

// Unmarked subtracts tallies made by two different rules, so a band can go below zero. Overall has
// low 11, middle 4, high 0, and the interval 4, 4 and 1, since 1.5 is high only inside. The
// difference 7, 0 and -1 sums to 6, which gives 117, 0 and -17 percent.
TEST_F(MarkerPassReport, NegativeUnmarkedCountsArePrinted) {
    table_.endOrdinal[1] = 11;
    ASSERT_TRUE(
        run("1 0.1\n2 1.5\n3 0.5\n4 0.5\n5 0.5\n6 0.5\n7 0.1\n8 0.1\n9 0.1\n10 0.1\n"
            "11 0.1\n12 0.1\n13 0.1\n14 0.1\n15 0.1\n16 0.1\n"));
    EXPECT_NE(report_.find("\tUnmarked  \t0\t160\t7\t0\t 117\t   0\t -17\n"), std::string::npos)
        << report_;
}

TEST_F(MarkerPassReport, BadRecordStopsThePassWithItsOrdinal) {
    EXPECT_FALSE(
        run("1 0.5\n2 0.5\n3 0.5\n4 0.5\n5 0.5\n6 0.5\n7 0.5\n8 0.5\n9 0.5\n10 0.5\n"
            "11 x\n12 0.5\n"));
    EXPECT_EQ(printed_, "Invalid record 11 in markers file markers.txt.\n");
    // The interval closed at ordinal 10 keeps its line; no summary follows.
    EXPECT_EQ(report_, "1\ttask      \t20\t100\t8\t0\t   0\t 100\t   0\n");
}

// The three records are ordinals 1 to 3, so the interval opens at the second and is still open at
// the end with two points.
TEST_F(MarkerPassReport, OrdinalsBeyondThirtyTwoBitsAreCountedLikeAnyOther) {
    // The ordinal in the file is never used; the position in the file is.
    ASSERT_TRUE(run("99999999999 0.5\n-99999999999 0.5\n" + std::string(30, '9') + " 0.5\n"));
    EXPECT_EQ(report_,
              "1\ttask      \t20\t100\t2\t0\t  -2\t  -2\t  -2\n"
              "\tAll       \t0\t30\t3\t0\t  -2\t  -2\t  -2\n"
              "\tIntervals \t0\t30\t2\t0\t  -2\t  -2\t  -2\n"
              "\tUnmarked  \t0\t30\t1\t0\t  -2\t  -2\t  -2\n");
}

// The explicit length of 18 carries the NUL byte into the string; without it the text would end
// after two good records and the pass would succeed.
TEST_F(MarkerPassReport, NulByteStopsThePassWithItsOrdinal) {
    EXPECT_FALSE(run(std::string("1 0.5\n2 0.5\n\0 0.5\n", 18)));
    EXPECT_EQ(printed_, "Invalid record 3 in markers file markers.txt.\n");
}

// Record 3 has an ordinal but no value. The interval opened at 2 gets no line, because an interval
// still open is written at the end of the markers and not when the pass breaks off.
TEST_F(MarkerPassReport, BadRecordInsideAnIntervalWritesNothing) {
    EXPECT_FALSE(run("1 0.5\n2 0.5\n3"));
    EXPECT_EQ(printed_, "Invalid record 3 in markers file markers.txt.\n");
    EXPECT_EQ(report_, "");
}

}  // namespace
