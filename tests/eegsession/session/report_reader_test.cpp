// The report reader against reports as the analyser writes them (LF and
// CR LF, with and without summary lines, the invalid mark, nan shares, a tab
// in a description) and against files that are not its report, each refused
// with the line at fault.
#include "session/report_reader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>

#include "../../bandstats/case_name.h"

namespace {

const std::string kHead =
    "Int#\tDesc      \tStart\tEnd  \tLength\tInvalid\tLow \tMiddle\tHigh\tLthresh\tHthresh\tMint\n"
    "    \t          \t(sec)\t(sec)\t(pts) \t(pts)  \t(%)\t(%)  \t(%)\t[0.25]\t[0.70]\t[6]\n";
// Summary lines start with a tab because their number field is empty, and they come in the fixed
// order All, Intervals, Unmarked. The counts agree: 255 + 105 = 360 markers and 19 + 6 = 25
// invalid ones.
const std::string kSummary =
    "\tAll       \t0\t3600\t360\t25\t  23\t  59\t  18\n"
    "\tIntervals \t0\t3600\t255\t19\t  25\t  54\t  22\n"
    "\tUnmarked  \t0\t3600\t105\t6\t  19\t  71\t  10\n";

// Puts a carriage return before each line feed and copies every other character as it is, so one
// text serves for both line ends.
std::string crlf(const std::string& text) {
    std::string out;
    for (const char c : text) out += c == '\n' ? std::string("\r\n") : std::string(1, c);
    return out;
}

// The check is an EXPECT because ASSERT macros cannot be used in a function that returns a value.
// After a failed parse the test goes on with whatever the report holds, and the failure message
// shows the line and the reason.
SessionReport parsed(const std::string& bytes) {
    SessionReport report{};
    ReportFailure failure{};
    EXPECT_TRUE(parseReport(bytes, &report, &failure)) << failure.line << ": " << failure.what;
    return report;
}

// A header with no rows after it is a valid report. The thresholds are kept as text as well as
// numbers, since the number 0.7 alone would not give back "0.70".
TEST(ReportReader, ReadsTheHeaderSettings) {
    const SessionReport report = parsed(kHead);
    EXPECT_EQ(report.lowThresholdText, "0.25");
    EXPECT_EQ(report.highThresholdText, "0.70");
    EXPECT_DOUBLE_EQ(report.lowThreshold, 0.25);
    EXPECT_DOUBLE_EQ(report.highThreshold, 0.70);
    EXPECT_EQ(report.minIntervalSize, 6);
    EXPECT_TRUE(report.rows.empty());
}

TEST(ReportReader, ReadsIntervalLinesAndSummaryLinesInEitherLineEnd) {
    const std::string text = kHead + "1\teyes close\t30\t600\t57\t5\t  52\t  48\t   0\n" + kSummary;
    for (const std::string& bytes : {text, crlf(text)}) {
        const SessionReport report = parsed(bytes);
        // One interval line and three summary lines make four rows; the summary rows follow the
        // intervals in the same vector.
        ASSERT_EQ(report.rows.size(), 4u);
        const ReportRow& first = report.rows[0];
        EXPECT_FALSE(first.summary);
        EXPECT_EQ(first.number, 1);
        EXPECT_EQ(first.description, "eyes close");
        EXPECT_EQ(first.startSeconds, 30);
        EXPECT_EQ(first.endSeconds, 600);
        EXPECT_EQ(first.length, 57);
        EXPECT_EQ(first.invalid, 5);
        // The padding of the field is dropped from the text: "  52" is kept as "52".
        EXPECT_EQ(first.shareText[0], "52");
        EXPECT_EQ(first.share[2], 0.0);
        EXPECT_FALSE(first.tooShortOrHalfInvalid);
        EXPECT_EQ(report.rows[1].description, "All");
        EXPECT_EQ(report.rows[3].description, "Unmarked");
        EXPECT_TRUE(report.rows[3].summary);
        EXPECT_EQ(report.rows[3].shareText[1], "71");
    }
}

// The shares are the expected texts without padding, and invalidMark is the expected value of
// tooShortOrHalfInvalid.
struct RowCase {
    const char* what;
    const char* line;
    const char* description;
    bool invalidMark;
    const char* shares[3];
};

void PrintTo(const RowCase& c, std::ostream* out) { *out << c.what; }

// The mark needs -2 in all three shares; a single -2 is an ordinary value. An ordinary line has
// nine tab-separated fields, and the one with a tab in its description has ten, so the description
// must be whatever lies between the number and the last seven fields. Only the padding spaces at
// its end are dropped: a carriage return stays, and a description of nothing but spaces becomes
// empty.
const RowCase kRowCases[] = {
    {"the invalid mark", "2\tshort     \t0\t50\t5\t0\t  -2\t  -2\t  -2\n", "short", true,
     {"-2", "-2", "-2"}},
    {"one share of minus two is a share", "3\tx         \t0\t600\t60\t0\t  -2\t  51\t  51\n", "x",
     false, {"-2", "51", "51"}},
    {"not a number as glibc prints it", "4\tnone      \t0\t600\t60\t0\t nan\t-nan\t nan\n", "none",
     false, {"nan", "-nan", "nan"}},
    {"infinite shares", "5\tinf       \t0\t600\t60\t0\t inf\t-inf\t   0\n", "inf", false,
     {"inf", "-inf", "0"}},
    {"not a number as the Windows runtime prints it",
     "6\tucrt      \t0\t600\t60\t0\t-nan(ind)\t-nan(ind)\t-nan(ind)\n", "ucrt", false,
     {"-nan(ind)", "-nan(ind)", "-nan(ind)"}},
    {"a tab inside the description", "7\ta\tb       \t10\t20\t12\t0\t 100\t   0\t   0\n",
     "a\tb", false, {"100", "0", "0"}},
    {"a carriage return inside a short description",
     "8\trest\r     \t10\t20\t12\t0\t 100\t   0\t   0\n", "rest\r", false, {"100", "0", "0"}},
    {"a description of spaces", "9\t          \t10\t20\t12\t0\t 100\t   0\t   0\n", "", false,
     {"100", "0", "0"}},
};

class ReportRowTest : public ::testing::TestWithParam<RowCase> {};

TEST_P(ReportRowTest, ReadsTheLine) {
    const RowCase& c = GetParam();
    const SessionReport report = parsed(kHead + c.line);
    ASSERT_EQ(report.rows.size(), 1u);
    const ReportRow& row = report.rows[0];
    EXPECT_EQ(row.description, c.description);
    EXPECT_EQ(row.tooShortOrHalfInvalid, c.invalidMark);
    for (int band = 0; band < 3; ++band) {
        EXPECT_EQ(row.shareText[band], c.shares[band]);
        const std::string& text = row.shareText[band];
        // A nan is not equal even to itself, so it is tested with isnan. The search for "nan" also
        // finds "-nan" and "-nan(ind)". Finite shares are compared with the number their text
        // stands for, "51" giving 51.0.
        if (text.find("nan") != std::string::npos) {
            EXPECT_TRUE(std::isnan(row.share[band]));
        } else if (text.find("inf") == std::string::npos) {
            EXPECT_EQ(row.share[band], std::stod(text));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Lines, ReportRowTest, ::testing::ValuesIn(kRowCases), NameByWhat());

// The line counts from 1, and the message is a part that may stand anywhere in the reported text.
struct BadCase {
    const char* what;
    std::string bytes;
    long long line;
    const char* message;
};

void PrintTo(const BadCase& c, std::ostream* out) { *out << c.what; }

// A well-formed interval line. Where a bad case uses it, the error comes from its place in the
// file or from a neighbour, not from its own fields.
const std::string kLine = "1\teyes close\t30\t600\t57\t5\t  52\t  48\t   0\n";

const BadCase kBadCases[] = {
    {"an empty file", "", 1, "not the analyser's report"},
    {"the markers file", "1 0.4303\n2 0.4842\n", 1, "not the analyser's report"},
    {"no second header line", kHead.substr(0, kHead.find('\n') + 1), 2, "second header line"},
    {"thresholds without brackets",
     "Int#\tDesc      \tStart\tEnd  \tLength\tInvalid\tLow \tMiddle\tHigh\tLthresh\tHthresh\tMint\n"
     "    \t          \t(sec)\t(sec)\t(pts) \t(pts)  \t(%)\t(%)  \t(%)\t0.33\t[0.67]\t[12]\n",
     2, "second header line"},
    {"a threshold that is no number",
     "Int#\tDesc      \tStart\tEnd  \tLength\tInvalid\tLow \tMiddle\tHigh\tLthresh\tHthresh\tMint\n"
     "    \t          \t(sec)\t(sec)\t(pts) \t(pts)  \t(%)\t(%)  \t(%)\t[x.33]\t[0.67]\t[12]\n",
     2, "second header line"},
    {"a line with a field too few", kHead + "1\teyes\t30\t600\t57\t5\t  52\t  48\n", 3,
     "not a report line"},
    {"a start that is no number", kHead + "1\teyes\t3o\t600\t57\t5\t  52\t  48\t 0\n", 3,
     "not a report line"},
    {"a share that is no number", kHead + "1\teyes\t30\t600\t57\t5\t  5x\t  48\t 0\n", 3,
     "not a report line"},
    {"an interval number of zero", kHead + "0\teyes\t30\t600\t57\t5\t  52\t  48\t 0\n", 3,
     "not a report line"},
    {"an empty line", kHead + "\n" + kLine, 3, "not a report line"},
    {"summary lines out of order", kHead + kSummary.substr(kSummary.find('\n') + 1), 3,
     "expected the summary line \"All\""},
    {"an interval line among the summary lines",
     kHead + kSummary.substr(0, kSummary.find('\n') + 1) + kLine, 4,
     "an interval line among the summary lines"},
    {"a line after the summary", kHead + kSummary + kLine, 6, "a line after the summary lines"},
    {"summary lines cut short", kHead + kLine + kSummary.substr(0, kSummary.find('\n') + 1), 4,
     "the summary lines end before \"Unmarked\""},
};

class BadReportTest : public ::testing::TestWithParam<BadCase> {};

TEST_P(BadReportTest, IsRefusedWithItsLine) {
    const BadCase& c = GetParam();
    SessionReport report{};
    ReportFailure failure{};
    // Failure is looked at only once the parse has refused the bytes, so an accepted file ends the
    // test here.
    ASSERT_FALSE(parseReport(c.bytes, &report, &failure));
    EXPECT_EQ(failure.line, c.line);
    EXPECT_NE(failure.what.find(c.message), std::string::npos) << failure.what;
}

INSTANTIATE_TEST_SUITE_P(Files, BadReportTest, ::testing::ValuesIn(kBadCases), NameByWhat());

}  // namespace
