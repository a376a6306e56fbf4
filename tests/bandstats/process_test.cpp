// The analyser run as a user runs it: answers on standard input, in a folder
// of its own, comparing what it prints, its exit status and the report it
// leaves byte for byte. Expected texts pass through textMode, since console
// output and the report are written in text mode.
#include "process_runner.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "case_name.h"
#include "full_disk.h"
#include "program_guard.h"

namespace {

namespace fs = eegtest::fs;
using eegtest::textMode;

// Runs the built analyser as a separate process and compares everything it leaves behind. Each
// test writes its input files into a fresh folder, feeds the typed answers as one string and
// checks the console text, the exit status and the report. An input string holds five answers, for
// the two file names, the size and the two thresholds, and then the Enter that ends the final
// pause, so an all-default run is six newlines. Expected texts are put together from the prompts
// and header pieces defined first, which the later tables use while they are being initialised, so
// the definitions must keep this order.
const std::string kAskMarkers = "Markers file name [markers.txt]: ";
const std::string kAskIntervals = "Intervals file name [intervals.txt]: ";
const std::string kAskSize = "Minimal interval size in s.p. [12]: ";
const std::string kAskLow = "Low threshold [0.33]: ";
const std::string kAskHigh = "High threshold [0.67]: ";
// The prompts follow each other without line breaks because the answers come from redirected input
// and are not echoed.
const std::string kAllQuestions = kAskMarkers + kAskIntervals + kAskSize + kAskLow + kAskHigh;

const std::string kHeaderLine1 =
    "Int#\tDesc      \tStart\tEnd  \tLength\tInvalid\tLow \tMiddle\tHigh\tLthresh\tHthresh\tMint\n";

// Takes the settings as the text the report prints, so callers give thresholds already rounded to
// two decimals, such as 0.12 for an answer of 0.1234567.
std::string header(const std::string& low, const std::string& high, const std::string& size) {
    return kHeaderLine1 + "    \t          \t(sec)\t(sec)\t(pts) \t(pts)  \t(%)\t(%)  \t(%)\t[" +
           low + "]\t[" + high + "]\t[" + size + "]\n";
}

// With no markers there is nothing to take a share of, and each percentage is written as -2.
const std::string kEmptySummary =
    "\tAll       \t0\t0\t0\t0\t  -2\t  -2\t  -2\n"
    "\tIntervals \t0\t0\t0\t0\t  -2\t  -2\t  -2\n"
    "\tUnmarked  \t0\t0\t0\t0\t  -2\t  -2\t  -2\n";

class Bandstats : public ::testing::Test {
  protected:
    void SetUp() override { folder_ = eegtest::freshFolder(); }
    void write(const std::string& name, const std::string& bytes) {
        eegtest::writeFile(folder_ / name, bytes);
    }
    eegtest::RunResult run(const std::string& input) {
        return eegtest::runProgram(BANDSTATS_EXE, folder_, input);
    }
    std::string report() const { return eegtest::readFile(folder_ / "TAV_statistics.txt"); }
    bool hasReport() const { return fs::exists(folder_ / "TAV_statistics.txt"); }
    fs::path folder_;
};

// Both runs use the same folder, so the second must replace the report of the first: the expected
// text holds one copy of it.
TEST_F(Bandstats, AllDefaultsOnEmptyFiles) {
    // Five empty answers, or standard input already at its end: the same run.
    for (const char* input : {"\n\n\n\n\n\n", ""}) {
        write("markers.txt", "");
        write("intervals.txt", "");
        const eegtest::RunResult result = run(input);
        EXPECT_EQ(result.output, textMode(kAllQuestions + "Done.\n")) << '"' << input << '"';
        EXPECT_EQ(result.status, 0) << '"' << input << '"';
        EXPECT_EQ(report(), textMode(header("0.33", "0.67", "12") + kEmptySummary));
    }
}

// The interval from 20 to 80 covers ordinals 2 to 7, six markers with one invalid. That meets the
// minimum of 6, which counts invalid markers too, and the other five are 2 low, 2 middle and 1
// high, hence 40, 40 and 20. Overall 3, 2 and 3 of 8 give 38, 25 and 38. The three markers left
// over are too few and give -2. The description is cut to ten characters.
TEST_F(Bandstats, WorkedExample) {
    write("markers.txt", "1 0.1\n2 0.5\n3 0.9\n4 -2\n5 0.2\n6 0.3\n7 0.4\n8 0.7\n9 0.8\n");
    write("intervals.txt", "20 80 1 2 3 4 first interval name\n");
    const eegtest::RunResult result = run("\n\n6\n\n\n\n");
    EXPECT_EQ(result.output, textMode(kAllQuestions + "Done.\n"));
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(report(), textMode(header("0.33", "0.67", "6") +
                                 "1\tfirst inte\t20\t80\t6\t1\t  40\t  40\t  20\n"
                                 "\tAll       \t0\t90\t9\t1\t  38\t  25\t  38\n"
                                 "\tIntervals \t0\t90\t6\t1\t  40\t  40\t  20\n"
                                 "\tUnmarked  \t0\t90\t3\t0\t  -2\t  -2\t  -2\n"));
}

// File names with spaces show that a whole line is the answer. Marker 9 closes the first interval
// and is the first of the second, where its -2 counts as invalid.
TEST_F(Bandstats, TypedNamesAndSettings) {
    write("session 4 markers.txt",
          "1 0.5\n2 0.5\n3 0.1\n4 0.1\n5 0.9\n6 0.9\n7 0.5\n8 0.5\n9 -2\n10 0.5\n11 0.5\n12 0.5\n");
    write("spans.txt", "10 90 0 0 0 0 eyes closed\n90 120 0 0 0 0 short\n");
    const eegtest::RunResult result = run("session 4 markers.txt\nspans.txt\n6\n0.2\n0.8\n\n");
    EXPECT_EQ(result.output, textMode(kAllQuestions + "Done.\n"));
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(report(), textMode(header("0.20", "0.80", "6") +
                                 "1\teyes close\t10\t90\t8\t0\t  25\t  50\t  25\n"
                                 "2\tshort     \t90\t120\t3\t1\t  -2\t  -2\t  -2\n"
                                 "\tAll       \t0\t120\t12\t1\t  18\t  64\t  18\n"
                                 "\tIntervals \t0\t120\t11\t1\t  20\t  60\t  20\n"
                                 "\tUnmarked  \t0\t120\t1\t0\t  -2\t  -2\t  -2\n"));
}

struct AcceptedCase {
    const char* what;
    const char* input;
    const char* low;
    const char* high;
    const char* size;
};

// Numbers are read from the leading part of the answer, so 12abc is 12 and abc is 0. Two
// thresholds of 0 are accepted because high may equal low. The default high is accepted even below
// a typed low of 0.9, whereas a typed high below low is refused. Nine characters is the longest
// answer that fits.
const AcceptedCase kAcceptedCases[] = {
    {"size 6 is the least", "\n\n6\n\n\n\n", "0.33", "0.67", "6"},
    {"size reads its leading digits", "\n\n12abc\n\n\n\n", "0.33", "0.67", "12"},
    {"size of nine characters", "\n\n000000012\n\n\n\n", "0.33", "0.67", "12"},
    {"non-numeric thresholds are 0", "\n\n\nabc\nabc\n\n", "0.00", "0.00", "12"},
    {"default high below a typed low", "\n\n\n0.9\n\n\n", "0.90", "0.67", "12"},
    {"high equal to low", "\n\n\n0.5\n0.5\n\n", "0.50", "0.50", "12"},
    {"thresholds at the bounds", "\n\n\n0\n1\n\n", "0.00", "1.00", "12"},
    {"threshold of nine characters", "\n\n\n0.1234567\n0.9876543\n\n", "0.12", "0.99", "12"},
    {"leading white space", "\n\n  20\n 0.25\n\t0.75\n\n", "0.25", "0.75", "20"},
    {"largest size the answer holds", "\n\n999999999\n\n\n\n", "0.33", "0.67", "999999999"},
    {"garbage after the numbers", "\n\n7\x01\xff\n0.1\x7f\n0.2\x80\xfe\n\n", "0.10", "0.20", "7"},
};

// Deriving from the fixture as well as the parameter interface gives every row its own fresh
// folder and the same file helpers.
class AcceptedAnswers : public Bandstats, public ::testing::WithParamInterface<AcceptedCase> {};

TEST_P(AcceptedAnswers, RunToTheEnd) {
    const AcceptedCase& c = GetParam();
    write("markers.txt", "");
    write("intervals.txt", "");
    const eegtest::RunResult result = run(c.input);
    EXPECT_EQ(result.output, textMode(kAllQuestions + "Done.\n")) << c.what;
    EXPECT_EQ(result.status, 0) << c.what;
    EXPECT_EQ(report(), textMode(header(c.low, c.high, c.size) + kEmptySummary)) << c.what;
}

// Printed by name, not as the raw bytes of the row.
void PrintTo(const AcceptedCase& c, std::ostream* out) { *out << c.what; }

INSTANTIATE_TEST_SUITE_P(Dialogue, AcceptedAnswers, ::testing::ValuesIn(kAcceptedCases),
                         NameByWhat());

// The input and output are strings rather than pointers because some rows hold NUL bytes, which
// would cut a plain C string short.
struct FailureCase {
    const char* what;
    const char* markers;    // nullptr: no such file
    const char* intervals;  // nullptr: no such file
    std::string input;
    std::string output;
};

// One character more than the 99 that a file name may have.
const std::string kLongName(100, 'n');
// One record more than the table of 99 takes. The string must outlive the failure table, which
// keeps a pointer into it.
const std::string kRecords100 = [] {
    std::string text;
    for (int k = 1; k <= 100; ++k) text += std::to_string(k * 10) + " 0 0 0 0 0 r\n";
    return text;
}();

const std::string kHugeAnswer(10000, '7');
// Holds neither a newline nor a NUL byte, so it is one complete answer and the error message must
// repeat it byte for byte.
const std::string kGarbage = "\x01\x02\x7f\xff\xfe\x1b[2J";
// The length of 12 counts the NUL byte after mark. The program takes the name only up to that
// byte, so its message names the file mark.
const std::string kNulInName = std::string("mark\0ers.txt", 12);

// Each output ends at the question whose answer was refused, since an answer is checked before the
// next question is asked. Both files are opened as soon as they are named, but interval records
// are read after all five questions, so a bad record comes after the full set of prompts. In the
// row with a size cut at a NUL byte the program sees 1, not 12, and refuses it as below 6; its
// literal is split because a digit right after \0 would become part of the escape.
const FailureCase kFailureCases[] = {
    {"markers file missing", nullptr, "", "\n\n\n\n\n\n",
     kAskMarkers + "Unable to open markers file markers.txt for reading.\n"},
    {"typed markers file missing", nullptr, "", "day 2 markers.txt\n\n\n\n\n\n",
     kAskMarkers + "Unable to open markers file day 2 markers.txt for reading.\n"},
    {"intervals file missing", "", nullptr, "\n\n\n\n\n\n",
     kAskMarkers + kAskIntervals + "Unable to open intervals file intervals.txt for reading.\n"},
    {"size 5", "", "", "\n\n5\n\n\n\n",
     kAskMarkers + kAskIntervals + kAskSize + "Interval size must be at least 6.\n"},
    {"size not a number", "", "", "\n\nabc\n\n\n\n",
     kAskMarkers + kAskIntervals + kAskSize + "Interval size must be at least 6.\n"},
    {"size negative", "", "", "\n\n-12\n\n\n\n",
     kAskMarkers + kAskIntervals + kAskSize + "Interval size must be at least 6.\n"},
    {"low above 1", "", "", "\n\n\n1.5\n\n\n",
     kAskMarkers + kAskIntervals + kAskSize + kAskLow + "Invalid low threshold.\n"},
    {"low below 0", "", "", "\n\n\n-0.1\n\n\n",
     kAskMarkers + kAskIntervals + kAskSize + kAskLow + "Invalid low threshold.\n"},
    {"high below low", "", "", "\n\n\n0.5\n0.4\n\n", kAllQuestions + "Invalid high threshold.\n"},
    {"high above 1", "", "", "\n\n\n\n1.01\n\n", kAllQuestions + "Invalid high threshold.\n"},
    {"high below 0", "", "", "\n\n\n0\n-1\n\n", kAllQuestions + "Invalid high threshold.\n"},
    {"high non-numeric under a typed low", "", "", "\n\n\n0.5\nabc\n\n",
     kAllQuestions + "Invalid high threshold.\n"},
    {"high not a number", "", "", "\n\n\n\nnan\n\n", kAllQuestions + "Invalid high threshold.\n"},
    {"markers name too long", "", "", kLongName + "\n\n\n\n\n\n",
     kAskMarkers + "Markers file name is longer than 99 characters.\n"},
    {"intervals name too long", "", "", "\n" + kLongName + "\n\n\n\n\n",
     kAskMarkers + kAskIntervals + "Intervals file name is longer than 99 characters.\n"},
    {"size answer too long", "", "", "\n\n0000000012\n\n\n\n",
     kAskMarkers + kAskIntervals + kAskSize +
         "Interval size answer is longer than 9 characters.\n"},
    {"low answer too long", "", "", "\n\n\n0.12345678\n\n\n",
     kAskMarkers + kAskIntervals + kAskSize + kAskLow +
         "Low threshold answer is longer than 9 characters.\n"},
    {"high answer too long", "", "", "\n\n\n\n0.98765432\n\n",
     kAllQuestions + "High threshold answer is longer than 9 characters.\n"},
    {"markers name of ten thousand characters", "", "", kHugeAnswer + "\n\n\n\n\n\n",
     kAskMarkers + "Markers file name is longer than 99 characters.\n"},
    {"intervals name of ten thousand characters", "", "", "\n" + kHugeAnswer + "\n\n\n\n\n",
     kAskMarkers + kAskIntervals + "Intervals file name is longer than 99 characters.\n"},
    {"size of ten thousand digits", "", "", "\n\n" + kHugeAnswer + "\n\n\n\n",
     kAskMarkers + kAskIntervals + kAskSize +
         "Interval size answer is longer than 9 characters.\n"},
    {"size beyond 32 bits", "", "", "\n\n99999999999\n\n\n\n",
     kAskMarkers + kAskIntervals + kAskSize +
         "Interval size answer is longer than 9 characters.\n"},
    {"low threshold of ten thousand digits", "", "", "\n\n\n" + kHugeAnswer + "\n\n\n",
     kAskMarkers + kAskIntervals + kAskSize + kAskLow +
         "Low threshold answer is longer than 9 characters.\n"},
    {"low threshold beyond single precision", "", "", "\n\n\n1e39\n\n\n",
     kAskMarkers + kAskIntervals + kAskSize + kAskLow + "Invalid low threshold.\n"},
    {"high threshold beyond double precision", "", "", "\n\n\n\n1e999\n\n",
     kAllQuestions + "Invalid high threshold.\n"},
    {"garbage markers name", "", "", kGarbage + "\n\n\n\n\n\n",
     kAskMarkers + "Unable to open markers file " + kGarbage + " for reading.\n"},
    {"markers name cut at a NUL byte", "", "", kNulInName + "\n\n\n\n\n\n",
     kAskMarkers + "Unable to open markers file mark for reading.\n"},
    {"size cut at a NUL byte", "", "",
     std::string("\n\n1\0"
                 "2\n\n\n\n",
                 9),
     kAskMarkers + kAskIntervals + kAskSize + "Interval size must be at least 6.\n"},
    {"interval start beyond 32 bits", "", "99999999999 80 1 2 3 4 a\n", "\n\n\n\n\n\n",
     kAllQuestions + "Invalid record 1 in intervals file intervals.txt.\n"},
    {"interval record without a name", "", "20 80 1 2 3 4", "\n\n\n\n\n\n",
     kAllQuestions + "Invalid interval name\n"},
    {"interval record that does not scan", "", "20 80 1 2 3 4 a\n90 x 1 2 3 4 b\n", "\n\n\n\n\n\n",
     kAllQuestions + "Invalid record 2 in intervals file intervals.txt.\n"},
    {"too many interval records", "", kRecords100.c_str(), "\n\n\n\n\n\n",
     kAllQuestions + "Too many records in intervals file intervals.txt (at most 99).\n"},
};

class FailingRuns : public Bandstats, public ::testing::WithParamInterface<FailureCase> {};

// None of these failures may leave a report, so the report must not be created until the answers
// and the interval records have all been accepted.
TEST_P(FailingRuns, PrintOneMessageAndEndWithMinusOne) {
    const FailureCase& c = GetParam();
    if (c.markers != nullptr) write("markers.txt", c.markers);
    if (c.intervals != nullptr) write("intervals.txt", c.intervals);
    const eegtest::RunResult result = run(c.input);
    EXPECT_EQ(result.output, textMode(c.output)) << c.what;
    EXPECT_EQ(result.status, -1) << c.what;
    EXPECT_FALSE(hasReport()) << c.what;
}

// Printed by name, not as the raw bytes of the row.
void PrintTo(const FailureCase& c, std::ostream* out) { *out << c.what; }

INSTANTIATE_TEST_SUITE_P(Dialogue, FailingRuns, ::testing::ValuesIn(kFailureCases), NameByWhat());

// A NaN is neither below 0 nor above 1, so a range check made of just those two comparisons would
// let it through.
TEST_F(Bandstats, LowThresholdThatIsNotANumberIsRefused) {
    // The answer is read by strtod, which takes "nan" on every runtime we
    // build for, also where the old Windows runtime's atof would give 0.
    write("markers.txt", "");
    write("intervals.txt", "");
    const eegtest::RunResult result = run("\n\n\nnan\n\n\n");
    EXPECT_EQ(result.output, textMode(kAskMarkers + kAskIntervals + kAskSize + kAskLow +
                                      "Invalid low threshold.\n"));
    EXPECT_EQ(result.status, -1);
    EXPECT_FALSE(hasReport());
}

// A folder that already has the report's name makes opening it for writing fail whatever rights
// the user has.
TEST_F(Bandstats, ReportThatDoesNotOpen) {
    write("markers.txt", "1 0.5\n");
    write("intervals.txt", "");
    fs::create_directory(folder_ / "TAV_statistics.txt");
    const eegtest::RunResult result = run("\n\n\n\n\n\n");
    EXPECT_EQ(result.output,
              textMode(kAllQuestions + "Unable to open TAV_statistics.txt for writing.\n"));
    EXPECT_EQ(result.status, -1);
}

// Both cases expect the same message about closing, so a write that fails during the pass must
// still be known at the close. The long case has 99 intervals, the most allowed, each of ten
// markers, and its last one ends at ordinal 1990, within the 2000 markers. That makes about 4400
// bytes of interval lines.
TEST_F(Bandstats, ReportOnAFullDiskIsNeverDone) {
    EEG_SKIP_WITHOUT_FULL_DISK();
    // A short report fails only at its close; a long one fails on a write
    // in the middle of the pass already.
    std::string manyMarkers;
    for (int k = 1; k <= 2000; ++k) manyMarkers += std::to_string(k) + " 0.5\n";
    std::string manyIntervals;
    for (int k = 1; k <= 99; ++k) {
        manyIntervals += std::to_string(k * 200) + " " + std::to_string(k * 200 + 100) +
                         " 0 0 0 0 interval number " + std::to_string(k) + "\n";
    }
    const struct {
        const char* what;
        std::string markers;
        std::string intervals;
    } cases[] = {{"short report", "1 0.5\n", ""}, {"long report", manyMarkers, manyIntervals}};
    for (const auto& c : cases) {
        write("markers.txt", c.markers);
        write("intervals.txt", c.intervals);
        ASSERT_TRUE(eegtest::placeOnFullDisk(folder_ / "TAV_statistics.txt"));
        const eegtest::RunResult result = run("\n\n\n\n\n\n");
        EXPECT_EQ(result.output,
                  textMode(kAllQuestions + "Unable to close TAV_statistics.txt after writing.\n"))
            << c.what;
        EXPECT_EQ(result.status, -1) << c.what;
    }
}

// The second record has no description, so in the CRLF file nothing but a carriage return stands
// there, and it must not reach the report. The last record ends without a newline and is still
// read. Every third marker is 0.8, so the first interval, ordinals 1 to 7, has 2 high of 7, or 29
// percent. Overall 13 of 40 is 32.5 and is expected as 32, while 27 of 40 is 67.5 and expected as
// 68.
TEST_F(Bandstats, CrLfIntervalsFileGivesTheReportOfTheLfFile) {
    std::string markers;
    for (int k = 1; k <= 40; ++k) markers += std::to_string(k) + (k % 3 ? " 0.2\n" : " 0.8\n");
    const std::string lfIntervals = "10 80 0 0 0 0 abc\n80 150 0 0 0 0\n150 300 0 0 0 0 " +
                                    std::string(97, 'n') + "\n300 390 0 0 0 0 eyes open";
    std::string crlfIntervals;
    for (char c : lfIntervals) crlfIntervals += c == '\n' ? std::string("\r\n") : std::string(1, c);
    write("markers.txt", markers);
    std::string reports[2];
    for (int k = 0; k < 2; ++k) {
        write("intervals.txt", k == 0 ? lfIntervals : crlfIntervals);
        const eegtest::RunResult result = run("\n\n6\n\n\n\n");
        ASSERT_EQ(result.status, 0) << result.output;
        reports[k] = report();
    }
    EXPECT_EQ(reports[1], reports[0]);
    // Equal reports could be wrong in the same way, so the text itself is compared too.
    EXPECT_EQ(reports[0], textMode(header("0.33", "0.67", "6") +
                                   "1\tabc       \t10\t80\t7\t0\t  71\t   0\t  29\n"
                                   "2\t          \t80\t150\t7\t0\t  71\t   0\t  29\n"
                                   "3\tnnnnnnnnnn\t150\t300\t15\t0\t  67\t   0\t  33\n"
                                   "4\teyes open \t300\t390\t9\t0\t  67\t   0\t  33\n"
                                   "\tAll       \t0\t400\t40\t0\t  68\t   0\t  32\n"
                                   "\tIntervals \t0\t400\t38\t0\t  68\t   0\t  32\n"
                                   "\tUnmarked  \t0\t400\t2\t0\t  -2\t  -2\t  -2\n"));
}

// The interval closes at marker 3, before the bad fourth record, so its line stays in the report
// but no summary follows. This differs from the failures in the table above, which happen before
// there is a report.
TEST_F(Bandstats, MarkerRecordThatDoesNotScanKeepsWhatWasWritten) {
    write("markers.txt", "1 0.5\n2 0.5\n3 0.5\nfour 0.5\n5 0.5\n");
    write("intervals.txt", "10 30 0 0 0 0 rest\n");
    const eegtest::RunResult result = run("\n\n\n\n\n\n");
    EXPECT_EQ(result.output,
              textMode(kAllQuestions + "Invalid record 4 in markers file markers.txt.\n"));
    EXPECT_EQ(result.status, -1);
    EXPECT_EQ(report(), textMode(header("0.33", "0.67", "12") +
                                 "1\trest      \t10\t30\t2\t0\t  -2\t  -2\t  -2\n"));
}

TEST_F(Bandstats, NameOfNinetyNineCharactersIsAccepted) {
    // 95 letters and the four of .txt make exactly 99, the longest name allowed.
    const std::string name = std::string(95, 'm') + ".txt";
    write(name, "");
    write("intervals.txt", "");
    const eegtest::RunResult result = run(name + "\n\n\n\n\n\n");
    EXPECT_EQ(result.output, textMode(kAllQuestions + "Done.\n"));
    EXPECT_EQ(result.status, 0);
}

// With no markers the interval is never reached and gets no line, only the empty summary. In the
// last case the third number of the second interval record is beyond 32 bits and is accepted,
// although a start that large is refused as an invalid record.
TEST_F(Bandstats, OddButReadableFiles) {
    // A markers file of white space only is an empty recording; ordinals
    // beyond 32 bits are not used and so not refused; a description of a
    // thousand characters is cut and the next record read as usual.
    const struct {
        const char* what;
        std::string markers;
        std::string intervals;
        std::string lines;
    } cases[] = {
        {"markers of white space only", " \n\n\t \r\n   \n", "10 50 0 0 0 0 rest\n", kEmptySummary},
        {"ordinals beyond 32 bits",
         "99999999999 0.5\n-99999999999 0.2\n" + std::string(50, '9') + " 0.9\n", "",
         "\tAll       \t0\t30\t3\t0\t  -2\t  -2\t  -2\n"
         "\tIntervals \t0\t30\t0\t0\t  -2\t  -2\t  -2\n"
         "\tUnmarked  \t0\t30\t3\t0\t  -2\t  -2\t  -2\n"},
        {"description of a thousand characters", "1 0.5\n2 0.5\n3 0.5\n4 0.5\n",
         "10 20 0 0 0 0 " + std::string(1000, 'x') + "\n20 30 99999999999 0 0 0 second\n",
         "1\txxxxxxxxxx\t10\t20\t1\t0\t  -2\t  -2\t  -2\n"
         "2\tsecond    \t20\t30\t1\t0\t  -2\t  -2\t  -2\n"
         "\tAll       \t0\t40\t4\t0\t  -2\t  -2\t  -2\n"
         "\tIntervals \t0\t40\t2\t0\t  -2\t  -2\t  -2\n"
         "\tUnmarked  \t0\t40\t2\t0\t  -2\t  -2\t  -2\n"},
    };
    for (const auto& c : cases) {
        write("markers.txt", c.markers);
        write("intervals.txt", c.intervals);
        const eegtest::RunResult result = run("\n\n\n\n\n\n");
        EXPECT_EQ(result.output, textMode(kAllQuestions + "Done.\n")) << c.what;
        EXPECT_EQ(result.status, 0) << c.what;
        EXPECT_EQ(report(), textMode(header("0.33", "0.67", "12") + c.lines)) << c.what;
    }
}

TEST_F(Bandstats, GarbageMarkersFileIsRefusedByRecord) {
    const char garbage[] = "1 0.5\n\x01\xff\xfe\x00\x1b garbage\n";
    // Taking the size from the array keeps the NUL byte inside the garbage; the 1 taken off is the
    // terminator the compiler adds.
    write("markers.txt", std::string(garbage, sizeof garbage - 1));
    write("intervals.txt", "");
    const eegtest::RunResult result = run("\n\n\n\n\n\n");
    EXPECT_EQ(result.output,
              textMode(kAllQuestions + "Invalid record 2 in markers file markers.txt.\n"));
    EXPECT_EQ(result.status, -1);
}

TEST_F(Bandstats, LongPauseLineIsReadWhole) {
    write("markers.txt", "");
    write("intervals.txt", "");
    // Plain, and ten thousand bytes of garbage with NUL bytes in it.
    std::string garbage;
    // The value 10 is replaced by 0 because a newline would end the pause line early; the garbage
    // thus stays one line of ten thousand bytes.
    for (int k = 0; k < 10000; ++k) garbage += static_cast<char>(k % 256 == 10 ? 0 : k % 256);
    for (const std::string& pause : {std::string(300, 'p'), garbage}) {
        const eegtest::RunResult result = run("\n\n\n\n\n" + pause + "\n");
        EXPECT_EQ(result.output, textMode(kAllQuestions + "Done.\n"));
        EXPECT_EQ(result.status, 0);
    }
}

// The final pause, watched with an input that stays open. Standard output
// is a file here, so the last line shows only at the end; what the analyser
// wrote to its report before the pause shows that it has got there.
TEST_F(Bandstats, WaitsForEnterAfterItsLastLine) {
    const struct {
        const char* what;
        const char* markers;
        const char* reportHolds;  // once the report holds this, the pause is next
        const char* lastLine;
        int status;
    } cases[] = {
        {"done", "1 0.5\n2 0.5\n", "Unmarked", "Done.\n", 0},
        {"failed", "1 0.5\n2 x\n", "", "Invalid record 2 in markers file markers.txt.\n", -1},
    };
    for (const auto& c : cases) {
        // A report left by the previous case would satisfy the wait below before the new run had
        // written anything.
        fs::remove(folder_ / "TAV_statistics.txt");
        write("markers.txt", c.markers);
        write("intervals.txt", "");
        eegtest::HeldInput input = eegtest::holdInput(folder_);
        eegtest::StartedProgram analyser = eegtest::startProgram(BANDSTATS_EXE, folder_, input.path, {});
        const eegtest::ProgramGuard guard(analyser);
        // Five answers only: the Enter for the pause is held back until the program has been seen
        // waiting.
        eegtest::typeInput(input, "\n\n\n\n\n");
        // In the failed case the text to find is empty, so this waits just until the report
        // exists, and the sleep below gives the program time to reach its pause. A failure here
        // does not end the test, so the Enter is still typed and the input still released.
        EXPECT_TRUE(eegtest::waitFor(
            [&] { return hasReport() && report().find(c.reportHolds) != std::string::npos; },
            std::chrono::seconds(20)))
            << c.what;
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        EXPECT_TRUE(eegtest::isRunning(analyser)) << c.what << ": ended without waiting for Enter";
        // The input is released only after the program has ended. Closing it earlier would end the
        // pause by end of input, and the test would no longer show that Enter does it.
        eegtest::typeInput(input, "\n");
        const eegtest::RunResult result = eegtest::waitForProgram(analyser, std::chrono::seconds(20));
        eegtest::releaseInput(input);
        EXPECT_EQ(result.status, c.status) << c.what;
        EXPECT_EQ(result.output, textMode(kAllQuestions + c.lastLine)) << c.what;
    }
}

}  // namespace
