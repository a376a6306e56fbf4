// JSON by nlohmann-json: objects read into its ordered form, so members keep
// the order another tool wrote them in, and written with its layout (two
// spaces a level). What the library would let through and a dataset must not
// hold is refused on the way in: a key twice in one object (which value
// would count?), and nesting deep enough to exhaust the stack on the way out
// (the writer descends recursively). A number no double holds the library
// refuses itself.
#include "formats/json_text.h"

#include <nlohmann/json.hpp>
#include <set>

#include "frame/messages.h"
#include "session/text_encoding.h"

namespace {

using Json = nlohmann::ordered_json;

const int DEEPEST = 512;

struct Refusal {
    std::string what;
};

// Which keys each open object has shown so far; the parser calls back for
// every event, innermost object last.
class KeyWatch {
  public:
    bool operator()(int depth, Json::parse_event_t event, Json& parsed) {
        // A container's start comes with the depth outside it.
        const bool opens =
            event == Json::parse_event_t::object_start || event == Json::parse_event_t::array_start;
        if (opens && depth >= DEEPEST) {
            throw Refusal{"nests deeper than " + std::to_string(DEEPEST) + " levels"};
        }
        switch (event) {
            case Json::parse_event_t::object_start: open_.emplace_back(); break;
            case Json::parse_event_t::object_end: open_.pop_back(); break;
            case Json::parse_event_t::key:
                if (!open_.back().insert(parsed.get<std::string>()).second) {
                    throw Refusal{"holds the key " + parsed.dump() + " twice in one object"};
                }
                break;
            default: break;
        }
        return true;
    }

  private:
    std::vector<std::set<std::string>> open_;
};

// A member's value in the library's layout, as a document of its own;
// jsonObject lays it out again at its level.
std::string memberText(const Json& value) { return value.dump(2); }

}  // namespace

std::string jsonString(const std::string& text) { return Json(textAsUtf8(text)).dump(); }

std::string jsonStringForPage(const std::string& text) {
    std::string out;
    for (const char ch : jsonString(text)) {
        switch (ch) {
            case '<': out += "\\u003c"; break;
            case '>': out += "\\u003e"; break;
            case '&': out += "\\u0026"; break;
            default: out += ch;
        }
    }
    return out;
}

JsonMember jsonMember(const std::string& key, const std::string& valueText) {
    return JsonMember{key, jsonString(key), valueText};
}

std::string jsonObject(const std::vector<JsonMember>& members) {
    Json object = Json::object();
    for (const JsonMember& member : members) {
        object[textAsUtf8(member.key)] = Json::parse(member.valueText);
    }
    return object.dump(2) + "\n";
}

std::optional<std::vector<JsonMember>> readJsonObject(const std::string& bytes, std::string* what) {
    *what = "is not a JSON object in UTF-8";
    if (!isValidUtf8(bytes)) return std::nullopt;
    Json document;
    try {
        document = Json::parse(bytes, KeyWatch());
    } catch (const Refusal& refusal) {
        *what = refusal.what;
        return std::nullopt;
    } catch (const Json::out_of_range&) {
        *what = "holds a number too large for a double";
        return std::nullopt;
    } catch (const Json::exception&) {
        return std::nullopt;
    }
    if (!document.is_object()) return std::nullopt;
    std::vector<JsonMember> members;
    for (const auto& member : document.items()) {
        members.push_back(
            JsonMember{member.key(), Json(member.key()).dump(), memberText(member.value())});
    }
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
