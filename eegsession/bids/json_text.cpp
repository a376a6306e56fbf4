// A small, strict JSON reader that only walks: it checks a whole document
// without building it, iteratively (no depth limit to overflow), and keeps
// the spans of the top-level members.
#include "bids/json_text.h"

#include <cstdio>

#include "frame/messages.h"
#include "session/text_encoding.h"

namespace {

// Walks JSON text with a cursor that the read functions push forward past whatever they accept. A
// read that returns false may leave the cursor partway, so its callers give up, or try on a copy.
// readJsonObject checks the encoding, then takes the top-level members one by one: readMember
// decodes the key, while skipValue only passes over the value so that its source text can be cut
// out unchanged. withMembersAdded compares decoded keys and hands the kept texts to jsonObject.
// The cursor refers to the text without copying it, so the text must outlive it.
struct Cursor {
    const std::string& text;
    std::size_t at;

    bool atEnd() const { return at >= text.size(); }
    // The '\0' given at the end matches none of the characters the rules look for, so callers can
    // compare without testing for the end first.
    char peek() const { return atEnd() ? '\0' : text[at]; }
};

void skipSpace(Cursor* c) {
    while (!c->atEnd() && (c->peek() == ' ' || c->peek() == '\t' || c->peek() == '\n' ||
                           c->peek() == '\r')) {
        ++c->at;
    }
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// On failure the cursor stays at the character that is no hex digit. "00e9" gives 0, 0, 14 and
// then 14 * 16 + 9 = 233.
bool readHex4(Cursor* c, unsigned* value) {
    *value = 0;
    for (int k = 0; k < 4; ++k) {
        const int digit = c->atEnd() ? -1 : hexValue(c->peek());
        if (digit < 0) return false;
        *value = *value * 16 + static_cast<unsigned>(digit);
        ++c->at;
    }
    return true;
}

// The lead byte tells how many bytes follow, with six bits in each: 0xE9 becomes 0xC3 0xA9, and
// 0x20AC becomes 0xE2 0x82 0xAC.
void appendUtf8(std::string* out, unsigned code) {
    if (code < 0x80) {
        *out += static_cast<char>(code);
    } else if (code < 0x800) {
        *out += static_cast<char>(0xC0 | (code >> 6));
        *out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        *out += static_cast<char>(0xE0 | (code >> 12));
        *out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        *out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        *out += static_cast<char>(0xF0 | (code >> 18));
        *out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        *out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        *out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

// A \u escape after its backslash and 'u'; a surrogate pair counts as one.
bool readUnicodeEscape(Cursor* c, std::string* decoded) {
    unsigned code = 0;
    if (!readHex4(c, &code)) return false;
    if (code >= 0xD800 && code <= 0xDBFF && c->text.compare(c->at, 2, "\\u") == 0) {
        // A second cursor looks ahead, so when no low half follows, `c` still stands before that
        // backslash and readString reads it as an escape of its own.
        Cursor low{c->text, c->at + 2};
        unsigned second = 0;
        if (readHex4(&low, &second) && second >= 0xDC00 && second <= 0xDFFF) {
            // Each half carries ten bits: D83D and DE00 give 0x10000 + (0x3D << 10) + 0x200 =
            // 0x1F600.
            code = 0x10000 + ((code - 0xD800) << 10) + (second - 0xDC00);
            c->at = low.at;
        }
    }
    appendUtf8(decoded, code);
    return true;
}

// Starts on the opening quote and ends just past the closing one. The text is appended to
// *decoded, which is not cleared first.
bool readString(Cursor* c, std::string* decoded) {
    if (c->peek() != '"') return false;
    ++c->at;
    for (;;) {
        if (c->atEnd()) return false;
        const char ch = c->text[c->at++];
        if (ch == '"') return true;
        // Without the cast, bytes of UTF-8 above 0x7F would be negative where char is signed and
        // be refused as control characters.
        if (static_cast<unsigned char>(ch) < 0x20) return false;
        if (ch != '\\') {
            *decoded += ch;
            continue;
        }
        if (c->atEnd()) return false;
        const char escape = c->text[c->at++];
        // The two strings run in parallel: 'n' is at index 5 of PLAIN, and the line feed is at
        // index 5 of MEANING. Their order must stay the same.
        static const char* const PLAIN = "\"\\/bfnrt";
        static const char* const MEANING = "\"\\/\b\f\n\r\t";
        bool known = false;
        for (int k = 0; PLAIN[k] != '\0'; ++k) {
            if (escape == PLAIN[k]) {
                *decoded += MEANING[k];
                known = true;
            }
        }
        if (!known && (escape != 'u' || !readUnicodeEscape(c, decoded))) return false;
    }
}

bool readDigits(Cursor* c) {
    const std::size_t first = c->at;
    while (c->peek() >= '0' && c->peek() <= '9') ++c->at;
    return c->at > first;
}

bool readNumber(Cursor* c) {
    if (c->peek() == '-') ++c->at;
    // A leading zero stands alone: of "012" only the 0 is taken, and the 1 left at the cursor is
    // then refused as neither a comma nor a closing bracket.
    if (c->peek() == '0') {
        ++c->at;
    } else if (!readDigits(c)) {
        return false;
    }
    if (c->peek() == '.') {
        ++c->at;
        if (!readDigits(c)) return false;
    }
    if (c->peek() == 'e' || c->peek() == 'E') {
        ++c->at;
        if (c->peek() == '+' || c->peek() == '-') ++c->at;
        if (!readDigits(c)) return false;
    }
    return true;
}

bool readScalar(Cursor* c) {
    std::string ignored;
    if (c->peek() == '"') return readString(c, &ignored);
    for (const char* word : {"true", "false", "null"}) {
        if (c->text.compare(c->at, std::string(word).size(), word) == 0) {
            c->at += std::string(word).size();
            return true;
        }
    }
    return readNumber(c);
}

// "key" : before an object's value.
bool readKey(Cursor* c) {
    std::string ignored;
    skipSpace(c);
    if (!readString(c, &ignored)) return false;
    skipSpace(c);
    if (c->peek() != ':') return false;
    ++c->at;
    return true;
}

// After a value inside containers: commas, closing brackets. Returns false on
// a fault; sets *more when another value follows.
bool closeContainers(Cursor* c, std::string* open, bool* more) {
    *more = false;
    while (!open->empty()) {
        skipSpace(c);
        const char ch = c->peek();
        if (ch == ',') {
            ++c->at;
            *more = true;
            // An object needs a key after the comma, an array goes straight to the value. A
            // trailing comma fails either way: readKey finds no quote in {"a":1,}, and readScalar
            // finds no value in [1,].
            return open->back() == '[' || readKey(c);
        }
        if ((ch == '}' && open->back() == '{') || (ch == ']' && open->back() == '[')) {
            ++c->at;
            open->pop_back();
            continue;
        }
        return false;
    }
    return true;
}

// One whole value, containers and all.
bool skipValue(Cursor* c) {
    // For [1,{"a":2}] this grows to "[" and then "[{"; after the 2, closeContainers takes both
    // brackets off in one call, and the empty string ends the value.
    std::string open;  // the brackets still open, innermost last
    for (;;) {
        skipSpace(c);
        const char ch = c->peek();
        bool more = false;
        if (ch == '{' || ch == '[') {
            ++c->at;
            skipSpace(c);
            // An empty container is a finished value, so it goes on to closeContainers like a
            // scalar. This is the one place where a closing bracket may directly follow its
            // opening one.
            if (c->peek() == (ch == '{' ? '}' : ']')) {
                ++c->at;
            } else {
                open += ch;
                if (ch == '{' && !readKey(c)) return false;
                continue;
            }
        } else if (!readScalar(c)) {
            return false;
        }
        if (!closeContainers(c, &open, &more)) return false;
        if (!more) return true;
    }
}

bool readMember(Cursor* c, JsonMember* member) {
    skipSpace(c);
    const std::size_t keyStart = c->at;
    if (!readString(c, &member->key)) return false;
    member->keyText = c->text.substr(keyStart, c->at - keyStart);
    skipSpace(c);
    if (c->peek() != ':') return false;
    ++c->at;
    skipSpace(c);
    // Space before the value is already skipped and none is read after it, so from "a" : [1, 2] ,
    // the value text is exactly [1, 2].
    const std::size_t valueStart = c->at;
    if (!skipValue(c)) return false;
    member->valueText = c->text.substr(valueStart, c->at - valueStart);
    return true;
}

}  // namespace

std::string jsonString(const std::string& text) {
    std::string out = "\"";
    for (char ch : text) {
        const unsigned char byte = static_cast<unsigned char>(ch);
        if (ch == '"' || ch == '\\') {
            out += '\\';
            out += ch;
        } else if (ch == '\n') {
            out += "\\n";
        } else if (ch == '\t') {
            out += "\\t";
        } else if (ch == '\r') {
            out += "\\r";
        } else if (byte < 0x20 || byte == 0x7F) {
            // Backslash, 'u', four digits and the ending zero take 7 of the 8 bytes.
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", byte);
            out += escape;
        } else {
            out += ch;
        }
    }
    return out + "\"";
}

JsonMember jsonMember(const std::string& key, const std::string& valueText) {
    return JsonMember{key, jsonString(key), valueText};
}

// Keys and values go in as JSON already, with no escaping here; a value keeps its own inner line
// breaks and indentation. No members gives "{}\n".
std::string jsonObject(const std::vector<JsonMember>& members) {
    std::string text = "{";
    for (std::size_t k = 0; k < members.size(); ++k) {
        text += (k == 0 ? "\n  " : ",\n  ") + members[k].keyText + ": " + members[k].valueText;
    }
    return text + (members.empty() ? "}\n" : "\n}\n");
}

// `what` is set before any check, so it means something only when nothing is returned. Repeated
// keys are kept as separate members, in their order.
std::optional<std::vector<JsonMember>> readJsonObject(const std::string& bytes, std::string* what) {
    *what = "is not a JSON object in UTF-8";
    if (!isValidUtf8(bytes)) return std::nullopt;
    Cursor c{bytes, 0};
    skipSpace(&c);
    if (c.peek() != '{') return std::nullopt;
    ++c.at;
    std::vector<JsonMember> members;
    skipSpace(&c);
    if (c.peek() == '}') {
        ++c.at;
    } else {
        for (;;) {
            JsonMember member;
            if (!readMember(&c, &member)) return std::nullopt;
            members.push_back(member);
            skipSpace(&c);
            if (c.peek() == ',') {
                ++c.at;
                continue;
            }
            if (c.peek() != '}') return std::nullopt;
            ++c.at;
            break;
        }
    }
    skipSpace(&c);
    // Anything but space after the closing brace makes the whole document invalid.
    if (!c.atEnd()) return std::nullopt;
    return members;
}

std::optional<std::string> withMembersAdded(const std::string& bytes,
                                            const std::vector<JsonMember>& ours,
                                            const std::string& file) {
    std::string what;
    std::optional<std::vector<JsonMember>> members = readJsonObject(bytes, &what);
    if (!members) failOn(file, what + "; not changed");
    bool added = false;
    for (const JsonMember& member : ours) {
        bool there = false;
        for (const JsonMember& theirs : *members) there = there || theirs.key == member.key;
        if (!there) {
            members->push_back(member);
            added = true;
        }
    }
    if (!added) return std::nullopt;
    return jsonObject(*members);
}
