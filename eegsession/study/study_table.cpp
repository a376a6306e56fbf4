// Columns are named once, in FIXED_COLUMNS and the bands' names, and both the
// table and its dictionary walk them in the same order.
#include "study/study_table.h"

#include <charconv>

#include "bands/bands_tsv.h"
#include "bids/json_text.h"
#include "bids/tsv_table.h"
#include "session/text_encoding.h"

#ifndef EEGSESSION_VERSION
#error "EEGSESSION_VERSION must be defined by the build (the project's version)"
#endif

namespace {

// Turns the study's rows into three texts: a tab-separated table, a JSON dictionary of its
// columns, and the description of the derivative dataset. The header and the dictionary take their
// columns from one list, but rowLine writes the cells by hand, so the two must be changed
// together. Figures reach the table through rowFigure, whose false becomes n/a. Text from labels
// and from the participants' table passes through studyCell.
const char* const NOT_AVAILABLE = "n/a";

// The table uses the name alone; description and units go into the dictionary.
struct Column {
    std::string name;
    std::string description;
    std::string units;  // empty: none
};

// The order here is the order in which rowLine appends its cells. A column added in one place
// alone would shift every value after it under the wrong heading.
std::vector<Column> ownColumns() {
    std::vector<Column> list = {
        {"participant_id", "The participant's label, as sub-<label>", ""},
        {"session", "The session's label, n/a where the recording's name has none", ""},
        {"task", "The task's label", ""},
        {"run", "The run's index, n/a where the recording's name has none", ""},
        {"condition", "The trial_type of the recording's events that make the condition's intervals", ""},
        {"intervals", "The condition's intervals in the recording", ""},
        {"seconds", "The length of the intervals inside the recording, summed", "s"},
        {"segments", "Welch segments of 1024 samples (2 s) stepping 512 inside the intervals", ""}};
    for (const Band& band : BANDS) {
        list.push_back({band.name,
                        "Power in [" + numberText(band.lowHz) + ", " + numberText(band.highHz) +
                            ") Hz of the Welch spectrum of all the condition's segments",
                        "uV^2"});
    }
    // Stops before TOTAL, the denominator of these shares, so the total gets a power column but no
    // rel_ one.
    for (int b = 0; b < TOTAL; ++b) {
        list.push_back({std::string("rel_") + BANDS[b].name,
                        std::string(BANDS[b].name) + " as a share of total", ""});
    }
    list.push_back({"mains", "Power in [49, 51) and [59, 61) Hz of the same spectrum", "uV^2"});
    list.push_back({"markers", "TAV markers counted for the intervals (as the analyser counts them)", ""});
    list.push_back({"invalid", "Of them, markers with the value -2", ""});
    // Same order as the three shares in rowLine; high_pct is also a name that rowFigure answers
    // to.
    for (const char* band : {"low", "middle", "high"}) {
        list.push_back({std::string(band) + "_pct",
                        std::string("Markers in the ") + band +
                            " band (the analyser's rule inside intervals), in percent of those in a band",
                        "%"});
    }
    return list;
}

// The participants' columns must stay at the tail: studyDictionary finds where they begin by
// subtracting their count from the length of this list.
std::vector<Column> columns(const StudyData& data) {
    std::vector<Column> list = ownColumns();
    for (const std::string& column : data.participantColumns) list.push_back({column, "", ""});
    return list;
}

std::string labelOr(const std::string& label) { return label.empty() ? NOT_AVAILABLE : studyCell(label); }

// A decimal number as pandas, R and spreadsheets read one: sign, digits with
// at most one point, an exponent.
bool isDecimalNumber(const std::string& text) {
    // Skips exactly one sign. "-5" gives 1 and is read from there; "--5" gives 2, so reading
    // starts at the first sign, finds no digit and fails.
    std::size_t at = text.find_first_not_of("+-") == 1 ? 1 : 0;
    const std::size_t integer = text.find_first_not_of("0123456789", at);
    std::size_t end = integer == std::string::npos ? text.size() : integer;
    std::size_t digits = end - at;
    if (end < text.size() && text[end] == '.') {
        const std::size_t fraction = text.find_first_not_of("0123456789", end + 1);
        const std::size_t after = fraction == std::string::npos ? text.size() : fraction;
        // Digits on both sides of the point count together, so "5." and ".5" are numbers and "."
        // is not. For ".5", end is 0 and after is 2, which adds 2 - 0 - 1 = 1.
        digits += after - end - 1;
        end = after;
    }
    if (digits == 0) return false;
    if (end < text.size() && (text[end] == 'e' || text[end] == 'E')) {
        at = end + 1 + (end + 1 < text.size() && (text[end + 1] == '+' || text[end + 1] == '-') ? 1 : 0);
        const std::size_t exponent = text.find_first_not_of("0123456789", at);
        end = exponent == std::string::npos ? text.size() : exponent;
        // An exponent needs a digit of its own: "1e" and "1e+" are refused.
        if (end == at) return false;
    }
    // Anything left over, such as the second point of "1.2.3" or a trailing space, makes it text.
    return end == text.size();
}

// A spreadsheet takes a cell that starts so for a formula and runs it.
bool startsLikeAFormula(const std::string& text) {
    return !text.empty() && std::string("=+-@\t\r").find(text[0]) != std::string::npos;
}

// U+2400 + c for a C0 control, U+2421 for DEL, as the page shows them.
std::string controlPicture(unsigned char c) {
    // Both ranges lie where UTF-8 takes three bytes. For 0x1B the code is 0x241B, written as E2 90
    // 9B.
    const unsigned code = c == 0x7F ? 0x2421u : 0x2400u + c;
    return {static_cast<char>(0xE0 | (code >> 12)), static_cast<char>(0x80 | ((code >> 6) & 0x3F)),
            static_cast<char>(0x80 | (code & 0x3F))};
}

std::string figureText(const StudyRow& row, const std::string& column) {
    double value = 0.0;
    return rowFigure(row, column, &value) ? numberText(value) : NOT_AVAILABLE;
}

std::string rowLine(const StudyRow& row, const StudyData& data) {
    const ConditionFigures& f = row.figures;
    // Cells in the order of ownColumns. Seconds are samples over the rate, divided as doubles to
    // keep the fraction: 1280 samples at 512 Hz give 2.5.
    std::string line = studyCell("sub-" + row.recording.subject) + "\t" + labelOr(row.recording.session) + "\t" +
                       studyCell(row.recording.task) + "\t" + labelOr(row.recording.run) + "\t" + studyCell(f.condition) +
                       "\t" + std::to_string(f.intervals) + "\t" +
                       numberText(static_cast<double>(f.samples) / SAMPLING_HZ) + "\t" +
                       std::to_string(f.segments);
    for (int b = 0; b < BAND_COUNT; ++b) line += "\t" + figureText(row, BANDS[b].name);
    for (int b = 0; b < TOTAL; ++b) line += "\t" + figureText(row, std::string("rel_") + BANDS[b].name);
    line += "\t" + figureText(row, "mains");
    line += "\t" + std::to_string(f.tally.markers) + "\t" + std::to_string(f.tally.invalid);
    // The zeros are only a starting value; when rowShares fails, all three cells are n/a.
    TavShares shares{0.0f, 0.0f, 0.0f};
    const bool known = rowShares(row, &shares);
    // The shares are floats and are printed as such: 33.3 would show as 33.29999923706055 once
    // widened to double.
    for (const float share : {shares.low, shares.middle, shares.high}) {
        line += "\t" + (known ? floatText(share) : NOT_AVAILABLE);
    }
    // The map's keys carry the "sub-" prefix. A subject without an entry gets n/a in each
    // participants' column; one with an entry must have a cell for every column, as the index is
    // not checked.
    const auto cells = data.participantCells.find("sub-" + row.recording.subject);
    for (std::size_t c = 0; c < data.participantColumns.size(); ++c) {
        line += "\t" + (cells == data.participantCells.end() ? NOT_AVAILABLE : studyCell(cells->second[c]));
    }
    return line + "\n";
}

// The member of participants.json for `column`, if it has one.
std::string participantEntry(const StudyData& data, const std::string& column) {
    std::string what;
    // A dictionary that cannot be read counts as one without members, so the column falls back to
    // the general description and the reason in `what` is dropped.
    const auto members = readJsonObject(data.participantsDictionary, &what);
    for (const JsonMember& member : members.value_or(std::vector<JsonMember>{})) {
        // Compares the column's name as it was read, before studyCell changes it, and hands the
        // value on as raw JSON.
        if (member.key == column) return member.valueText;
    }
    return "{\n    \"Description\": \"As participants.tsv gives it\"\n  }";
}

}  // namespace

