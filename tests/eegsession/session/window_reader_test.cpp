// The window reader: counts from lines, lines straddling its reads, and the
// line of every error.
#include "session/window_reader.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "../../bandstats/case_name.h"
#include "frame/messages.h"
#include "process_runner.h"
#include "session_fixture.h"

namespace {

namespace fs = std::filesystem;

// One count is 7200 / 32768 = 0.2197265625 uV, so these limits are -7200 uV and 32640 *
// 0.2197265625 = 7171.875 uV, the figures the range error quotes.
const CountRange WIDE = {-32768, 32640};

fs::path windowWith(const std::string& bytes) {
    const fs::path path = eegtest::freshFolder() / "w1";
    eegtest::writeFile(path, bytes);
    return path;
}

TEST(WindowReader, EveryRecorderLineGivesBackItsCount) {
    std::string text;
    std::vector<std::int16_t> counts;
    for (int count = -2048; count < 2048; ++count) {
        // Both line ends are mixed in one file. The remainder of a negative odd count is -1, not
        // 1, so comparing with 0 sends odd counts of either sign to the CR LF branch.
        text += eegtest::recorderText(count) + (count % 2 == 0 ? "\t0\n" : "\t0\r\n");
        counts.push_back(static_cast<std::int16_t>(count));
    }
    for (int count : {-32768, 32640, 30000, -30000}) {
        text += eegtest::recorderText(count) + "\t0\n";
        counts.push_back(static_cast<std::int16_t>(count));
    }
    // readWindow gets a bare pointer without a length, so the buffer has room for a full window
    // even though 4096 + 4 counts are expected. It is cut to the expected size only before the
    // comparison.
    std::vector<std::int16_t> read(WINDOW_SAMPLES);
    ASSERT_EQ(readWindow(windowWith(text), WIDE, read.data()), static_cast<int>(counts.size()));
    read.resize(counts.size());
    EXPECT_EQ(read, counts);
}

// Lines longer than the recorder's push the window past one read of the
// buffer, so lines straddle reads; the last one has no line end.
TEST(WindowReader, LinesStraddlingReadsAndALastLineWithoutLineEnd) {
    std::string text;
    for (int k = 0; k < WINDOW_SAMPLES; ++k) {
        text += (k % 3 == 0 ? "-0.21972656250000000000" : "0.4394531250000000000000") + std::string("\t0\r\n");
    }
    // Takes off the last CR LF, so the final line ends with its 0 and must still be counted, both
    // by readWindow and by countLines.
    text.resize(text.size() - 2);
    // Guards the premise of the test: 5120 lines must fill more than 131072 bytes, or over 25.6
    // bytes a line. Shortening the values above could make it fail.
    ASSERT_GT(text.size(), 2u * 64 * 1024);
    std::vector<std::int16_t> read(WINDOW_SAMPLES);
    ASSERT_EQ(readWindow(windowWith(text), WIDE, read.data()), WINDOW_SAMPLES);
    for (int k = 0; k < WINDOW_SAMPLES; ++k) ASSERT_EQ(read[k], k % 3 == 0 ? -1 : 2) << k;
    EXPECT_EQ(countLines(windowWith(text)), WINDOW_SAMPLES);
}

// Values that are no count's rendering: the nearest count, whatever the
// number of decimals (two go through integers, others through from_chars).
TEST(WindowReader, ValuesOfNoWholeCountAreStoredAsTheNearest) {
    // 0.11 is 0.5006 counts and goes to 1, 0.10 is 0.455 and goes to 0, -0.33 is -1.502 and goes
    // to -2. 7171.88 is slightly above 7171.875 uV but still accepted, because its nearest count
    // is 32640; leading zeros do not matter.
    const std::string text = "0.50\t0\n0.5\t0\n0.500\t0\n0.11\t0\n0.10\t0\n-0.33\t0\n-0.00\t0\n"
                             "21.9726\t0\n7\t0\n-7200.00\t0\n0007171.88\t0\n";
    std::vector<std::int16_t> read(WINDOW_SAMPLES);
    ASSERT_EQ(readWindow(windowWith(text), WIDE, read.data()), 11);
    read.resize(11);
    EXPECT_EQ(read, (std::vector<std::int16_t>{2, 2, 2, 1, 0, -2, 0, 100, 32, -32768, 32640}));
}

// Every two-decimal value from -7200.00 to 7171.87 gets the count the
// general conversion gives.
TEST(WindowReader, TwoDecimalsGiveTheCountOfTheGeneralConversion) {
    std::string text;
    std::vector<std::int16_t> expected;
    int checked = 0;
    // Steps of 0.07 uV are smaller than a count of about 0.22 uV, so no count in the range is
    // jumped over.
    for (int hundredths = -720000; hundredths <= 717187; hundredths += 7) {
        char value[32];
        // The sign is written apart from the digits because integer division drops it below one
        // microvolt: -15 / 100 is 0, yet the text must be -0.15.
        std::snprintf(value, sizeof value, "%s%d.%02d", hundredths < 0 ? "-" : "",
                      std::abs(hundredths) / 100, std::abs(hundredths) % 100);
        text += std::string(value) + "\t0\n";
        expected.push_back(static_cast<std::int16_t>(countOfMicrovolts(std::atof(value))));
        // A file can hold no more than WINDOW_SAMPLES lines, so the values are compared in full
        // windows and both lists start afresh after each.
        if (expected.size() == WINDOW_SAMPLES) {
            std::vector<std::int16_t> read(WINDOW_SAMPLES);
            ASSERT_EQ(readWindow(windowWith(text), WIDE, read.data()), WINDOW_SAMPLES);
            ASSERT_EQ(read, expected) << "up to " << value;
            checked += WINDOW_SAMPLES;
            text.clear();
            expected.clear();
        }
    }
    // Keeps the test from passing with nothing compared. The loop fills 40 windows, 204800 values;
    // 39 would give 199680 and fail.
    EXPECT_GT(checked, 200000);
}

struct NearestCase {
    const char* what;
    double microvolts;
    double count;
};

void PrintTo(const NearestCase& c, std::ostream* out) { *out << c.what; }

class NearestCount : public ::testing::TestWithParam<NearestCase> {};

TEST_P(NearestCount, IsStored) {
    EXPECT_EQ(countOfMicrovolts(GetParam().microvolts), GetParam().count);
}

// 128 counts are exactly 28.125 uV, halfway between two decimals; rendered down to 28.12 they are
// 127.98 counts, which must still round back to 128. Likewise 21.97 is 99.99 counts and gives 100.
INSTANTIATE_TEST_SUITE_P(
    Cases, NearestCount,
    ::testing::Values(NearestCase{"a whole count", 21.97, 100}, NearestCase{"a tie rendered down", 28.12, 128},
                      NearestCase{"half a volt", 0.50, 2}, NearestCase{"just above half a count", 0.11, 1},
                      NearestCase{"just below half a count", 0.10, 0},
                      NearestCase{"negative", -0.33, -2}, NearestCase{"negative zero", -0.0, 0}),
    NameByWhat());

// Lines are numbered from 1. The message need only be the beginning of the error's text, so a case
// can leave out the tail.
struct LineErrorCase {
    const char* what;
    std::string bytes;
    long long line;
    const char* message;
};

void PrintTo(const LineErrorCase& c, std::ostream* out) { *out << c.what; }

class WindowReaderRefuses : public ::testing::TestWithParam<LineErrorCase> {};

TEST_P(WindowReaderRefuses, TheLineAtFault) {
    const fs::path path = windowWith(GetParam().bytes);
    std::vector<std::int16_t> read(WINDOW_SAMPLES);
    try {
        readWindow(path, WIDE, read.data());
        // Reached only if readWindow throws nothing; a refusal has to arrive as a SessionError,
        // which carries the file and the line.
        FAIL() << "read";
    } catch (const SessionError& error) {
        EXPECT_EQ(error.file(), path.string());
        EXPECT_EQ(error.line(), GetParam().line);
        EXPECT_EQ(std::string(error.what()).find(GetParam().message), 0u) << error.what();
    }
}

// Shared by the cases whose line is malformed. Values that are well formed but out of range get a
// message that quotes the value instead.
const char* const FORM = "does not read as a window line (microvolts with a tab and 0)";

INSTANTIATE_TEST_SUITE_P(
    Cases, WindowReaderRefuses,
    ::testing::Values(
        LineErrorCase{"empty line", "1.00\t0\n\n", 2, FORM},
        LineErrorCase{"space for tab", "1.00 0\n", 1, FORM},
        LineErrorCase{"second column not zero", "1.00\t1\n", 1, FORM},
        LineErrorCase{"point without digits", "1.\t0\n", 1, FORM},
        LineErrorCase{"exponent", "1e3\t0\n", 1, FORM},
        LineErrorCase{"plus sign", "+1.00\t0\n", 1, FORM},
        LineErrorCase{"lone carriage return", "1.00\t0\r1.00\t0\n", 1, FORM},
        LineErrorCase{"nul byte", std::string("1.00\t0\n1.0\0\t0\n", 14), 2, FORM},
        LineErrorCase{"endless line", "1.00\t0\n" + std::string(100000, '7'), 2, FORM},
        LineErrorCase{"above the range", "7172.10\t0\n", 1,
                      "7172.10 uV lies outside what the EDF signal holds (-7200 to 7171.875 uV)"},
        LineErrorCase{"below the range", "1.00\t0\n-7200.11\t0\n", 2, "-7200.11 uV lies outside"},
        LineErrorCase{"huge value is shown cut", std::string(40, '9') + "\t0\n", 1,
                      "999999999999999999999999... uV lies outside"},
        LineErrorCase{"one line too many", [] {
                          std::string text;
                          // The <= makes 5121 lines, one more than a window holds, and the error
                          // must name that extra line.
                          for (int k = 0; k <= WINDOW_SAMPLES; ++k) text += "0.22\t0\n";
                          return text;
                      }(), WINDOW_SAMPLES + 1, "more than 5120 lines"}),
    NameByWhat());

TEST(WindowReader, WindowsCountUpToTheFirstMissingNumber) {
    const fs::path session = eegtest::freshFolder();
    EXPECT_EQ(countWindows(session), 0);
    eegtest::writeWindows(session, {{1, 1, 1}, false});
    // w4 is missing, so w5 must not be counted although it exists: the count stops at the first
    // gap.
    eegtest::writeFile(session / "window_files" / "w5", "1.00\t0\n");
    EXPECT_EQ(countWindows(session), 3);
    EXPECT_EQ(windowPath(session, 2), session / "window_files" / "w2");
    EXPECT_EQ(windowPath(fs::path(), 7), fs::path("window_files") / "w7");
}

}  // namespace
