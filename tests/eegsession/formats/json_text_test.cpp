// JSON read from other tools and written by us: a key given twice refused
// with the file and the key named, numbers that read back as the same
// double, members kept in the order given, text that is not UTF-8 taken as
// Windows-1252, and what no double or no stack can hold refused.
#include "formats/json_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <iterator>

#include "frame/messages.h"

namespace {

// Feeds JSON text to a reader and a set of writers and compares results and messages exactly.
// readJsonObject returns the members, or nothing and a reason in `what`; withMembersAdded reads a
// text, adds members and returns the new text, or throws a SessionError with the name it was
// given. jsonMember, jsonString and jsonObject build output from pieces of JSON text. Names such
// as "numbers.json" are labels for errors; no test here creates a file.
std::string nested(int levels) { return std::string(levels, '[') + std::string(levels, ']'); }

TEST(JsonKeys, AKeyGivenTwiceInOneObjectIsRefusedNamingTheKey) {
    const struct {
        std::string text;
        std::string key;  // empty: read
    } cases[] = {
        {"{\"a\": 1, \"a\": 2}", "\"a\""},
        {"{\"a\": 1, \"b\": {\"c\": 1, \"c\": 1}}", "\"c\""},
        {"{\"a\": [{\"k\": 1}, {\"k\": 2, \"k\": 3}]}", "\"k\""},
        {"{\"\\u0061\": 1, \"a\": 2}", "\"a\""},
        {"{\"caf\xc3\xa9\": 1, \"caf\\u00e9\": 2}", "\"caf\xc3\xa9\""},
        {"{\"a\": {\"k\": 1}, \"b\": {\"k\": 2}, \"k\": [{\"k\": 3}]}", ""},
        {"{\"a\": 1, \"A\": 2}", ""},
    };
    for (const auto& c : cases) {
        std::string what;
        const auto members = readJsonObject(c.text, &what);
        // An empty key in the table means the text must be read, so the two sides agree in both
        // kinds of case.
        EXPECT_EQ(members.has_value(), c.key.empty()) << c.text;
        if (!c.key.empty()) {
            EXPECT_EQ(what, "holds the key " + c.key + " twice in one object") << c.text;
        }
    }
}

TEST(JsonKeys, AMergeIntoAFileWithAKeyTwiceNamesTheFileAndChangesNothing) {
    try {
        // The repeated key is inside a nested object, and the member to add is harmless, so the
        // refusal must come from checking the whole text.
        withMembersAdded("{\"Levels\": {\"1\": \"one\", \"1\": \"two\"}}",
                         {jsonMember("trial_type", "{\"Description\": \"x\"}")},
                         "ds/task-rest_events.json");
        FAIL() << "a key given twice was taken";
    } catch (const SessionError& error) {
        EXPECT_EQ(error.file(), "ds/task-rest_events.json");
        // The merge puts "; not changed" after the reader's own message.
        EXPECT_EQ(std::string(error.what()),
                  "holds the key \"1\" twice in one object; not changed");
    }
}

TEST(JsonNumbers, EveryNumberOfTheirsReadsBackAsTheSameDouble) {
    // Includes the edges of a double: the smallest subnormal, the smallest normal and the largest
    // value. 9007199254740993 is 2^53 + 1, which no double holds; it counts as kept if it reads
    // back as the same rounded value, even with other digits.
    const char* const numbers[] = {"0.1",
                                   "1.50",
                                   "1E5",
                                   "-0.0",
                                   "1e-7",
                                   "5e-324",
                                   "2.2250738585072014e-308",
                                   "1.7976931348623157e308",
                                   "0.30000000000000004",
                                   "9007199254740993",
                                   "18446744073709551615",
                                   "-9223372036854775808",
                                   "123456789012345678901234567890",
                                   "512"};
    std::string theirs = "{";
    for (std::size_t k = 0; k < std::size(numbers); ++k) {
        theirs += std::string(k == 0 ? "" : ", ") + "\"n" + std::to_string(k) + "\": " + numbers[k];
    }
    theirs += "}";
    // Merging sends the numbers through both reading and writing; reading alone would not show
    // digits lost on the way out.
    const auto merged = withMembersAdded(theirs, {jsonMember("added", "1")}, "numbers.json");
    ASSERT_TRUE(merged);
    std::string what;
    const auto members = readJsonObject(*merged, &what);
    ASSERT_TRUE(members) << what << "\n" << *merged;
    // The 14 numbers come first in their old order, then the added member, so index k below is
    // still number k.
    ASSERT_EQ(members->size(), std::size(numbers) + 1);
    for (std::size_t k = 0; k < std::size(numbers); ++k) {
        const JsonMember& member = (*members)[k];
        EXPECT_EQ(member.key, "n" + std::to_string(k));
        const double read = std::strtod(member.valueText.c_str(), nullptr);
        const double written = std::strtod(numbers[k], nullptr);
        EXPECT_EQ(read, written) << numbers[k] << " came back as " << member.valueText;
        // -0.0 equals 0.0 in a comparison, so a lost minus sign shows only here.
        EXPECT_EQ(std::signbit(read), std::signbit(written))
            << numbers[k] << " came back as " << member.valueText;
    }
}

TEST(JsonNumbers, ANumberNoDoubleHoldsIsRefused) {
    // The largest double is about 1.8e308. The numbers stand at the top, in an array and in a
    // nested object, as the limit applies at every depth.
    for (const char* text : {"{\"a\": 1e400}", "{\"a\": [-1e309]}", "{\"a\": {\"b\": 2e999999}}"}) {
        std::string what;
        EXPECT_FALSE(readJsonObject(text, &what)) << text;
        EXPECT_EQ(what, "holds a number too large for a double") << text;
    }
    std::string what;
    EXPECT_TRUE(readJsonObject("{\"a\": 1e-400}", &what))
        << "an underflow is a zero, which a double holds";
}

TEST(JsonNesting, FiveHundredTwelveLevelsAreReadAndDeeperIsRefused) {
    std::string what;
    // The outer object counts as a level: 1 + 511 is just allowed, 1 + 512 is one too many.
    EXPECT_TRUE(readJsonObject("{\"a\": " + nested(511) + "}", &what)) << what;
    EXPECT_FALSE(readJsonObject("{\"a\": " + nested(512) + "}", &what));
    EXPECT_EQ(what, "nests deeper than 512 levels");
    // Must come back as an ordinary refusal; following 100001 levels by recursion could exhaust
    // the stack.
    EXPECT_FALSE(readJsonObject("{\"a\": " + nested(100000) + "}", &what));
}

TEST(JsonWriting, MembersComeOutInTheOrderGivenTwoSpacesALevel) {
    // The keys are out of alphabetical order on both levels, so sorting would show. Nested values
    // are laid out anew, while an empty object stays {} on its line.
    EXPECT_EQ(jsonObject({jsonMember("z", "1"), jsonMember("a", "[1, {\"y\": 2, \"b\": null}]"),
                          jsonMember("m", "{}")}),
              "{\n  \"z\": 1,\n  \"a\": [\n    1,\n    {\n      \"y\": 2,\n      \"b\": null\n    "
              "}\n  ],\n"
              "  \"m\": {}\n}\n");
    EXPECT_EQ(jsonObject({}), "{}\n");
}

TEST(JsonWriting, TextThatIsNotUtf8IsTakenAsWindows1252) {
    // 0x80, 0x93 and 0x94 are the euro sign and curly quotes in Windows-1252 but control
    // characters in Latin-1, so they tell the two apart.
    EXPECT_EQ(jsonString("caf\xe9 \x80 \x93x\x94"),
              "\"caf\xc3\xa9 \xe2\x82\xac \xe2\x80\x9cx\xe2\x80\x9d\"");
    // Valid UTF-8 passes unchanged; converting it again would garble it.
    EXPECT_EQ(jsonString("caf\xc3\xa9"), "\"caf\xc3\xa9\"");
    EXPECT_EQ(jsonMember("\xb5V", "1").keyText, "\"\xc2\xb5V\"");
    // The value has already been through jsonString, so this also checks that it is not converted
    // twice.
    EXPECT_EQ(jsonObject({jsonMember("unit\xb5", jsonString("\xb5V"))}),
              "{\n  \"unit\xc2\xb5\": \"\xc2\xb5V\"\n}\n");
}

TEST(JsonWriting, ForAPageMarkupCharactersAreEscapedToo) {
    EXPECT_EQ(jsonStringForPage("</script><b a='1'>&amp;\"\t"),
              "\"\\u003c/script\\u003e\\u003cb a='1'\\u003e\\u0026amp;\\\"\\t\"");
    EXPECT_EQ(jsonStringForPage("caf\xe9"), "\"caf\xc3\xa9\"");
}

}  // namespace
