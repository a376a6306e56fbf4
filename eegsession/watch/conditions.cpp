// --conditions: splitting, trimming, the text's encoding and the rules.
#include "watch/conditions.h"

#include "frame/command_line.h"
#include "frame/messages.h"
#include "session/input_file.h"
#include "session/text_encoding.h"

namespace {

// A name already converted and trimmed but not yet checked. `where` travels along only so that
// refuse() can point at the line.
struct Candidate {
    std::string text;
    std::string where;  // "FILE:LINE: " for a name from a file, else empty
};

// The range from '\t' to '\r' takes in the line feed and carriage return, so a file with CRLF line
// ends leaves no '\r' on its names.
bool isSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

std::string trimmed(const std::string& text) {
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && isSpace(text[begin])) ++begin;
    while (end > begin && isSpace(text[end - 1])) --end;
    return text.substr(begin, end - begin);
}

[[noreturn]] void refuse(const Candidate& name, const std::string& rule) {
    throw CommandLineError{"--conditions: " + name.where + "'" + name.text + "' " + rule};
}

// C0 controls, tab among them, DEL, and the C1 controls U+0080 to U+009F.
bool hasControlCharacter(const std::string& text) {
    for (std::size_t k = 0; k < text.size(); ++k) {
        // Where char is signed, bytes from 0x80 up are negative and would all pass the test below
        // as controls, refusing every name outside ASCII.
        const unsigned char c = static_cast<unsigned char>(text[k]);
        if (c < 0x20 || c == 0x7F) return true;
        // U+0080 to U+009F are the byte 0xC2 and then 0x80 to 0x9F. The second byte alone proves
        // nothing: "É" is C3 89 and passes.
        if (c == 0xC2 && k + 1 < text.size()) {
            const unsigned char next = static_cast<unsigned char>(text[k + 1]);
            if (next >= 0x80 && next <= 0x9F) return true;
        }
    }
    return false;
}

std::vector<Candidate> splitList(const std::string& list) {
    std::vector<Candidate> names;
    std::size_t start = 0;
    for (;;) {
        const std::size_t comma = list.find(',', start);
        // Without a further comma the length is still more than what remains, and substr stops at
        // the end. Empty pieces are kept for checkName to refuse: "a,,b" gives three candidates,
        // and an empty list gives one.
        names.push_back({trimmed(textAsUtf8(list.substr(start, comma - start))), ""});
        if (comma == std::string::npos) return names;
        start = comma + 1;
    }
}

std::vector<Candidate> readNameFile(const std::string& file) {
    std::string bytes;
    try {
        bytes = readWholeFile(file);
    } catch (const SessionError& error) {
        throw CommandLineError{"--conditions: " + file + ": " + error.what()};
    }
    bytes = textAsUtf8(bytes);
    // A byte order mark left in place would become part of the first name.
    if (bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) bytes.erase(0, 3);
    std::vector<Candidate> names;
    long long line = 1;
    for (std::size_t start = 0; start < bytes.size(); ++line) {
        std::size_t end = bytes.find('\n', start);
        if (end == std::string::npos) end = bytes.size();
        const std::string name = trimmed(bytes.substr(start, end - start));
        // Blank lines are skipped here, whereas an empty piece between commas is refused.
        if (!name.empty()) names.push_back({name, file + ":" + std::to_string(line) + ": "});
        start = end + 1;
    }
    return names;
}

// Throws at the first rule broken. `earlier` holds only names that passed, and they are compared
// byte for byte, so "Rest" and "rest" are different names.
void checkName(const Candidate& name, const std::vector<std::string>& earlier) {
    if (name.text.empty()) refuse(name, "is empty: give every condition a name");
    // Bytes count, not characters: 98 pass, 99 do not, and an "é" takes two.
    if (name.text.size() > static_cast<std::size_t>(LONGEST_CONDITION)) {
        refuse(name, "is " + std::to_string(name.text.size()) + " bytes long; the analyser reads at most " +
                         std::to_string(LONGEST_CONDITION));
    }
    if (hasControlCharacter(name.text)) refuse(name, "holds a tab or a control character");
    for (const std::string& other : earlier) {
        if (other == name.text) refuse(name, "is given twice; every condition needs a name of its own");
    }
}

// May cut a UTF-8 character in half, so the result serves for comparison only, never for display.
std::string reported(const std::string& name) {
    return name.substr(0, static_cast<std::size_t>(REPORTED_CONDITION_BYTES));
}

}  // namespace

ConditionList parseConditions(const std::string& argument) {
    const bool fromFile = !argument.empty() && argument[0] == '@';
    const std::vector<Candidate> candidates =
        fromFile ? readNameFile(argument.substr(1)) : splitList(argument);
    // Only a file can give no candidates, since splitList returns at least one, so substr(1) drops
    // the '@'.
    if (candidates.empty()) {
        throw CommandLineError{"--conditions: " + argument.substr(1) + " holds no name"};
    }
    if (candidates.size() > static_cast<std::size_t>(MOST_CONDITIONS)) {
        throw CommandLineError{"--conditions: " + std::to_string(candidates.size()) +
                               " names; at most " + std::to_string(MOST_CONDITIONS) +
                               ", one for each key 1 to 9"};
    }
    ConditionList list;
    for (const Candidate& name : candidates) {
        checkName(name, list.names);
        // Equal names were refused just above, so these differ after the shared start: "Eyes
        // closed 1" and "Eyes closed 2" both show as "Eyes close". Each such pair gets its own
        // warning, and the names are still accepted.
        for (const std::string& other : list.names) {
            if (reported(other) == reported(name.text)) {
                list.warnings.push_back("'" + other + "' and '" + name.text +
                                        "' begin with the same " +
                                        std::to_string(REPORTED_CONDITION_BYTES) +
                                        " bytes, all the analyser's report shows of a name");
            }
        }
        list.names.push_back(name.text);
    }
    return list;
}
