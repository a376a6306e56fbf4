// Writes the report's lines. Percentages are kept in single precision from
// the counts to the division, then widened only for printing, so the figures
// round exactly as the laboratory's earlier reports did.
#include "report.h"

void writeReportHeader(std::FILE* report, const RunSettings& settings) {
    std::fputs(
        "Int#\tDesc      \tStart\tEnd  \tLength\tInvalid\tLow "
        "\tMiddle\tHigh\tLthresh\tHthresh\tMint\n",
        report);
    std::fprintf(
        report,
        "    \t          \t(sec)\t(sec)\t(pts) \t(pts)  \t(%%)\t(%%)  \t(%%)\t[%4.2f]\t[%4.2f]"
        "\t[%d]\n",
        static_cast<double>(settings.lowThreshold), static_cast<double>(settings.highThreshold),
        settings.minIntervalSize);
}

// The shares are of the three bands' sum, not of all markers. At least half invalid is enough to
// refuse: of 12 markers, 6 invalid give 12 >= 12 and the mark, 5 give 10 and real percentages. An
// empty tally gets the mark too, since 0 >= 0.
BandPercentages bandPercentages(const BandTally& tally, int minIntervalSize) {
    // Widened so that twice a huge count cannot overflow.
    const bool halfInvalid = 2LL * tally.invalid >= static_cast<long long>(tally.markers);
    if (tally.markers < minIntervalSize || halfInvalid) {
        return BandPercentages{INVALID_MARK, INVALID_MARK, INVALID_MARK};
    }
    const float low = static_cast<float>(tally.low);
    const float middle = static_cast<float>(tally.middle);
    const float high = static_cast<float>(tally.high);
    // Float sums round once they pass 2^24, so the order of the two additions is part of the
    // result.
    float total = middle + low;
    total = total + high;
    // Counts of 3, 5 and 4 give 25, 41.67 and 33.33. Each is later rounded by itself, so three
    // equal counts print as 33, 33 and 33.
    return BandPercentages{low / total * 100.0f, middle / total * 100.0f, high / total * 100.0f};
}

void writeIntervalLine(std::FILE* report, int number, const char* description, long startSeconds,
                       long endSeconds, const BandTally& tally, int minIntervalSize) {
    const BandPercentages shares = bandPercentages(tally, minIntervalSize);
    // The precision in %.10s stops the read after ten characters, which matters because table
    // descriptions carry no terminator.
    std::fprintf(report, "%d\t%.10s\t%ld\t%ld\t%d\t%d\t%4.0f\t%4.0f\t%4.0f\n", number, description,
                 startSeconds, endSeconds, tally.markers, tally.invalid,
                 static_cast<double>(shares.low), static_cast<double>(shares.middle),
                 static_cast<double>(shares.high));
}

static void writeSummaryLine(std::FILE* report, const char* label, long endSeconds,
                             const BandTally& tally, int minIntervalSize) {
    const BandPercentages shares = bandPercentages(tally, minIntervalSize);
    std::fprintf(report, "\t%s\t%ld\t%ld\t%d\t%d\t%4.0f\t%4.0f\t%4.0f\n", label, 0L, endSeconds,
                 tally.markers, tally.invalid, static_cast<double>(shares.low),
                 static_cast<double>(shares.middle), static_cast<double>(shares.high));
}

void writeSummaryLines(std::FILE* report, int recordCount, const BandTally& allTally,
                       const BandTally& intervalsTally, int minIntervalSize) {
    // A record stands for ten seconds, so 360 records end at 3600.
    const long endSeconds = static_cast<long>(recordCount) * 10L;
    // The remainder is taken on the counts, before the percentage rule.
    const BandTally unmarked{
        allTally.markers - intervalsTally.markers, allTally.invalid - intervalsTally.invalid,
        allTally.low - intervalsTally.low, allTally.middle - intervalsTally.middle,
        allTally.high - intervalsTally.high};
    writeSummaryLine(report, "All       ", endSeconds, allTally, minIntervalSize);
    writeSummaryLine(report, "Intervals ", endSeconds, intervalsTally, minIntervalSize);
    // Judged afresh on its own counts: 20 markers less 14 leave 6, which a minimum of 12 refuses
    // though both lines above pass.
    writeSummaryLine(report, "Unmarked  ", endSeconds, unmarked, minIntervalSize);
}

bool closeChecked(std::FILE* file) {
    // The error flag has to be read first, because the stream may not be touched after fclose.
    const bool writeFailed = std::ferror(file) != 0;
    // Closing flushes what is still buffered, so a full disk may show only here.
    const bool closeFailed = std::fclose(file) != 0;
    return !writeFailed && !closeFailed;
}
