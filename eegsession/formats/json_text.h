// JSON as the dataset's files and the live page's state hold it: strings
// escaped for writing, and objects that another tool wrote read member by
// member, so that their members are kept, in their order and with their
// values, and only missing ones are added. Objects are written two spaces a
// level, the layout of the library that reads and writes them.
#pragma once

#include <optional>
#include <string>
#include <vector>

// `text` as a JSON string: converted to UTF-8 the way the EDF export
// converts it when it is not UTF-8 already, then quotes, backslashes and
// control characters escaped, everything else as it is.
std::string jsonString(const std::string& text);

// As jsonString, with < > & also escaped (\u003c ...), so that the text can
// stand inside a page's markup or script as well.
std::string jsonStringForPage(const std::string& text);

// One member of an object: its key as text, and key and value as JSON.
struct JsonMember {
    std::string key;        // decoded
    std::string keyText;    // "\"key\"" as JSON writes it
    std::string valueText;  // the value as JSON, in the library's layout
};

// A member of ours: `valueText` is JSON already.
JsonMember jsonMember(const std::string& key, const std::string& valueText);

// "{\n  \"key\": value,\n ...\n}\n", members in their order.
std::string jsonObject(const std::vector<JsonMember>& members);

// The top-level members of a JSON object, or nothing when `bytes` is not a
// JSON object in UTF-8, holds a key twice in one object or a number beyond a
// double's range (what is wrong goes to `what`).
std::optional<std::vector<JsonMember>> readJsonObject(const std::string& bytes, std::string* what);

// `bytes`' object with those of `ours` added whose keys it lacks, or nothing
// when it lacks none (the file stays as it is). Throws SessionError naming
// `file` when `bytes` is not a JSON object.
std::optional<std::string> withMembersAdded(const std::string& bytes,
                                            const std::vector<JsonMember>& ours,
                                            const std::string& file);
