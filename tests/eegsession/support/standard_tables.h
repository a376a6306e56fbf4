// Tables of standards, written out here from the standards themselves (not
// from our code), so that a test compares a conversion against all of its
// entries: Unicode's control pictures and Windows-1252's bytes 0x80 to 0x9F,
// each as the UTF-8 bytes of the character.
#pragma once

#include <string>

namespace eegtest {

// U+2400 to U+241F for the C0 controls 0x00 to 0x1F, then U+2421 for DEL.
inline const char* const kControlPictures[33] = {
    "\xE2\x90\x80", "\xE2\x90\x81", "\xE2\x90\x82", "\xE2\x90\x83", "\xE2\x90\x84", "\xE2\x90\x85",
    "\xE2\x90\x86", "\xE2\x90\x87", "\xE2\x90\x88", "\xE2\x90\x89", "\xE2\x90\x8A", "\xE2\x90\x8B",
    "\xE2\x90\x8C", "\xE2\x90\x8D", "\xE2\x90\x8E", "\xE2\x90\x8F", "\xE2\x90\x90", "\xE2\x90\x91",
    "\xE2\x90\x92", "\xE2\x90\x93", "\xE2\x90\x94", "\xE2\x90\x95", "\xE2\x90\x96", "\xE2\x90\x97",
    "\xE2\x90\x98", "\xE2\x90\x99", "\xE2\x90\x9A", "\xE2\x90\x9B", "\xE2\x90\x9C", "\xE2\x90\x9D",
    "\xE2\x90\x9E", "\xE2\x90\x9F", "\xE2\x90\xA1"};

// The picture of control byte `c` (0x00 to 0x1F, or 0x7F).
inline std::string controlPicture(unsigned char c) { return kControlPictures[c == 0x7F ? 32 : c]; }

// Windows-1252 0x80 to 0x9F; its five undefined bytes (81, 8D, 8F, 90, 9D)
// as U+FFFD, the replacement character.
inline const char* const kWindows1252High[32] = {
    "\xE2\x82\xAC" /* 80 euro */, "\xEF\xBF\xBD" /* 81 */,  "\xE2\x80\x9A" /* 82 */,
    "\xC6\x92" /* 83 f hook */,   "\xE2\x80\x9E" /* 84 */,  "\xE2\x80\xA6" /* 85 ellipsis */,
    "\xE2\x80\xA0" /* 86 */,      "\xE2\x80\xA1" /* 87 */,  "\xCB\x86" /* 88 */,
    "\xE2\x80\xB0" /* 89 */,      "\xC5\xA0" /* 8A S caron */, "\xE2\x80\xB9" /* 8B */,
    "\xC5\x92" /* 8C OE */,       "\xEF\xBF\xBD" /* 8D */,  "\xC5\xBD" /* 8E Z caron */,
    "\xEF\xBF\xBD" /* 8F */,      "\xEF\xBF\xBD" /* 90 */,  "\xE2\x80\x98" /* 91 */,
    "\xE2\x80\x99" /* 92 */,      "\xE2\x80\x9C" /* 93 */,  "\xE2\x80\x9D" /* 94 */,
    "\xE2\x80\xA2" /* 95 bullet */, "\xE2\x80\x93" /* 96 en dash */, "\xE2\x80\x94" /* 97 em dash */,
    "\xCB\x9C" /* 98 */,          "\xE2\x84\xA2" /* 99 trade mark */, "\xC5\xA1" /* 9A s caron */,
    "\xE2\x80\xBA" /* 9B */,      "\xC5\x93" /* 9C oe */,   "\xEF\xBF\xBD" /* 9D */,
    "\xC5\xBE" /* 9E z caron */,  "\xC5\xB8" /* 9F Y diaeresis */};

// Windows-1252 byte `b` as UTF-8: ASCII as it is, 0x80 to 0x9F from the
// table, 0xA0 to 0xFF the code point of the same number (Latin-1).
inline std::string windows1252Character(unsigned char b) {
    if (b < 0x80) return std::string(1, static_cast<char>(b));
    if (b < 0xA0) return kWindows1252High[b - 0x80];
    return b < 0xC0 ? std::string{'\xC2', static_cast<char>(b)}
                    : std::string{'\xC3', static_cast<char>(b - 0x40)};
}

}  // namespace eegtest
