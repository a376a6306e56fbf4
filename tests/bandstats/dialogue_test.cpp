// Reading answers into bounded buffers and converting the numeric ones.
#include "dialogue.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <limits>
#include <string>

#include "case_name.h"
#include "scratch_file.h"

namespace {

// The capacity counts the terminator, so 10 leaves room for nine characters. It is the limit
// handed to readAnswer, not the size of the test's own buffer.
struct AnswerCase {
    const char* what;
    const char* input;
    int capacity;
    AnswerRead result;
    const char* answer;
    const char* nextAnswer;  // what the following read gets
};

// The rows close in on the limit from both sides: "123456789" fits a capacity of 10, "1234567890"
// does not. A line that is too long yields an empty answer, not a cut one, and its remainder is
// consumed so that the following read starts at "next". End of input counts as an empty answer
// with ANSWER_READ.
const AnswerCase kAnswerCases[] = {
    {"plain line", "abc\nnext\n", 10, ANSWER_READ, "abc", "next"},
    {"empty line", "\nnext\n", 10, ANSWER_READ, "", "next"},
    {"a single space is kept", " \n", 10, ANSWER_READ, " ", ""},
    {"end of input is empty", "", 10, ANSWER_READ, "", ""},
    {"last line without line end", "abc", 10, ANSWER_READ, "abc", ""},
    {"exactly nine characters", "123456789\nnext\n", 10, ANSWER_READ, "123456789", "next"},
    {"nine characters at end of input", "123456789", 10, ANSWER_READ, "123456789", ""},
    {"ten characters are too long", "1234567890\nnext\n", 10, ANSWER_TOO_LONG, "", "next"},
    {"far too long, rest discarded", "1234567890123456789012345\nnext\n", 10, ANSWER_TOO_LONG, "",
     "next"},
    {"too long at end of input", "1234567890123", 10, ANSWER_TOO_LONG, "", ""},
    {"carriage return stays in a binary stream", "abc\r\nnext\n", 10, ANSWER_READ, "abc\r", "next"},
};

class Answers : public ::testing::TestWithParam<AnswerCase> {};

// Both reads use the same stream, so the second shows where the first one stopped. It has to
// return ANSWER_READ in each row, which means a new row's nextAnswer must itself fit the row's
// capacity.
TEST_P(Answers, ReadOneLineAndLeaveTheNext) {
    const AnswerCase& c = GetParam();
    TempFile in = tempFileWith(c.input);
    ASSERT_TRUE(in);
    char buffer[100];
    EXPECT_EQ(readAnswer(in.get(), buffer, c.capacity), c.result) << c.what;
    EXPECT_EQ(std::string(buffer), c.answer) << c.what;
    EXPECT_EQ(readAnswer(in.get(), buffer, c.capacity), ANSWER_READ) << c.what;
    EXPECT_EQ(std::string(buffer), c.nextAnswer) << c.what;
}

// Printed by name, not as the raw bytes of the row.
void PrintTo(const AnswerCase& c, std::ostream* out) { *out << c.what; }

// GoogleTest needs unique names within a suite, and NameByWhat drops spaces and punctuation: two
// `what` texts that differ only in those would collide.
INSTANTIATE_TEST_SUITE_P(Dialogue, Answers, ::testing::ValuesIn(kAnswerCases), NameByWhat());

// Capacity 10 covers indices 0 to 9; the two 'G' bytes behind it reveal a write past the end while
// still lying inside the array.
TEST(Answers, NeverWritePastTheBuffer) {
    TempFile in = tempFileWith(std::string(500, 'x') + "\n");
    ASSERT_TRUE(in);
    char buffer[12];
    buffer[10] = 'G';
    buffer[11] = 'G';
    EXPECT_EQ(readAnswer(in.get(), buffer, 10), ANSWER_TOO_LONG);
    EXPECT_EQ(buffer[10], 'G');
    EXPECT_EQ(buffer[11], 'G');
}

// Only a truly empty answer takes the default of 12; a single space converts to 0.
TEST(IntervalSize, ConvertsAsAtoiWithTwelveForEmpty) {
    const struct {
        const char* answer;
        int size;
    } cases[] = {{"", 12},     {"6", 6},    {"5", 5}, {"12abc", 12},           {"abc", 0},
                 {"  -7", -7}, {"+20", 20}, {" ", 0}, {"999999999", 999999999}};
    for (const auto& c : cases) {
        EXPECT_EQ(convertIntervalSize(c.answer), c.size) << '"' << c.answer << '"';
        // Checks the table against the library's own atoi. That function is undefined for values
        // beyond int, so such rows belong in the saturation test below.
        EXPECT_EQ(convertIntervalSize(c.answer), c.answer[0] == '\0' ? 12 : std::atoi(c.answer))
            << '"' << c.answer << '"';
    }
}

TEST(IntervalSize, BeyondThirtyTwoBitsSaturates) {
    // Longer than the dialogue lets through, but the conversion stays defined:
    // too large reads as the largest int, too small as the smallest.
    const struct {
        // INT_MAX and INT_MIN themselves are included beside their neighbours. The 30-digit row
        // exceeds even 64 bits, and still has its leading spaces skipped and its trailing x
        // ignored.
        const char* answer;
        int size;
    } cases[] = {{"2147483647", INT_MAX},   {"2147483648", INT_MAX},
                 {"99999999999", INT_MAX},  {"-2147483648", INT_MIN},
                 {"-99999999999", INT_MIN}, {"  123456789012345678901234567890x", INT_MAX}};
    for (const auto& c : cases) {
        EXPECT_EQ(convertIntervalSize(c.answer), c.size) << '"' << c.answer << '"';
    }
}

// The largest float is about 3.4028e38, so 3.4e38 stays finite. 1e39 is finite as a double and
// overflows only when narrowed, while 1e999 is already too large for a double. 1e-50 lies below
// the smallest float and becomes 0.
TEST(Threshold, BeyondSinglePrecisionIsAnInfinity) {
    const float inf = std::numeric_limits<float>::infinity();
    EXPECT_EQ(convertThreshold("1e39", DEFAULT_LOW_THRESHOLD), inf);
    EXPECT_EQ(convertThreshold("1e999", DEFAULT_LOW_THRESHOLD), inf);
    EXPECT_EQ(convertThreshold("-1e39", DEFAULT_LOW_THRESHOLD), -inf);
    EXPECT_EQ(convertThreshold("1e-50", DEFAULT_LOW_THRESHOLD), 0.0f);
    EXPECT_EQ(convertThreshold("3.4e38", DEFAULT_LOW_THRESHOLD), 3.4e38f);
}

// The default replaces an empty answer only: "abc" gives 0, not the default.
TEST(Threshold, ConvertsAsAtofRoundedToSinglePrecision) {
    EXPECT_EQ(convertThreshold("", DEFAULT_LOW_THRESHOLD), 0.33333334f);
    EXPECT_EQ(convertThreshold("", DEFAULT_HIGH_THRESHOLD), 0.6666667f);
    EXPECT_EQ(convertThreshold("0.33", DEFAULT_LOW_THRESHOLD), 0.33f);
    EXPECT_EQ(convertThreshold("abc", DEFAULT_LOW_THRESHOLD), 0.0f);
    EXPECT_EQ(convertThreshold(" 0.5xyz", DEFAULT_LOW_THRESHOLD), 0.5f);
}

}  // namespace
