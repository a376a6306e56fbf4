// JSON as the dataset's sidecar files hold it: strings escaped for writing,
// and objects that another tool wrote read member by member, so that their
// members are kept exactly as written and only missing ones are added.
#pragma once

#include <optional>
#include <string>
#include <vector>

// `text` (UTF-8) as a JSON string: quotes, backslashes and control
// characters escaped, everything else as it is.
std::string jsonString(const std::string& text);

// One member of an object: its key as text, and key and value as written.
struct JsonMember {
    std::string key;        // decoded
    std::string keyText;    // "\"key\"" as written
    std::string valueText;  // the value as written
};

// A member of ours: `valueText` is JSON already.
JsonMember jsonMember(const std::string& key, const std::string& valueText);

// "{\n  \"key\": value,\n ...\n}\n", members in their order.
std::string jsonObject(const std::vector<JsonMember>& members);

// The top-level members of a JSON object, or nothing when `bytes` is not a
// JSON object in UTF-8 (what is wrong goes to `what`).
std::optional<std::vector<JsonMember>> readJsonObject(const std::string& bytes, std::string* what);

// `bytes`' object with those of `ours` added whose keys it lacks, or nothing
// when it lacks none (the file stays as it is). Throws SessionError naming
// `file` when `bytes` is not a JSON object.
std::optional<std::string> withMembersAdded(const std::string& bytes,
                                            const std::vector<JsonMember>& ours,
                                            const std::string& file);
