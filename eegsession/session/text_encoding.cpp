// UTF-8 validation and the Windows-1252 table.
#include "session/text_encoding.h"

namespace {

// The code points of 0x80 to 0x9F; 0 marks the five undefined bytes.
const unsigned short WINDOWS_1252_HIGH[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// Stands in for the bytes whose table entry is 0; as a three-byte character it comes out as EF BF
// BD.
const unsigned REPLACEMENT_CHARACTER = 0xFFFD;

// Writes one to three bytes, which covers code points up to U+FFFF; the table's 16-bit entries and
// plain bytes never exceed that. 0x20AC, for example, splits into 2, 0x02 and 0x2C and comes out
// as E2 82 AC.
void appendUtf8(std::string* out, unsigned codePoint) {
    if (codePoint < 0x80) {
        *out += static_cast<char>(codePoint);
    } else if (codePoint < 0x800) {
        *out += static_cast<char>(0xC0 | (codePoint >> 6));
        *out += static_cast<char>(0x80 | (codePoint & 0x3F));
    } else {
        *out += static_cast<char>(0xE0 | (codePoint >> 12));
        *out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        *out += static_cast<char>(0x80 | (codePoint & 0x3F));
    }
}

bool isContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// The length of the well-formed sequence at `at`, or 0 if there is none.
std::size_t sequenceLength(const std::string& text, std::size_t at) {
    // The cast matters where char is signed: a byte of 0x80 or above would otherwise be negative
    // and pass as ASCII.
    const unsigned char lead = static_cast<unsigned char>(text[at]);
    if (lead < 0x80) return 1;
    std::size_t length = 0;
    unsigned low = 0x80;  // bounds of the second byte, which rule out overlong
    unsigned high = 0xBF; // forms, surrogates and code points beyond U+10FFFF
    // 0xC0 and 0xC1 are left out because they could only begin overlong forms of ASCII.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return 0;
    }
    // Must come before the second byte is read; a sequence cut off by the end of the text counts
    // as malformed.
    if (at + length > text.size()) return 0;
    const unsigned char second = static_cast<unsigned char>(text[at + 1]);
    if (second < low || second > high) return 0;
    for (std::size_t k = 2; k < length; ++k) {
        if (!isContinuation(static_cast<unsigned char>(text[at + k]))) return 0;
    }
    return length;
}

}  // namespace

bool isValidUtf8(const std::string& text) {
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t length = sequenceLength(text, at);
        if (length == 0) return false;
        // The length is at least 1 here, so the loop always advances; an empty text is valid.
        at += length;
    }
    return true;
}

std::string windows1252ToUtf8(const std::string& text) {
    std::string out;
    out.reserve(text.size() * 2);
    for (char c : text) {
        const unsigned char byte = static_cast<unsigned char>(c);
        unsigned codePoint = byte;
        if (byte >= 0x80 && byte <= 0x9F) {
            codePoint = WINDOWS_1252_HIGH[byte - 0x80];
            if (codePoint == 0) codePoint = REPLACEMENT_CHARACTER;
        }
        appendUtf8(&out, codePoint);
    }
    return out;
}

std::string textAsUtf8(const std::string& text) {
    // The choice is made for the whole text: one malformed byte sends all of it through the table,
    // so a correct C3 A9 elsewhere in it becomes two characters instead of one.
    return isValidUtf8(text) ? text : windows1252ToUtf8(text);
}
