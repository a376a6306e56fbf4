// Reads TAV_statistics.txt line by line. Every field of a line is checked, so
// a file that is not the analyser's report, or one cut short, is named with
// the line at fault rather than drawn wrongly. Fields are taken from both ends
// of a line: the description between them may itself hold a tab.
#include "session/report_reader.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <sstream>

#include "frame/messages.h"
#include "session/input_file.h"

namespace {

// The first line must match this exactly, padding spaces included.
const char* const kHeader =
    "Int#\tDesc      \tStart\tEnd  \tLength\tInvalid\tLow \tMiddle\tHigh\tLthresh\tHthresh\tMint";
const char* const kUnitsPrefix =
    "    \t          \t(sec)\t(sec)\t(pts) \t(pts)  \t(%)\t(%)  \t(%)\t";
// Compared with the padding in place, and in this order; checkRowOrder uses the index as the
// position among the summary lines.
const char* const kSummaryLabels[3] = {"All       ", "Intervals ", "Unmarked  "};
// Start, end, length, invalid points and the three shares, in that order.
const int kNumbersAfterDescription = 7;

// Empty lines are kept, so that index plus one is the line number in the file. A final line end
// adds no extra line: "a\r\nb\n" gives "a" and "b".
std::vector<std::string> splitLines(const std::string& bytes) {
    std::vector<std::string> lines;
    std::size_t begin = 0;
    while (begin < bytes.size()) {
        std::size_t end = bytes.find('\n', begin);
        if (end == std::string::npos) end = bytes.size();
        std::string line = bytes.substr(begin, end - begin);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
        begin = end + 1;
    }
    return lines;
}

// Only spaces are removed; tabs and other characters stay.
std::string trimmed(const std::string& text) {
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos) return std::string();
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// The whole text must be the number. "12x", " 12", "+12", an empty text and a value beyond long
// long all fail. After a failure *value may still have been changed, as "12x" stores 12, so
// callers must not use it.
bool readWhole(const std::string& text, long long* value) {
    const char* end = text.data() + text.size();
    const std::from_chars_result result = std::from_chars(text.data(), end, *value);
    return !text.empty() && result.ec == std::errc() && result.ptr == end;
}

// As readWhole, for a decimal. from_chars ignores the locale, so the point is the decimal sign
// everywhere, and the fixed format leaves "1e3" unfinished at the e, which fails it.
bool readDecimal(const std::string& text, double* value) {
    const char* end = text.data() + text.size();
    const std::from_chars_result result =
        std::from_chars(text.data(), end, *value, std::chars_format::fixed);
    return !text.empty() && result.ec == std::errc() && result.ptr == end;
}

// A share as "%4.0f" prints it: a whole number, or not a number or infinite
// as the C libraries of either system spell them.
bool readShare(const std::string& field, std::string* text, double* value) {
    *text = trimmed(field);
    const std::string& t = *text;
    // The sign is split off only to recognise the special spellings; a whole number is read from
    // the text with its sign.
    const bool negative = !t.empty() && t[0] == '-';
    const std::string unsigned_ = negative ? t.substr(1) : t;
    // A sign before nan carries no meaning for the value, but it stays in the text shown.
    if (unsigned_ == "nan" || unsigned_ == "nan(ind)") {
        *value = std::numeric_limits<double>::quiet_NaN();
        return true;
    }
    if (unsigned_ == "inf") {
        *value = negative ? -std::numeric_limits<double>::infinity()
                          : std::numeric_limits<double>::infinity();
        return true;
    }
    long long whole = 0;
    if (!readWhole(t, &whole)) return false;
    *value = static_cast<double>(whole);
    return true;
}

// Returns false so that a caller can record the failure and return in one statement.
bool fail(ReportFailure* failure, long long line, const std::string& what) {
    failure->line = line;
    failure->what = what;
    return false;
}

// "[0.33]" to its text and value.
bool readBracketed(const std::string& field, std::string* text) {
    // Fewer than three characters cannot hold anything between the brackets, so "[]" is refused.
    if (field.size() < 3 || field.front() != '[' || field.back() != ']') return false;
    *text = field.substr(1, field.size() - 2);
    return true;
}

bool parseUnitsLine(const std::string& line, SessionReport* report) {
    const std::string prefix = kUnitsPrefix;
    // A line shorter than the prefix simply compares unequal, so substr below starts within the
    // line.
    if (line.compare(0, prefix.size(), prefix) != 0) return false;
    std::istringstream rest(line.substr(prefix.size()));
    std::string low, high, size, extra;
    // Three fields must be there, and reading a fourth must fail.
    if (!std::getline(rest, low, '\t') || !std::getline(rest, high, '\t') ||
        !std::getline(rest, size, '\t') || std::getline(rest, extra, '\t')) {
        return false;
    }
    std::string sizeText;
    return readBracketed(low, &report->lowThresholdText) &&
           readBracketed(high, &report->highThresholdText) && readBracketed(size, &sizeText) &&
           readDecimal(report->lowThresholdText, &report->lowThreshold) &&
           readDecimal(report->highThresholdText, &report->highThreshold) &&
           readWhole(sizeText, &report->minIntervalSize);
}

// Splits "number \t description \t seven numbers" into its parts.
bool splitRow(const std::string& line, std::string* first, std::string* description,
              std::string numbers[kNumbersAfterDescription]) {
    // The first tab ends the number; the seven numbers are then taken from the right, and what
    // remains between is the description. In "3\ta\tb\t0\t10\t500\t0\t20\t50\t30" the loop takes
    // 30 first and 0 last, leaving "a\tb".
    const std::size_t firstTab = line.find('\t');
    if (firstTab == std::string::npos) return false;
    std::size_t end = line.size();
    for (int k = kNumbersAfterDescription - 1; k >= 0; --k) {
        const std::size_t tab = line.rfind('\t', end - 1);
        // Each number needs a tab of its own after the first one; otherwise the line has too few
        // fields.
        if (end == 0 || tab == std::string::npos || tab <= firstTab) return false;
        numbers[k] = line.substr(tab + 1, end - tab - 1);
        end = tab;
    }
    *first = line.substr(0, firstTab);
    *description = line.substr(firstTab + 1, end - firstTab - 1);
    return true;
}

bool parseRow(const std::string& line, ReportRow* row) {
    std::string numbers[kNumbersAfterDescription];
    std::string first;
    if (!splitRow(line, &first, &row->description, numbers)) return false;
    // An empty first field marks a summary line, which keeps number 0; an interval line must be
    // numbered from 1.
    row->summary = first.empty();
    row->number = 0;
    if (!row->summary && (!readWhole(first, &row->number) || row->number < 1)) return false;
    if (!readWhole(numbers[0], &row->startSeconds) || !readWhole(numbers[1], &row->endSeconds) ||
        !readWhole(numbers[2], &row->length) || !readWhole(numbers[3], &row->invalid)) {
        return false;
    }
    bool allInvalidMark = true;
    for (int band = 0; band < 3; ++band) {
        if (!readShare(numbers[4 + band], &row->shareText[band], &row->share[band])) return false;
        // Compares the text, not the value, and a single share other than "-2" clears the mark.
        allInvalidMark = allInvalidMark && row->shareText[band] == "-2";
    }
    row->tooShortOrHalfInvalid = allInvalidMark;
    // Summary descriptions keep their padding here, because checkRowOrder compares them with the
    // padded labels. A description of spaces alone becomes empty.
    if (!row->summary) {
        const std::size_t kept = row->description.find_last_not_of(' ');
        row->description.erase(kept == std::string::npos ? 0 : kept + 1);
    }
    return true;
}

// The summary lines come last, all three in their order, or not at all (the
// analyser leaves them out when the markers file has a bad record).
bool checkRowOrder(const std::vector<ReportRow>& rows, ReportFailure* failure,
                   long long lineNumber) {
    // The row to check has already been added as the last one, so the count below leaves it out.
    const ReportRow& row = rows.back();
    std::size_t summariesBefore = 0;
    for (std::size_t k = 0; k + 1 < rows.size(); ++k) summariesBefore += rows[k].summary ? 1 : 0;
    // Returning here also keeps summariesBefore below 3, the size of kSummaryLabels, where it
    // serves as index.
    if (summariesBefore == 3) return fail(failure, lineNumber, "a line after the summary lines");
    if (!row.summary) {
        return summariesBefore == 0 ||
               fail(failure, lineNumber, "an interval line among the summary lines");
    }
    // With no summary line before it the row must be "All", with one "Intervals", with two
    // "Unmarked".
    if (row.description != kSummaryLabels[summariesBefore]) {
        return fail(failure, lineNumber,
                    std::string("expected the summary line \"") +
                        trimmed(kSummaryLabels[summariesBefore]) + "\"");
    }
    return true;
}

}  // namespace

