// The integer reader: the same numbers "%d" reads, the same characters left
// unread after them, and a defined answer for numbers beyond 32 bits.
#include "scan.h"

#include <gtest/gtest.h>

#include <string>

#include "case_name.h"
#include "scratch_file.h"

namespace {

// Runs scanInteger on small temporary files and checks its result code, the number it stores and
// the position it leaves the stream at. A table covers the edge cases with fixed answers,
// including overflow. A second test reads the same text with fscanf and "%d" from a twin file and
// requires the same number and the same next character.
struct ScanCase {
    const char* what;
    std::string input;
    IntegerScan scan;
    int value;     // for INTEGER_READ
    int nextChar;  // the first character left unread, or EOF
};

// An out-of-range number is still consumed to its last digit, so the thousand nines leave 'x'
// next. INTEGER_END means that nothing but white space came before the end; a lone "-" has used up
// a character and gives INTEGER_NONE. The NUL row passes its length, as the string would otherwise
// end at the first byte and be empty.
const ScanCase kScanCases[] = {
    {"plain number", "42 x", INTEGER_READ, 42, ' '},
    {"leading white space and a sign", " \t\r\n-7\n", INTEGER_READ, -7, '\n'},
    {"plus sign", "+5,", INTEGER_READ, 5, ','},
    {"leading zeros", "000012", INTEGER_READ, 12, EOF},
    {"largest int", "2147483647 ", INTEGER_READ, 2147483647, ' '},
    {"smallest int", "-2147483648 ", INTEGER_READ, -2147483647 - 1, ' '},
    {"one past the largest", "2147483648 1", INTEGER_OUT_OF_RANGE, 0, ' '},
    {"one past the smallest", "-2147483649 1", INTEGER_OUT_OF_RANGE, 0, ' '},
    {"eleven digits", "99999999999 0.5", INTEGER_OUT_OF_RANGE, 0, ' '},
    {"a thousand digits", std::string(1000, '9') + "x", INTEGER_OUT_OF_RANGE, 0, 'x'},
    {"nothing at all", "", INTEGER_END, 0, EOF},
    {"only white space", " \n\t\r\n  ", INTEGER_END, 0, EOF},
    {"a word", "abc", INTEGER_NONE, 0, 'a'},
    {"a sign without digits", "-x", INTEGER_NONE, 0, 'x'},
    {"a sign at the end", "-", INTEGER_NONE, 0, EOF},
    {"a NUL byte", std::string("\0 1", 3), INTEGER_NONE, 0, '\0'},
    {"a decimal point stops the digits", "3.5", INTEGER_READ, 3, '.'},
};

class ScanInteger : public ::testing::TestWithParam<ScanCase> {};

TEST_P(ScanInteger, ReadsAsPercentDWouldWithADefinedOverflow) {
    const ScanCase& c = GetParam();
    TempFile file = tempFileWith(c.input);
    ASSERT_TRUE(file);
    // No row expects -99, so finding it afterwards shows that scanInteger left the output alone
    // when it read no valid number.
    int value = -99;
    EXPECT_EQ(scanInteger(file.get(), &value), c.scan) << c.what;
    EXPECT_EQ(value, c.scan == INTEGER_READ ? c.value : -99) << c.what;
    EXPECT_EQ(std::getc(file.get()), c.nextChar) << c.what;
}

// Printed by name, not as the raw bytes of the row.
void PrintTo(const ScanCase& c, std::ostream* out) { *out << c.what; }

INSTANTIATE_TEST_SUITE_P(Scan, ScanInteger, ::testing::ValuesIn(kScanCases), NameByWhat());

TEST(ScanInteger, AgreesWithPercentDOnNumbersInRange) {
    // The inputs stay within int, because the behaviour of "%d" is undefined for a number that
    // does not fit.
    const char* const inputs[] = {"0",          "-0",      "17",   " -2147483648",
                                  "2147483647", "  +31\n", "12abc"};
    for (const char* input : inputs) {
        TempFile ours = tempFileWith(input);
        TempFile theirs = tempFileWith(input);
        ASSERT_TRUE(ours && theirs);
        int ourValue = 0;
        int theirValue = 0;
        ASSERT_EQ(scanInteger(ours.get(), &ourValue), INTEGER_READ) << input;
        ASSERT_EQ(std::fscanf(theirs.get(), "%d", &theirValue), 1) << input;
        EXPECT_EQ(ourValue, theirValue) << input;
        EXPECT_EQ(std::getc(ours.get()), std::getc(theirs.get())) << input;
    }
}

}  // namespace
