// --conditions: the names taken, and every rule refused with the name and
// the rule named, from a list and from a file in either encoding.
#include "watch/conditions.h"

#include <gtest/gtest.h>

#include "frame/command_line.h"
#include "process_runner.h"

namespace {

struct ListCase {
    const char* what;
    std::string argument;
    std::vector<std::string> names;  // when taken
    std::string refusal;             // how the message goes on after "--conditions: "; empty: taken
};

void PrintTo(const ListCase& c, std::ostream* out) { *out << c.what; }

std::string refusalOf(const std::string& argument) {
    try {
        parseConditions(argument);
    } catch (const CommandLineError& error) {
        return error.what;
    }
    return std::string();
}

class ConditionLists : public ::testing::TestWithParam<ListCase> {};

TEST_P(ConditionLists, AreTakenOrRefusedByTheirRule) {
    const ListCase& c = GetParam();
    if (c.refusal.empty()) {
        EXPECT_EQ(parseConditions(c.argument).names, c.names);
    } else {
        EXPECT_EQ(refusalOf(c.argument), "--conditions: " + c.refusal);
    }
}

const std::string NAME_98(98, 'x');

std::string repeated(const char* piece, int count) {
    std::string text;
    for (int k = 0; k < count; ++k) text += piece;
    return text;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ConditionLists,
    ::testing::Values(
        ListCase{"three names", "eyes closed,eyes open,arithmetic",
                 {"eyes closed", "eyes open", "arithmetic"}, ""},
        ListCase{"one name", "rest", {"rest"}, ""},
        ListCase{"white space at the ends taken off", "  eyes closed\t, open ",
                 {"eyes closed", "open"}, ""},
        ListCase{"inner spaces kept", "a  b", {"a  b"}, ""},
        ListCase{"nine names", "1,2,3,4,5,6,7,8,9", {"1", "2", "3", "4", "5", "6", "7", "8", "9"}, ""},
        ListCase{"ten names", "1,2,3,4,5,6,7,8,9,10", {},
                 "10 names; at most 9, one for each key 1 to 9"},
        ListCase{"98 bytes", NAME_98, {NAME_98}, ""},
        ListCase{"99 bytes", NAME_98 + "y", {},
                 "'" + NAME_98 + "y' is 99 bytes long; the analyser reads at most 98"},
        // 49 two-byte letters are 98 bytes; 50 are too many, though only 50 letters.
        ListCase{"98 bytes of UTF-8", repeated("\xC3\xA9", 49), {repeated("\xC3\xA9", 49)}, ""},
        ListCase{"100 bytes of UTF-8", repeated("\xC3\xA9", 50), {},
                 "'" + repeated("\xC3\xA9", 50) + "' is 100 bytes long; the analyser reads at most 98"},
        ListCase{"an empty name between commas", "a,,b", {}, "'' is empty: give every condition a name"},
        ListCase{"a name of spaces", "a,   ", {}, "'' is empty: give every condition a name"},
        ListCase{"nothing at all", "", {}, "'' is empty: give every condition a name"},
        ListCase{"a tab inside", "a\tb", {}, "'a\tb' holds a tab or a control character"},
        ListCase{"a control character", std::string("a\x01" "b"), {},
                 "'a\x01" "b' holds a tab or a control character"},
        ListCase{"DEL", "a\x7F", {}, "'a\x7F' holds a tab or a control character"},
        ListCase{"a C1 control in UTF-8", "a\xC2\x85", {}, "'a\xC2\x85' holds a tab or a control character"},
        ListCase{"twice", "rest,task,rest", {}, "'rest' is given twice; every condition needs a name of its own"},
        ListCase{"twice once trimmed", "rest, rest ", {},
                 "'rest' is given twice; every condition needs a name of its own"},
        ListCase{"case tells names apart", "Rest,rest", {"Rest", "rest"}, ""},
        ListCase{"Windows-1252 bytes become UTF-8", "caf\xE9", {"caf\xC3\xA9"}, ""}));

TEST(Conditions, TenEqualBytesAreTakenWithAWarning) {
    const ConditionList list = parseConditions("eyes closed 1,eyes closed 2,eyes open");
    EXPECT_EQ(list.names.size(), 3u);
    ASSERT_EQ(list.warnings.size(), 1u);
    EXPECT_NE(list.warnings[0].find("'eyes closed 1' and 'eyes closed 2'"), std::string::npos)
        << list.warnings[0];
    EXPECT_TRUE(parseConditions("eyes close,eyes clos").warnings.empty());
    EXPECT_EQ(parseConditions("0123456789a,0123456789b,0123456789").warnings.size(), 3u);
}

struct FileCase {
    const char* what;
    std::string bytes;
    std::vector<std::string> names;
    std::string refusal;  // after "--conditions: FILE"
};

void PrintTo(const FileCase& c, std::ostream* out) { *out << c.what; }

class ConditionFiles : public ::testing::TestWithParam<FileCase> {};

TEST_P(ConditionFiles, ReadOneNameALine) {
    const FileCase& c = GetParam();
    const std::filesystem::path file = eegtest::freshFolder() / "conditions.txt";
    eegtest::writeFile(file, c.bytes);
    if (c.refusal.empty()) {
        EXPECT_EQ(parseConditions("@" + file.string()).names, c.names);
    } else {
        EXPECT_EQ(refusalOf("@" + file.string()), "--conditions: " + file.string() + c.refusal);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ConditionFiles,
    ::testing::Values(
        FileCase{"LF lines", "eyes closed\neyes open\n", {"eyes closed", "eyes open"}, ""},
        FileCase{"CR LF, blank lines and no last line end", "\r\n a \r\n\r\n\tb\r\nc",
                 {"a", "b", "c"}, ""},
        FileCase{"commas are part of a name", "rest, eyes closed\n", {"rest, eyes closed"}, ""},
        FileCase{"UTF-8 with a byte order mark", "\xEF\xBB\xBF" "caf\xC3\xA9\n", {"caf\xC3\xA9"}, ""},
        FileCase{"Windows-1252", "caf\xE9\n\x93quoted\x94\n", {"caf\xC3\xA9", "\xE2\x80\x9Cquoted\xE2\x80\x9D"}, ""},
        FileCase{"a name twice, named by its line", "a\n\nb\na\n", {},
                 ":4: 'a' is given twice; every condition needs a name of its own"},
        FileCase{"a tab inside, named by its line", "a\nb\tc\n", {}, ":2: 'b\tc' holds a tab or a control character"},
        FileCase{"only blank lines", "\n  \n", {}, " holds no name"}));

TEST(Conditions, AFileThatDoesNotOpenIsNamed) {
    const std::string missing = (eegtest::freshFolder() / "none.txt").string();
    const std::string refusal = refusalOf("@" + missing);
    EXPECT_EQ(refusal.rfind("--conditions: " + missing + ": cannot open for reading: ", 0), 0u)
        << refusal;
}

}  // namespace