bool parseReport(const std::string& bytes, SessionReport* report, ReportFailure* failure) {
    const std::vector<std::string> lines = splitLines(bytes);
    *report = SessionReport{};
    // On failure the report keeps whatever was read so far, so a caller should use it only when
    // true is returned.
    if (lines.empty() || lines[0] != kHeader) {
        return fail(failure, 1, "not the analyser's report: the first line is not its header");
    }
    if (lines.size() < 2 || !parseUnitsLine(lines[1], report)) {
        return fail(failure, 2,
                    "the second header line does not hold the thresholds and the minimal size");
    }
    for (std::size_t k = 2; k < lines.size(); ++k) {
        const long long lineNumber = static_cast<long long>(k) + 1;
        ReportRow row{};
        if (!parseRow(lines[k], &row)) {
            return fail(failure, lineNumber,
                        "not a report line (number, description and seven numbers)");
        }
        // Added before the order check, which looks at the last row of the list.
        report->rows.push_back(row);
        if (!checkRowOrder(report->rows, failure, lineNumber)) return false;
        // The padding is dropped only now, after the label has been compared.
        if (row.summary) report->rows.back().description = trimmed(row.description);
    }
    std::size_t summaries = 0;
    for (const ReportRow& row : report->rows) summaries += row.summary ? 1 : 0;
    // The order check sees only lines that exist, so a file that stops after one or two summary
    // lines is caught here, at its last line.
    if (summaries != 0 && summaries != 3) {
        return fail(failure, static_cast<long long>(lines.size()),
                    "the summary lines end before \"Unmarked\"");
    }
    return true;
}

SessionReport readReport(const std::filesystem::path& path) {
    const std::string bytes = readWholeFile(path);
    SessionReport report{};
    ReportFailure failure{};
    if (!parseReport(bytes, &report, &failure)) failAt(path.string(), failure.line, failure.what);
    return report;
}