std::string studyCell(const std::string& text) {
    const std::string utf8 = textAsUtf8(text);
    // Tested before tsvCell, which turns a leading tab or CR into a space and would hide it. "-5"
    // stays a number, while "-5+2" gets the apostrophe.
    const bool formula = startsLikeAFormula(utf8) && !isDecimalNumber(utf8);
    std::string cell;
    for (const char ch : tsvCell(formula ? "'" + utf8 : utf8)) {
        // Without the cast, bytes from 0x80 up could be negative and pass for controls. Bytes of
        // longer UTF-8 characters are all 0x80 or more, so none is split.
        const unsigned char c = static_cast<unsigned char>(ch);
        cell += c < 0x20 || c == 0x7F ? controlPicture(c) : std::string(1, ch);
    }
    return cell;
}

bool isStudyColumn(const std::string& name) {
    for (const Column& column : ownColumns()) {
        if (column.name == name) return true;
    }
    return false;
}

// to_chars writes no terminating zero, so the string ends at result.ptr; 32 characters hold any
// float in its shortest form.
std::string floatText(float value) {
    char text[32];
    const std::to_chars_result result = std::to_chars(text, text + sizeof text, value);
    return std::string(text, result.ptr);
}

bool rowShares(const StudyRow& row, TavShares* shares) { return tavShares(row.figures.tally, shares); }

