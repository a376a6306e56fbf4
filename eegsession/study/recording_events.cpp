// Both tables are read with the dataset tables' own reader, so a row of the
// wrong length is refused as it is everywhere else; a row's line is its
// index after the header.
#include "study/recording_events.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>

#include "formats/tsv_table.h"
#include "frame/messages.h"
#include "session/input_file.h"

namespace fs = std::filesystem;

namespace {

// Turns a recording's events and channels tables into the conditions, markers and channel name the
// study works with. Both readers go through readStudyTable and look columns up by name, so column
// order does not matter. Failures take two ways: a malformed field ends the read with an error
// naming file and line, while a missing column or channel returns nothing and leaves the reason in
// `why`.
const char* const NOT_GIVEN = "n/a";

std::optional<std::size_t> columnOf(const TsvTable& table, const std::string& name) {
    const auto at = std::find(table.columns.begin(), table.columns.end(), name);
    if (at == table.columns.end()) return std::nullopt;
    return static_cast<std::size_t>(at - table.columns.begin());
}

long long lineOf(std::size_t row) { return static_cast<long long>(row) + 2; }

double secondsField(const fs::path& path, std::size_t row, const std::string& column, const std::string& text) {
    char* end = nullptr;
    // strtod sets errno on a range error but does not clear it on success, so an old value would
    // be mistaken for a failure here.
    errno = 0;
    const double value = std::strtod(text.c_str(), &end);
    // strtod stops at the first character it cannot use, so comparing `end` with the text's end
    // refuses "1.5s". It also reads hexadecimal, "inf" and "nan", which the search for x, n and i
    // keeps out.
    if (text.empty() || end != text.c_str() + text.size() || errno == ERANGE || !std::isfinite(value) ||
        text.find_first_of("xXnNiI") != std::string::npos) {
        failAt(path.string(), lineOf(row), column + " '" + text + "' is not a number of seconds");
    }
    return value;
}

float markerValue(const fs::path& path, std::size_t row, const std::string& text) {
    if (text == "invalid") return -2.0f;
    char* end = nullptr;
    const float value = std::strtof(text.c_str(), &end);
    if (text.empty() || end != text.c_str() + text.size()) {
        failAt(path.string(), lineOf(row), "the TAV marker's value '" + text +
                                               "' is neither a number nor invalid");
    }
    return value;
}

StudyMarker markerOf(const fs::path& path, std::size_t row, double onset, const std::string& value) {
    // Each marker covers ten seconds: onset 0 gives 1, 9.9 still gives 1, and 25 gives floor(2.5)
    // + 1 = 3. A negative onset such as -0.5 gives 0 and is refused.
    const double number = std::floor(onset / 10.0) + 1.0;
    if (number < 1.0) failAt(path.string(), lineOf(row), "a TAV marker's onset lies before the recording");
    // Both bounds are tested before the cast below, as converting a double outside the range of
    // long long is undefined.
    if (number >= 1e15) failAt(path.string(), lineOf(row), "a TAV marker's onset lies beyond any recording");
    return StudyMarker{static_cast<long long>(number), markerValue(path, row, value)};
}

}  // namespace

std::string readStudyText(const fs::path& path) {
    // Spreadsheets and older editors save UTF-8 with a byte order mark, which the validator lets pass.
    const std::string bytes = readWholeFile(path);
    // Left in place, the mark would cling to the first column's name, and a lookup by that name
    // would miss it.
    return bytes.rfind("\xEF\xBB\xBF", 0) == 0 ? bytes.substr(3) : bytes;
}

TsvTable readStudyTable(const fs::path& path, const std::string& keyColumn) {
    return readTsv(readStudyText(path), path.string(), keyColumn);
}

bool isCondition(const std::string& trialType) {
    return trialType != MARKER_TYPE && trialType != "dropped" && trialType.rfind("BAD_", 0) != 0 &&
           trialType != NOT_GIVEN;
}

std::optional<RecordingEvents> readEvents(const fs::path& path, std::string* why) {
    const TsvTable table = readStudyTable(path, "onset");
    const std::optional<std::size_t> type = columnOf(table, "trial_type");
    const std::optional<std::size_t> duration = columnOf(table, "duration");
    const std::optional<std::size_t> value = columnOf(table, "value");
    if (!type || !duration) {
        *why = std::string("its events table has no ") + (type ? "duration" : "trial_type") + " column";
        return std::nullopt;
    }
    RecordingEvents events;
    for (std::size_t r = 0; r < table.rows.size(); ++r) {
        const std::vector<std::string>& row = table.rows[r];
        const std::string& trialType = row[*type];
        if (trialType == NOT_GIVEN) ++events.untyped;
        // Skipped rows leave before their onset and duration are parsed, so an n/a there in a
        // dropped or BAD_ event does not stop the read.
        if (trialType != MARKER_TYPE && !isCondition(trialType)) continue;
        const double onset = secondsField(path, r, "onset", row[*columnOf(table, "onset")]);
        if (trialType == MARKER_TYPE) {
            // Without a value column the marker gets an empty text, which markerValue refuses. The
            // column is thus needed only by tables that have markers.
            events.markers.push_back(markerOf(path, r, onset, value ? row[*value] : std::string()));
            continue;
        }
        const std::string& length = row[*duration];
        events.conditions[trialType].push_back(
            EventSpan{onset, length == NOT_GIVEN ? 0.0 : secondsField(path, r, "duration", length)});
    }
    // Stable, so markers that share a number, such as onsets 12 and 15 (both 2), stay in table
    // order.
    std::stable_sort(events.markers.begin(), events.markers.end(),
                     [](const StudyMarker& a, const StudyMarker& b) { return a.number < b.number; });
    return events;
}

std::optional<std::string> firstEegChannel(const fs::path& path, std::string* why) {
    const TsvTable table = readStudyTable(path, "name");
    const std::optional<std::size_t> type = columnOf(table, "type");
    const std::size_t name = *columnOf(table, "name");
    // Without a type column the loop runs over an empty list, so both failures reach the same
    // message below.
    for (const std::vector<std::string>& row : type ? table.rows : std::vector<std::vector<std::string>>{}) {
        if (row[*type] == "EEG") return row[name];
    }
    *why = type ? "its channels table types no channel as EEG" : "its channels table has no type column";
    return std::nullopt;
}
