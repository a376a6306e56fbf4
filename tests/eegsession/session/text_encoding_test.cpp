// Texts as UTF-8: valid UTF-8 kept, everything else read as Windows-1252.
#include "session/text_encoding.h"

#include <gtest/gtest.h>

#include "../../bandstats/case_name.h"
#include "standard_tables.h"

namespace {

// For valid input the expected utf8 repeats bytes unchanged; for anything else it is the
// Windows-1252 reading of every byte, including bytes that formed good sequences.
struct EncodingCase {
    const char* what;
    std::string bytes;
    bool valid;
    std::string utf8;
};

// GoogleTest finds this overload through the argument's namespace, so a failing case prints its
// name.
void PrintTo(const EncodingCase& c, std::ostream* out) { *out << c.what; }

class TextEncoding : public ::testing::TestWithParam<EncodingCase> {};

TEST_P(TextEncoding, KeepsUtf8AndConvertsWindows1252) {
    const EncodingCase& c = GetParam();
    EXPECT_EQ(isValidUtf8(c.bytes), c.valid);
    EXPECT_EQ(textAsUtf8(c.bytes), c.utf8);
    // Holds for the refused inputs too: whatever comes in, the output must pass the same check.
    EXPECT_TRUE(isValidUtf8(textAsUtf8(c.bytes)));
}

// The refusals show the fallback byte by byte. ED A0 80 would encode a surrogate, so it is read as
// three characters: ED gives C3 AD, A0 gives C2 A0 and 80 gives the euro sign, E2 82 AC.
INSTANTIATE_TEST_SUITE_P(
    Cases, TextEncoding,
    ::testing::Values(
        EncodingCase{"ascii with quotes", "say \"ah\" 'o'", true, "say \"ah\" 'o'"},
        EncodingCase{"empty", "", true, ""},
        EncodingCase{"utf8 two three and four bytes", "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80",
                     true, "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80"},
        EncodingCase{"latin letter as notepad saves it", "caf\xE9", false, "caf\xC3\xA9"},
        EncodingCase{"euro sign and curly quotes", "\x80 \x93x\x94", false,
                     "\xE2\x82\xAC \xE2\x80\x9Cx\xE2\x80\x9D"},
        EncodingCase{"undefined bytes become the replacement character",
                     std::string("\x81\x8D\x8F\x90\x9D"), false,
                     "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
        EncodingCase{"overlong form is not utf8", "\xC0\xAF", false, "\xC3\x80\xC2\xAF"},
        EncodingCase{"surrogate is not utf8", "\xED\xA0\x80", false, "\xC3\xAD\xC2\xA0\xE2\x82\xAC"},
        EncodingCase{"beyond u10ffff is not utf8", "\xF4\x90\x80\x80", false,
                     "\xC3\xB4\xEF\xBF\xBD\xE2\x82\xAC\xE2\x82\xAC"},
        EncodingCase{"cut sequence at the end", "ab\xC3", false, "ab\xC3\x83"},
        EncodingCase{"one stray byte converts the whole text", "\xC3\xA9 \xE9", false,
                     "\xC3\x83\xC2\xA9 \xC3\xA9"}),
    NameByWhat());

// Every byte of Windows-1252, alone after a byte that is no UTF-8 (so the
// text is read as Windows-1252), and all of them in one text.
TEST(Windows1252, EveryByteBecomesItsCharacter) {
    std::string all;
    std::string allUtf8;
    for (int b = 1; b <= 0xFF; ++b) {
        const unsigned char byte = static_cast<unsigned char>(b);
        // E9 opens a three-byte sequence, and only one byte follows, so the pair can't be valid
        // UTF-8 whatever that byte is. Without it, bytes 01 to 7F would be kept as ASCII and never
        // reach the conversion.
        const std::string text = std::string("\xE9") + static_cast<char>(byte);
        EXPECT_EQ(textAsUtf8(text), "\xC3\xA9" + eegtest::windows1252Character(byte)) << "byte " << b;
        EXPECT_EQ(windows1252ToUtf8(std::string(1, static_cast<char>(byte))),
                  eegtest::windows1252Character(byte)) << "byte " << b;
        all += static_cast<char>(byte);
        allUtf8 += eegtest::windows1252Character(byte);
    }
    // Byte 80 follows 7F here, a continuation byte with no lead, so the whole text counts as
    // Windows-1252.
    EXPECT_EQ(textAsUtf8(all), allUtf8);
    // Zero is built with an explicit length, since a literal would end at it and give an empty
    // string.
    EXPECT_EQ(windows1252ToUtf8(std::string(1, '\0')), std::string(1, '\0'));
}

}  // namespace
