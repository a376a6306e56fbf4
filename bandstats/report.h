// The report TAV_statistics.txt: its two header lines, one line per closed
// interval and the three summary lines, and the rule that turns a tally into
// band percentages or into the invalid mark.
#pragma once

#include <cstdio>

#include "types.h"

struct BandPercentages {
    float low;
    float middle;
    float high;
};

void writeReportHeader(std::FILE* report, const RunSettings& settings);

BandPercentages bandPercentages(const BandTally& tally, int minIntervalSize);

void writeIntervalLine(std::FILE* report, int number, const char* description, long startSeconds,
                       long endSeconds, const BandTally& tally, int minIntervalSize);

void writeSummaryLines(std::FILE* report, int recordCount, const BandTally& allTally,
                       const BandTally& intervalsTally, int minIntervalSize);

// Closes a written file, always, and tells whether all that was written to
// it reached the file: a write that failed earlier leaves the stream's error
// flag set, and a close that succeeds after it must not count as success.
bool closeChecked(std::FILE* file);
