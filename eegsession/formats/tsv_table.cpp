// Splitting and joining on tabs and line ends, and the merge of one row.
#include "formats/tsv_table.h"

#include <algorithm>

#include "frame/messages.h"

namespace {

// Stands for a missing value in two places: tsvCell returns it for an empty text, and putRow fills
// the cells with it that a row gives no value for.
const char* const NOT_GIVEN = "n/a";

// Empty parts are kept, so n separators give n + 1 parts: "a\t\tb" split on tabs is "a", "" and
// "b", and an empty text is one empty part. readTsv needs this to count the cells of a row.
std::vector<std::string> splitOn(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::size_t begin = 0;
    for (;;) {
        const std::size_t end = text.find(separator, begin);
        parts.push_back(text.substr(begin, end == std::string::npos ? std::string::npos : end - begin));
        if (end == std::string::npos) return parts;
        begin = end + 1;
    }
}

// Returns columns.size() when the column is missing, which has to be ruled out before a row is
// indexed with it; of two columns with the same name the first is found.
std::size_t columnIndex(const TsvTable& table, const std::string& column) {
    const auto found = std::find(table.columns.begin(), table.columns.end(), column);
    return static_cast<std::size_t>(found - table.columns.begin());
}

}  // namespace

std::string tsvCell(const std::string& text) {
    if (text.empty()) return NOT_GIVEN;
    std::string cell = text;
    std::replace_if(cell.begin(), cell.end(),
                    [](char c) { return c == '\t' || c == '\r' || c == '\n'; }, ' ');
    return cell;
}

TsvTable readTsv(const std::string& bytes, const std::string& file, const std::string& keyColumn) {
    std::vector<std::string> lines = splitOn(bytes, '\n');
    // A final LF leaves one empty part behind, dropped here; a second blank line at the end stays
    // and counts as a row of one cell. Empty input ends up with no lines and fails below.
    if (!lines.empty() && lines.back().empty()) lines.pop_back();
    for (std::string& line : lines) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
    }
    if (lines.empty()) failAt(file, 1, "has no header line; not changed");
    TsvTable table{splitOn(lines[0], '\t'), {}};
    if (columnIndex(table, keyColumn) == table.columns.size()) {
        failAt(file, 1, "has no column " + keyColumn + "; not changed");
    }
    for (std::size_t k = 1; k < lines.size(); ++k) {
        std::vector<std::string> cells = splitOn(lines[k], '\t');
        if (cells.size() != table.columns.size()) {
            // lines[0] is the header, so lines[k] is line k + 1 of the file.
            failAt(file, static_cast<long long>(k) + 1,
                   "holds " + std::to_string(cells.size()) + " cells where the header names " +
                       std::to_string(table.columns.size()) + "; not changed");
        }
        table.rows.push_back(std::move(cells));
    }
    return table;
}

bool hasRow(const TsvTable& table, const std::string& keyColumn, const std::string& key) {
    const std::size_t column = columnIndex(table, keyColumn);
    if (column == table.columns.size()) return false;
    for (const std::vector<std::string>& row : table.rows) {
        if (row[column] == key) return true;
    }
    return false;
}

// `row` must not be empty, since its first pair is the key. Its values go in as they are, without
// passing through tsvCell.
void putRow(TsvTable* table, const TsvRow& row) {
    for (const auto& cell : row) {
        if (columnIndex(*table, cell.first) < table->columns.size()) continue;
        table->columns.push_back(cell.first);
        // Rows grow together with the header, because hasRow and the key comparisons below index
        // cells without a length check.
        for (std::vector<std::string>& other : table->rows) other.push_back(NOT_GIVEN);
    }
    std::vector<std::string> cells(table->columns.size(), NOT_GIVEN);
    for (const auto& cell : row) cells[columnIndex(*table, cell.first)] = cell.second;
    const std::size_t key = columnIndex(*table, row.front().first);
    auto& rows = table->rows;
    // Every row with this key goes, duplicates included, so exactly one is left after the push.
    rows.erase(std::remove_if(rows.begin(), rows.end(),
                              [&](const std::vector<std::string>& r) { return r[key] == cells[key]; }),
               rows.end());
    rows.push_back(cells);
    // Keys compare as text, not as numbers: "sub-10" comes before "sub-2".
    std::stable_sort(rows.begin(), rows.end(),
                     [key](const std::vector<std::string>& a, const std::vector<std::string>& b) {
                         return a[key] < b[key];
                     });
}

std::string tsvText(const TsvTable& table) {
    std::string text;
    const auto addLine = [&text](const std::vector<std::string>& cells) {
        for (std::size_t k = 0; k < cells.size(); ++k) text += (k == 0 ? "" : "\t") + cells[k];
        text += '\n';
    };
    addLine(table.columns);
    for (const std::vector<std::string>& row : table.rows) addLine(row);
    return text;
}
