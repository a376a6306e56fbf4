// The dataset's tab-separated tables (participants.tsv, the scans files):
// read whole, one row of ours put in by its key, and written back with the
// rows in the order of their keys. What others wrote is kept as they wrote
// it: their columns, their rows and every cell of them.
#pragma once

#include <string>
#include <utility>
#include <vector>

// A cell as TSV can hold it: a tab, CR or LF becomes a space, and an empty
// text is "n/a", the validator's word for a value not given.
std::string tsvCell(const std::string& text);

struct TsvTable {
    std::vector<std::string> columns;
    std::vector<std::vector<std::string>> rows;  // each as long as columns
};

// Reads a table: a header line, then rows of as many cells (LF or CR LF line
// ends, an empty last line allowed). Throws SessionError naming `file` and
// the line for a row of another length, and when `keyColumn` is missing.
TsvTable readTsv(const std::string& bytes, const std::string& file, const std::string& keyColumn);

// A row of ours by column name; the first pair is the key.
using TsvRow = std::vector<std::pair<std::string, std::string>>;

// Whether a row with `key` in `keyColumn` is there.
bool hasRow(const TsvTable& table, const std::string& keyColumn, const std::string& key);

// Puts `row` into `table`: replaces the row with its key, or adds it. Columns
// of ours that the table lacks are added at its end, "n/a" in other rows;
// the table's columns that `row` lacks get "n/a". Then the rows are sorted by
// their keys (their own order kept among equal keys).
void putRow(TsvTable* table, const TsvRow& row);

// The table as bytes, LF line ends.
std::string tsvText(const TsvTable& table);
