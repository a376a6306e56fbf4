// Loading the intervals file: seconds to ordinals, the description slot, and
// the records that end the run.
#include "intervals.h"

#include <gtest/gtest.h>

#include <string>

#include "case_name.h"
#include "scratch_file.h"

namespace {

// The length is given explicitly because the slot is filled with spaces to its last byte and has
// no terminator to stop at.
std::string slotText(const IntervalTable& table, int number) {
    return std::string(table.description[number], DESCRIPTION_SLOT);
}

// The text must not be longer than DESCRIPTION_SLOT: the unsigned subtraction would wrap to a huge
// count and the string constructor would throw.
std::string padded(const std::string& text) {
    return text + std::string(DESCRIPTION_SLOT - text.size(), ' ');
}

// The negative row tells truncation from rounding down: -15 seconds gives -1, where a floor would
// give -2.
TEST(SecondsToOrdinal, TruncatesTowardZero) {
    const struct {
        int seconds;
        int ordinal;
    } cases[] = {{25, 2}, {79, 7}, {-15, -1}, {0, 0}, {9, 0}, {80, 8}, {150, 15}};
    for (const auto& c : cases) {
        EXPECT_EQ(ordinalOfSeconds(c.seconds), c.ordinal) << c.seconds;
    }
}

// The line text is what follows a record's sixth number, so its first character is normally the
// separator.
struct SlotCase {
    const char* what;
    const char* lineText;
    const char* slot;  // before the filling spaces
};

const SlotCase kSlotCases[] = {
    {"separator and line end dropped", " first interval name\n", "first interval name"},
    {"first character dropped whatever it is", "Xabc\n", "abc"},
    {"line end alone", "\n", ""},
    {"no line end at the end of the file", " abc", "abc"},
    {"only the first separator dropped", "  \teyes open\n", " \teyes open"},
    {"trailing spaces kept", " a  \n", "a  "},
    {"a single character", "x", ""},
};

class DescriptionSlot : public ::testing::TestWithParam<SlotCase> {};

// The whole slot is compared, so the fill has to reach the last byte as well as keep the text
// right.
TEST_P(DescriptionSlot, IsFilledWithSpaces) {
    const SlotCase& c = GetParam();
    char slot[DESCRIPTION_SLOT];
    fillDescriptionSlot(slot, c.lineText);
    EXPECT_EQ(std::string(slot, DESCRIPTION_SLOT), padded(c.slot)) << c.what;
}

// Printed by name, not as the raw bytes of the row.
void PrintTo(const SlotCase& c, std::ostream* out) { *out << c.what; }

INSTANTIATE_TEST_SUITE_P(Intervals, DescriptionSlot, ::testing::ValuesIn(kSlotCases), NameByWhat());

// Each load replaces printed_, but the same table_ is passed again when a test loads twice. The
// tests that loop over good files therefore rely on loadIntervals starting over at record 1.
class LoadIntervals : public ::testing::Test {
  protected:
    // Read in text mode, as the program opens the file, or from a binary
    // stream, which shows what the reader itself does with every byte.
    bool load(const std::string& content, bool textMode = false) {
        TempFile file = textMode ? textFileWith(content) : tempFileWith(content);
        // An ASSERT cannot be used in a function that returns a value, so a missing file is only
        // recorded here and the `file &&` below keeps it from the loader.
        EXPECT_TRUE(file);
        ::testing::internal::CaptureStdout();
        // There must be no return between starting and ending the capture, or later output would
        // stay captured.
        const bool loaded = file && loadIntervals(file.get(), &table_, "intervals.txt");
        printed_ = ::testing::internal::GetCapturedStdout();
        return loaded;
    }
    // Records are numbered from 1, and the number is also the index into the table's arrays.
    void expectInterval(int number, int start, int end, const std::string& text) const {
        EXPECT_EQ(table_.startOrdinal[number], start) << number;
        EXPECT_EQ(table_.endOrdinal[number], end) << number;
        EXPECT_EQ(slotText(table_, number), padded(text)) << number;
    }
    IntervalTable table_{};
    std::string printed_;
};

TEST_F(LoadIntervals, WorkedExample) {
    ASSERT_TRUE(load("20 80 1 2 3 4 first interval name\n"));
    EXPECT_EQ(table_.count, 1);
    expectInterval(1, 2, 8, "first interval name");
    EXPECT_EQ(printed_, "");
}

// The first record's six numbers run over two lines, 25 79 0 and then 0 0 0, so a line end among
// the numbers does not end the record. The second has nothing after its numbers and gets a slot of
// spaces.
TEST_F(LoadIntervals, AnyWhiteSpaceSeparatesTheNumbers) {
    ASSERT_TRUE(
        load("\n\n25\t79 0\r\n0 0 0 eyes closed\r\n  80 150 0 0 0 0\n-15 300 1 1 1 1 x", true));
    ASSERT_EQ(table_.count, 3);
    expectInterval(1, 2, 7, "eyes closed");
    expectInterval(2, 8, 15, "");
    expectInterval(3, -1, 30, "x");
}

// White space with no number after it is the end of the file, not a record that fails to scan.
TEST_F(LoadIntervals, EmptyFileLoadsNothing) {
    ASSERT_TRUE(load(""));
    EXPECT_EQ(table_.count, 0);
    ASSERT_TRUE(load("\n  \n"));
    EXPECT_EQ(table_.count, 0);
}

TEST_F(LoadIntervals, LastDescriptionWithoutLineEndIsKept) {
    ASSERT_TRUE(load("20 80 1 2 3 4 abc"));
    expectInterval(1, 2, 8, "abc");
}

// The file stops straight after the sixth number, without even a line end. A line end there would
// have made it a valid record with an empty description.
TEST_F(LoadIntervals, NumbersAtTheEndOfTheFileHaveNoName) {
    EXPECT_FALSE(load("20 80 1 2 3 4 a\n100 200 1 2 3 4"));
    EXPECT_EQ(printed_, "Invalid interval name\n");
}

// After the numbers come a separator and 150 letters. The read takes the separator and 98 letters;
// the other 52 must be skipped up to the line end, or they would be scanned as the next record's
// numbers.
TEST_F(LoadIntervals, LongDescriptionKeepsWhatFitsAndSkipsTheRest) {
    const std::string longText(150, 'd');
    ASSERT_TRUE(load("20 80 1 2 3 4 " + longText + "\n100 200 1 2 3 4 second\n"));
    ASSERT_EQ(table_.count, 2);
    // The line read holds 99 characters, the separator among them.
    expectInterval(1, 2, 8, std::string(98, 'd'));
    expectInterval(2, 10, 20, "second");
}

// The separator and 98 letters fill the read exactly and leave the line feed unread. Skipping must
// stop at that line feed; going one line further would lose the second record.
TEST_F(LoadIntervals, NinetyNineCharacterLineIsWhole) {
    const std::string text(98, 'e');
    ASSERT_TRUE(load("20 80 1 2 3 4 " + text + "\n100 200 1 2 3 4 next\n"));
    ASSERT_EQ(table_.count, 2);
    expectInterval(1, 2, 8, text);
    expectInterval(2, 10, 20, "next");
}

// Covers text in place of a number, a file that ends among the numbers, and a start or end beyond
// int. The NUL row passes its length of 17 because a string built from the literal alone would
// stop at the NUL.
TEST_F(LoadIntervals, RecordThatDoesNotScanIsNamed) {
    const struct {
        std::string content;
        const char* message;
    } cases[] = {
        {"20 80 1 x 3 4 name\n", "Invalid record 1 in intervals file intervals.txt.\n"},
        {"20 80 1 2 3 4 a\nrest 1 2 3 4 5 6 b\n",
         "Invalid record 2 in intervals file intervals.txt.\n"},
        {"20 80 1 2 3 4 a\n30 90 1 2", "Invalid record 2 in intervals file intervals.txt.\n"},
        {"99999999999 80 1 2 3 4 a\n", "Invalid record 1 in intervals file intervals.txt.\n"},
        {"20 80 1 2 3 4 a\n20 -2147483649 1 2 3 4 b\n",
         "Invalid record 2 in intervals file intervals.txt.\n"},
        {std::string("20 80 1 2\0 3 4 a\n", 17),
         "Invalid record 1 in intervals file intervals.txt.\n"},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(load(c.content)) << c.content;
        EXPECT_EQ(printed_, c.message) << c.content;
    }
}

// Only the first two numbers must fit an int. The 99999999999 accepted here as a third number is
// refused as a start in the test above.
TEST_F(LoadIntervals, NumbersThatAreNotUsedMayHoldAnyInteger) {
    ASSERT_TRUE(load("20 80 99999999999 -99999999999 " + std::string(40, '7') + " 0 name\n"));
    ASSERT_EQ(table_.count, 1);
    expectInterval(1, 2, 8, "name");
}

TEST_F(LoadIntervals, ExtremeSecondsInRange) {
    // Here the start is later than the end, and the record still loads: the loader does not check
    // their order.
    ASSERT_TRUE(load("2147483647 -2147483648 0 0 0 0 far\n"));
    expectInterval(1, 214748364, -214748364, "far");
}

TEST_F(LoadIntervals, ThousandCharacterDescriptionAndNulBytes) {
    const std::string longText(1000, 'd');
    // The explicit length keeps the NUL and the "cd" behind it in the string.
    const std::string nulText("ab\0cd", 5);
    ASSERT_TRUE(load("20 80 1 2 3 4 " + longText + "\n100 200 1 2 3 4 " + nulText +
                     "\n300 400 1 2 3 4 third\n"));
    ASSERT_EQ(table_.count, 3);
    expectInterval(1, 2, 8, std::string(98, 'd'));
    // The slot takes the text up to the NUL byte; the line still ends where it does.
    expectInterval(2, 10, 20, "ab");
    expectInterval(3, 30, 40, "third");
}

// A file saved with Windows line ends reads as the same file with LF line
// ends, on every system; a carriage return anywhere else stays in the text.
std::string withCrLf(const std::string& text) {
    std::string crlf;
    for (char c : text) {
        if (c == '\n') crlf += '\r';
        crlf += c;
    }
    return crlf;
}

// The caller supplies the separator and any line end as part of the description; the ordinals are
// 2 and 8 for every such record.
std::string record(const std::string& description) { return "20 80 1 2 3 4" + description; }

struct LineEndCase {
    const char* what;
    std::string lfContent;
};

// The long rows move the line end across the 99-character limit. With 97 letters, the separator,
// letters and line feed make 99, but with CR LF the carriage return is the 99th character and its
// line feed is still unread. The loader must drop that carriage return all the same. The short
// record after each long one shows that reading resumes on the right line.
const LineEndCase kLineEndCases[] = {
    {"short descriptions", record(" abc\n") + record(" eyes open\n") + record(" ten chars!\n")},
    {"numbers then the line end", record("\n") + record(" x\n")},
    {"blank lines between records", "\n\n" + record(" a\n") + "\n  \n" + record(" b\n")},
    {"last line without a line end", record(" a\n") + record(" tail")},
    {"97 characters: the line end fits",
     record(" " + std::string(97, 'a') + "\n") + record(" n\n")},
    {"98 characters: the line end is left over",
     record(" " + std::string(98, 'b') + "\n") + record(" n\n")},
    {"99 characters", record(" " + std::string(99, 'c') + "\n") + record(" n\n")},
    {"100 characters", record(" " + std::string(100, 'd') + "\n") + record(" n\n")},
    {"96 characters and a tab", record("\t" + std::string(96, 'e') + "\n") + record(" n\n")},
};

class LineEnds : public ::testing::TestWithParam<LineEndCase> {};

TEST_P(LineEnds, CrLfFileLoadsAsTheLfFile) {
    const LineEndCase& c = GetParam();
    IntervalTable lf{};
    IntervalTable crlf{};
    TempFile lfFile = textFileWith(c.lfContent);
    TempFile crlfFile = textFileWith(withCrLf(c.lfContent));
    ASSERT_TRUE(lfFile && crlfFile);
    ASSERT_TRUE(loadIntervals(lfFile.get(), &lf, "lf.txt"));
    ASSERT_TRUE(loadIntervals(crlfFile.get(), &crlf, "crlf.txt"));
    ASSERT_EQ(crlf.count, lf.count);
    // Without this, two empty tables would agree and the loop would check nothing.
    ASSERT_GT(lf.count, 0);
    for (int k = 1; k <= lf.count; ++k) {
        EXPECT_EQ(crlf.startOrdinal[k], lf.startOrdinal[k]) << k;
        EXPECT_EQ(crlf.endOrdinal[k], lf.endOrdinal[k]) << k;
        EXPECT_EQ(slotText(crlf, k), slotText(lf, k)) << k;
        // Comparing the tables alone would miss a carriage return that both had kept.
        EXPECT_EQ(slotText(lf, k).find('\r'), std::string::npos) << k;
    }
}

// Has to stay in the namespace of LineEndCase, where GoogleTest finds it by argument-dependent
// lookup.
void PrintTo(const LineEndCase& c, std::ostream* out) { *out << c.what; }

INSTANTIATE_TEST_SUITE_P(Intervals, LineEnds, ::testing::ValuesIn(kLineEndCases), NameByWhat());

// Of two carriage returns before a line feed, only the last belongs to the line end. In the row
// with 97 letters the first one is the 99th character read and what follows is another carriage
// return, not a line feed, so it stays as text.
TEST_F(LoadIntervals, CarriageReturnNotBeforeALineFeedIsKept) {
    const struct {
        std::string content;
        std::string slot;
    } cases[] = {
        {record(" a\rb\r\n"), "a\rb"},
        {record(" x\r\r\n"), "x\r"},
        {record(" end\r"), "end\r"},
        {record(" " + std::string(97, 'f') + "\r\r\n"), std::string(97, 'f') + "\r"},
        {record("\t\r\r\n"), "\r"},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(load(c.content, true)) << c.content;
        expectInterval(1, 2, 8, c.slot);
    }
}

// Record k runs from k*100 to k*100+50 seconds, so its ordinals are k*10 and k*10+5; record 99
// gives 990 and 995.
std::string records(int count) {
    std::string text;
    for (int k = 1; k <= count; ++k) {
        text += std::to_string(k * 100) + " " + std::to_string(k * 100 + 50) + " 0 0 0 0 r" +
                std::to_string(k) + "\n";
    }
    return text;
}

TEST_F(LoadIntervals, HoldsNinetyNineRecords) {
    ASSERT_TRUE(load(records(99)));
    EXPECT_EQ(table_.count, 99);
    expectInterval(99, 990, 995, "r99");
}

// The records already loaded stay in the table when the load is refused, so the count of 99 looks
// like a full success and only the return value tells the two apart.
TEST_F(LoadIntervals, RefusesAHundredthRecord) {
    EXPECT_FALSE(load(records(100)));
    EXPECT_EQ(printed_, "Too many records in intervals file intervals.txt (at most 99).\n");
    EXPECT_EQ(table_.count, 99);
}

}  // namespace
