// The five characters HTML gives a meaning escaped, and C0 controls and DEL
// as the pictures U+2400 to U+2421.
#include "formats/html_text.h"

#include "session/text_encoding.h"

namespace {

void appendControlPicture(std::string* out, unsigned char c) {
    // U+2400 + c for C0 controls, U+2421 for DEL; all three bytes long.
    const unsigned code = c == 0x7F ? 0x2421u : 0x2400u + c;
    *out += static_cast<char>(0xE0 | (code >> 12));
    *out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    *out += static_cast<char>(0x80 | (code & 0x3F));
}

}  // namespace

std::string escaped(const std::string& utf8) {
    std::string out;
    out.reserve(utf8.size());
    for (const char ch : utf8) {
        const unsigned char c = static_cast<unsigned char>(ch);
        switch (ch) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&#39;"; break;
            default:
                if (c < 0x20 || c == 0x7F) {
                    appendControlPicture(&out, c);
                } else {
                    out += ch;
                }
        }
    }
    return out;
}

std::string fileText(const std::string& bytes) { return escaped(textAsUtf8(bytes)); }