bool rowFigure(const StudyRow& row, const std::string& column, double* value) {
    const ConditionFigures& f = row.figures;
    // Answered before the segments are looked at: marker shares need no spectrum, so a condition
    // too short for one segment can still have them.
    if (column == "high_pct") {
        TavShares shares{0.0f, 0.0f, 0.0f};
        if (!rowShares(row, &shares)) return false;
        *value = static_cast<double>(shares.high);
        return true;
    }
    // Without a segment there is no spectrum, so powers, shares and mains are all n/a rather than
    // zero.
    if (f.segments == 0) return false;
    if (column == "mains") {
        *value = f.mains;
        return true;
    }
    for (int b = 0; b < BAND_COUNT; ++b) {
        if (column == BANDS[b].name) {
            *value = f.power[b];
            return true;
        }
        if (b < TOTAL && column == std::string("rel_") + BANDS[b].name) {
            return relativePower(f.power[b], f.power[TOTAL], value);
        }
    }
    return false;
}

std::string studyTable(const StudyData& data) {
    std::string text;
    for (const Column& column : columns(data)) text += (text.empty() ? "" : "\t") + studyCell(column.name);
    text += "\n";
    for (const StudyRow& row : data.rows) text += rowLine(row, data);
    return text;
}

std::string studyDictionary(const StudyData& data) {
    std::vector<JsonMember> members;
    // The index of the first participants' column: everything from here on is described by
    // participants.json.
    const std::size_t fixed = columns(data).size() - data.participantColumns.size();
    const std::vector<Column> list = columns(data);
    for (std::size_t c = 0; c < list.size(); ++c) {
        const Column& column = list[c];
        if (c >= fixed) {
            // The key takes the same studyCell form as the table's heading, so the two still match
            // when the name had to be changed.
            members.push_back(jsonMember(studyCell(column.name), participantEntry(data, column.name)));
            continue;
        }
        std::string value = "{\n    \"Description\": " + jsonString(column.description);
        if (!column.units.empty()) value += ",\n    \"Units\": " + jsonString(column.units);
        members.push_back(jsonMember(column.name, value + "\n  }"));
    }
    return jsonObject(members);
}

std::string derivativeDescription(const std::string& source) {
    // jsonMember takes its value as finished JSON, hence the array built here and the quotes
    // inside the plain strings below.
    const std::string generatedBy =
        "[\n    {\n      \"Name\": \"eegsession\",\n      \"Version\": " + jsonString(EEGSESSION_VERSION) +
        ",\n      \"Description\": \"The dataset's recordings condition by condition, by eegsession study\"\n"
        "    }\n  ]";
    return jsonObject({jsonMember("Name", "\"eegsession study\""),
                       jsonMember("BIDSVersion", "\"1.9.0\""),
                       jsonMember("DatasetType", "\"derivative\""),
                       jsonMember("GeneratedBy", generatedBy),
                       jsonMember("SourceDatasets", "[\n    {\n      \"URL\": " + jsonString(source) + "\n    }\n  ]")});
}
