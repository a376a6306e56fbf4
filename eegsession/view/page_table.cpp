// Writes the table as HTML. Long tables are cut into blocks that stand side
// by side, so that a day's hundred lines still print on one page.
#include "view/page_table.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "view/page_signal.h"
#include "formats/page_text.h"

namespace {

// A table this long stays one block; a longer one is cut into blocks of
// the second size, four of which hold the 99 intervals and the summary.
const std::size_t kOneBlockUpTo = 34, kRowsPerBlock = 26;
// The order is that of share and shareText in a report row. The names serve both as words in the
// tip and as class names of the bar's pieces.
const char* const kBandNames[3] = {"low", "middle", "high"};

// The whole description from the intervals file where it has the line's
// number; the report itself keeps only ten characters.
std::string rowDescription(const PageInput& input, const ReportRow& row) {
    // A summary line keeps its own text, without a lookup by number. For other lines the first
    // interval with the number wins, and a line whose number is not among the intervals falls back
    // to the report's text.
    if (!row.summary) {
        for (const PageInterval& interval : input.intervals) {
            if (interval.number == row.number) return fileText(interval.description);
        }
    }
    return fileText(row.description);
}

// Sums the shares into `total` and tells whether a bar can be drawn from them. True promises a
// total above zero, which shareCells divides by; after false the total may be a partial sum and
// must not be used.
bool drawable(const ReportRow& row, double* total) {
    *total = 0;
    for (const double share : row.share) {
        if (!std::isfinite(share) || share < 0) return false;
        *total += share;
    }
    return *total > 0;
}

std::string sharesTitle(const ReportRow& row) {
    std::string title;
    for (int band = 0; band < 3; ++band) {
        title += std::string(band == 0 ? "" : ", ") + kBandNames[band] + " " +
                 escaped(row.shareText[band]) + " %";
    }
    return title;
}

// Fills four columns on every path, either with one cell spanning four or with three figures and a
// bar or note, so the band cells after it stay under their heads.
std::string shareCells(const ReportRow& row) {
    if (row.tooShortOrHalfInvalid) {
        return "<td class=\"na\" colspan=\"4\" title=\"the report marks the shares -2\">too short "
               "or half invalid</td>";
    }
    std::string cells;
    for (int band = 0; band < 3; ++band) cells += "<td class=\"num\">" + escaped(row.shareText[band]) + "</td>";
    double total = 0;
    if (!drawable(row, &total)) {
        return cells + "<td class=\"na\" title=\"" + sharesTitle(row) +
               "\">no bar: shares outside 0 to 100</td>";
    }
    cells += "<td><div class=\"bar\" title=\"" + sharesTitle(row) + "\">";
    for (int band = 0; band < 3; ++band) {
        // Widths are parts of the sum, not of 100, so the bar fills its cell even when rounded
        // shares miss 100: 20, 30 and 49 add up to 99 and give 20.2, 30.3 and 49.5 %.
        cells += "<i class=\"" + std::string(kBandNames[band]) + "\" style=\"width:" +
                 coordinate(row.share[band] / total * 100) + "%\"></i>";
    }
    return cells + "</div></td>";
}

std::string reportRow(const PageInput& input, const ReportRow& row) {
    std::string html = row.summary ? "<tr class=\"summary\">" : "<tr>";
    html += "<td class=\"num\">" + (row.summary ? std::string() : std::to_string(row.number)) +
            "</td><td class=\"desc\">" + rowDescription(input, row) + "</td>";
    // Listed in the order of the heads from Start to Invalid in kReportHead.
    const long long numbers[] = {row.startSeconds, row.endSeconds, row.length, row.invalid};
    for (const long long number : numbers) html += "<td class=\"num\">" + std::to_string(number) + "</td>";
    // Chooses whose bands the row shows: an interval's by its number, the whole recording's (0)
    // for the summary described as "All", and blanks (-1) for another summary.
    const long long bandsOf = !row.summary ? row.number : row.description == "All" ? 0 : -1;
    return html + shareCells(row) + bandShareCells(input, bandsOf) + "</tr>\n";
}

const char* const kReportHead =
    "<thead><tr><th>Int#</th><th>Description</th><th>Start (s)</th><th>End (s)</th>"
    "<th>Length</th><th>Invalid</th><th>Low %</th><th>Middle %</th><th>High %</th>"
    "<th>shares</th></tr></thead>\n";

const char* const kIntervalsHead =
    "<thead><tr><th>Int#</th><th>Description</th><th>Start (s)</th><th>End (s)</th>"
    "<th>Ordinals</th></tr></thead>\n";

std::string intervalRow(const PageInput& input, const PageInterval& interval) {
    // Integer division drops the seconds within a step: 665 to 965 s reads "66 to 96".
    const std::string ordinals = std::to_string(interval.startSeconds / 10) + " to " +
                                 std::to_string(interval.endSeconds / 10);
    return "<tr><td class=\"num\">" + std::to_string(interval.number) + "</td><td class=\"desc\">" +
           fileText(interval.description) + "</td><td class=\"num\">" +
           std::to_string(interval.startSeconds) + "</td><td class=\"num\">" +
           std::to_string(interval.endSeconds) + "</td><td class=\"num\">" + ordinals + "</td>" +
           bandShareCells(input, interval.number) + "</tr>\n";
}

// The head with the relative bands' columns before its end, when there are windows.
std::string withBandShares(const char* head, const PageInput& input) {
    std::string text = head;
    // Each head passed in must contain "</tr>": without it rfind returns npos and insert throws.
    return text.insert(text.rfind("</tr>"), bandShareHead(input));
}

// Joins finished rows into tables, repeating the head in each. Up to 34 rows make one table; 35
// are cut into 26 and 9.
std::string blocks(const std::vector<std::string>& rows, std::string head) {
    std::string html = "<div class=\"tables\">\n";
    const std::size_t perBlock = rows.size() <= kOneBlockUpTo ? kOneBlockUpTo : kRowsPerBlock;
    for (std::size_t first = 0; first < rows.size(); first += perBlock) {
        html += "<table>\n" + head + "<tbody>\n";
        // The last block is usually short, and the minimum keeps the inner loop within the rows.
        const std::size_t end = std::min(first + perBlock, rows.size());
        for (std::size_t k = first; k < end; ++k) html += rows[k];
        html += "</tbody></table>\n";
    }
    return html + "</div>\n";
}

// Which stretch each figure describes, since the two differ.
std::string reportNote(const PageInput& input) {
    std::string note =
        "<p class=\"note\">Length to High % are the report's own, over the markers of "
        "ordinals start / 10 to end / 10 \xE2\x88\x92 1, marker k from second "
        "10 \xC3\x97 (k \xE2\x88\x92 1) (665 to 965 s: 650 to 950 s)";
    if (input.signal != nullptr) {
        note += "; Delta to Beta % are Welch's over the interval's own samples, as in "
                "bands-intervals.tsv";
    }
    return note + ".</p>\n";
}

}  // namespace

std::string reportTables(const PageInput& input) {
    std::vector<std::string> rows;
    // A report takes precedence over the intervals even when it has no rows: the page then says so
    // and does not fall back to the intervals table.
    if (input.report != nullptr) {
        for (const ReportRow& row : input.report->rows) rows.push_back(reportRow(input, row));
        if (rows.empty()) return "<p class=\"note\">The report has no interval lines and no summary.</p>\n";
        return reportNote(input) + blocks(rows, withBandShares(kReportHead, input));
    }
    for (const PageInterval& interval : input.intervals) rows.push_back(intervalRow(input, interval));
    if (rows.empty()) return "<p class=\"note\">No report and no intervals.</p>\n";
    return blocks(rows, withBandShares(kIntervalsHead, input));
}
