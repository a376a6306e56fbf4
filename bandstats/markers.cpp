// One pass over the markers, keeping the overall tally, the tally of the
// interval that is open and the tally over all intervals. Intervals are
// entered strictly in table order: the one awaited opens only on the marker
// whose ordinal equals its start, so nothing here ever looks back.
#include "markers.h"

#include <cstring>

#include "report.h"

// The integer in the file is parsed but its value goes no further: takeMarker numbers markers by
// counting them. MARKER_END comes only when input stops before a record starts; a lone integer
// without a value is MARKER_INVALID.
MarkerScan readMarker(MarkerReader* reader, float* value) {
    int ordinal = 0;
    const int scanned = readMarkerRecord(reader, &ordinal, value);
    if (scanned == EOF) {
        return MARKER_END;
    }
    return scanned == 2 ? MARKER_READ : MARKER_INVALID;
}

// The tests are independent, not a chain. With low 0.8 and the default high of about 0.67, a value
// of 0.7 counts as both low and high, and none can be middle. A NaN, or a value such as 1.5,
// raises only the marker count.
void tallyOverall(BandTally* tally, float value, const RunSettings& settings) {
    tally->markers += 1;
    if (value == INVALID_MARK) tally->invalid += 1;
    if (value >= 0.0f && value < settings.lowThreshold) tally->low += 1;
    if (value >= settings.lowThreshold && value <= settings.highThreshold) tally->middle += 1;
    if (value > settings.highThreshold && value <= 1.0f) tally->high += 1;
}

// The outer edges are wider than in tallyOverall: -0.5 counts as low and 1.5 as high here, while
// the overall tally puts neither in a band.
void tallyInInterval(BandTally* tally, float value, const RunSettings& settings) {
    tally->markers += 1;
    if (value == INVALID_MARK) tally->invalid += 1;
    if (value > -1.0f && value < settings.lowThreshold) tally->low += 1;
    if (value >= settings.lowThreshold && value <= settings.highThreshold) tally->middle += 1;
    if (value > settings.highThreshold) tally->high += 1;
}

// currentInterval is a 1-based table index that only grows; table.count + 1 means none is left.
// currentTally has meaning only while inside is true.
struct MarkerPass {
    int recordCount;
    BandTally allTally;
    BandTally intervalsTally;
    BandTally currentTally;
    int currentInterval;  // open, or awaited next
    bool inside;
};

// Times go out as ordinals times ten, so a start of 125 s, stored as 12, is reported as 120.
static void closeInterval(MarkerPass* pass, const IntervalTable& table, const RunSettings& settings,
                          std::FILE* report) {
    const int k = pass->currentInterval;
    writeIntervalLine(
        report, k, table.description[k], static_cast<long>(table.startOrdinal[k]) * 10L,
        static_cast<long>(table.endOrdinal[k]) * 10L, pass->currentTally, settings.minIntervalSize);
    pass->currentInterval += 1;
    pass->inside = false;
}

static void countInside(MarkerPass* pass, float value, const RunSettings& settings) {
    tallyInInterval(&pass->currentTally, value, settings);
    tallyInInterval(&pass->intervalsTally, value, settings);
}

// An interval covers its start ordinal up to, not including, its end: 120 s to 180 s takes markers
// 12 to 17, and marker 18 closes it.
static void takeMarker(MarkerPass* pass, float value, const IntervalTable& table,
                       const RunSettings& settings, std::FILE* report) {
    pass->recordCount += 1;
    const int ordinal = pass->recordCount;
    tallyOverall(&pass->allTally, value, settings);
    if (pass->inside) {
        if (ordinal < table.endOrdinal[pass->currentInterval]) {
            countInside(pass, value, settings);
            return;
        }
        // The marker at the end ordinal lies outside; it may open the next.
        closeInterval(pass, table, settings, report);
    }
    const int k = pass->currentInterval;
    if (k <= table.count && ordinal == table.startOrdinal[k]) {
        pass->inside = true;
        pass->currentTally = BandTally{0, 0, 0, 0, 0};
        // When the end is not after the start, the interval still opens, counts nothing and is
        // closed by the next marker.
        if (ordinal < table.endOrdinal[k]) {
            countInside(pass, value, settings);
        }
    }
}

bool processMarkers(std::FILE* markersFile, const IntervalTable& table, const RunSettings& settings,
                    std::FILE* report, const char* markersName) {
    MarkerPass pass{
        0, BandTally{0, 0, 0, 0, 0}, BandTally{0, 0, 0, 0, 0}, BandTally{0, 0, 0, 0, 0}, 1, false};
    MarkerReader reader;
    startMarkerReader(&reader, markersFile, MARKER_READER_BUFFER);
    float value = 0.0f;
    MarkerScan scan = readMarker(&reader, &value);
    while (scan == MARKER_READ) {
        takeMarker(&pass, value, table, settings, report);
        scan = readMarker(&reader, &value);
    }
    if (scan == MARKER_INVALID) {
        // The failed record was never counted, hence the + 1.
        std::printf("Invalid record %d in markers file %.*s.\n", pass.recordCount + 1,
                    static_cast<int>(std::strlen(markersName)), markersName);
        return false;
    }
    // Input may end before the end ordinal; the open interval is then reported with the markers it
    // got.
    if (pass.inside) {
        closeInterval(&pass, table, settings, report);
    }
    writeSummaryLines(report, pass.recordCount, pass.allTally, pass.intervalsTally,
                      settings.minIntervalSize);
    return true;
}
