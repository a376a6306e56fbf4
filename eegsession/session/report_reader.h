// Reading the analyser's report TAV_statistics.txt back: the thresholds and
// the minimal size of its second header line, its interval lines and its
// three summary lines. eegsession is the only reader of this format, so this
// is its one reader; the format itself is written by bandstats/report.cpp.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

// One interval line or summary line. Numbers are kept as written, for the
// page to show them exactly, and as values, for it to draw them.
struct ReportRow {
    bool summary;             // All, Intervals or Unmarked
    long long number;         // the interval's number in the intervals file; 0 on summary lines
    std::string description;  // the report's own ten characters, trailing spaces dropped
    long long startSeconds;
    long long endSeconds;
    long long length;
    long long invalid;
    bool tooShortOrHalfInvalid;  // -2 in all three shares
    std::string shareText[3];    // low, middle, high as written, without the padding
    double share[3];             // NaN where the report says nan
};

struct SessionReport {
    std::string lowThresholdText;   // "0.33"
    std::string highThresholdText;  // "0.67"
    double lowThreshold;
    double highThreshold;
    long long minIntervalSize;
    std::vector<ReportRow> rows;  // interval lines first, then the summary lines (none or three)
};

struct ReportFailure {
    long long line;    // 0 when the file as a whole is at fault
    std::string what;  // what is wrong, without the file and the line
};

// Reads the report's bytes. On failure `failure` says where and what.
bool parseReport(const std::string& bytes, SessionReport* report, ReportFailure* failure);

// Reads the report from `path`; throws SessionError naming the file and the
// line when it does not open, does not read or is not the analyser's report.
SessionReport readReport(const std::filesystem::path& path);
