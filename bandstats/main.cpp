// bandstats: asks for the markers file, the intervals file, the minimal
// interval size and the two thresholds, then writes TAV_statistics.txt.
// One straight run; every failure prints its message, waits for Enter and
// ends with status -1. The driver owns all three files for the whole run.
#include <cstdio>
#include <cstring>

#include "dialogue.h"
#include "intervals.h"
#include "markers.h"
#include "report.h"
#include "types.h"

static void waitForEnter() {
    char line[PAUSE_CAPACITY];
    // A longer line is read to its end all the same; its length is no failure here.
    readAnswer(stdin, line, PAUSE_CAPACITY);
}

static int failRun() {
    waitForEnter();
    return -1;
}

static AnswerRead ask(const char* prompt, char* answer, int capacity) {
    std::fputs(prompt, stdout);
    std::fflush(stdout);
    return readAnswer(stdin, answer, capacity);
}

static int nameLength(const char* name) { return static_cast<int>(std::strlen(name)); }

static void applyDefaultName(char* name, const char* defaultName) {
    if (isEmptyAnswer(name)) {
        std::snprintf(name, NAME_CAPACITY, "%s", defaultName);
    }
}

// The three numeric questions; each prints its own message on failure.
static bool askIntervalSize(RunSettings* settings) {
    char answer[NUMBER_CAPACITY];
    if (ask("Minimal interval size in s.p. [12]: ", answer, NUMBER_CAPACITY) == ANSWER_TOO_LONG) {
        std::printf("Interval size answer is longer than 9 characters.\n");
        return false;
    }
    settings->minIntervalSize = convertIntervalSize(answer);
    if (settings->minIntervalSize <= 5) {
        std::printf("Interval size must be at least 6.\n");
        return false;
    }
    return true;
}

static bool askLowThreshold(RunSettings* settings) {
    char answer[NUMBER_CAPACITY];
    if (ask("Low threshold [0.33]: ", answer, NUMBER_CAPACITY) == ANSWER_TOO_LONG) {
        std::printf("Low threshold answer is longer than 9 characters.\n");
        return false;
    }
    const float low = convertThreshold(answer, DEFAULT_LOW_THRESHOLD);
    // Written so that a value that is not a number fails too.
    if (!(low >= 0.0f && low <= 1.0f)) {
        std::printf("Invalid low threshold.\n");
        return false;
    }
    settings->lowThreshold = low;
    return true;
}

static bool askHighThreshold(RunSettings* settings) {
    char answer[NUMBER_CAPACITY];
    if (ask("High threshold [0.67]: ", answer, NUMBER_CAPACITY) == ANSWER_TOO_LONG) {
        std::printf("High threshold answer is longer than 9 characters.\n");
        return false;
    }
    const float high = convertThreshold(answer, DEFAULT_HIGH_THRESHOLD);
    // The default is taken as it is, even below a typed low threshold.
    if (!isEmptyAnswer(answer) &&
        !(high >= 0.0f && high <= 1.0f && high >= settings->lowThreshold)) {
        std::printf("Invalid high threshold.\n");
        return false;
    }
    settings->highThreshold = high;
    return true;
}

// The whole table is read and the intervals file closed before the report
// exists.
static bool loadAndCloseIntervals(std::FILE* intervalsFile, const char* intervalsName,
                                  IntervalTable* table) {
    if (!loadIntervals(intervalsFile, table, intervalsName)) {
        return false;
    }
    if (std::fclose(intervalsFile) != 0) {
        std::printf("Unable to close intervals file %.*s after reading.\n",
                    nameLength(intervalsName), intervalsName);
        return false;
    }
    return true;
}

// The report is closed before the markers file it came from.
static bool writeReport(std::FILE* markersFile, const char* markersName, const IntervalTable& table,
                        const RunSettings& settings) {
    std::FILE* report = std::fopen("TAV_statistics.txt", "w");
    if (report == nullptr) {
        std::printf("Unable to open TAV_statistics.txt for writing.\n");
        return false;
    }
    writeReportHeader(report, settings);
    if (!processMarkers(markersFile, table, settings, report, markersName)) {
        return false;
    }
    if (!closeChecked(report)) {
        std::printf("Unable to close TAV_statistics.txt after writing.\n");
        return false;
    }
    if (std::fclose(markersFile) != 0) {
        std::printf("Unable to close markers file %.*s after reading.\n", nameLength(markersName),
                    markersName);
        return false;
    }
    return true;
}

int main() {
    char markersName[NAME_CAPACITY];
    if (ask("Markers file name [markers.txt]: ", markersName, NAME_CAPACITY) == ANSWER_TOO_LONG) {
        std::printf("Markers file name is longer than 99 characters.\n");
        return failRun();
    }
    applyDefaultName(markersName, "markers.txt");
    std::FILE* markersFile = std::fopen(markersName, "r");
    if (markersFile == nullptr) {
        std::printf("Unable to open markers file %.*s for reading.\n", nameLength(markersName),
                    markersName);
        return failRun();
    }

    char intervalsName[NAME_CAPACITY];
    if (ask("Intervals file name [intervals.txt]: ", intervalsName, NAME_CAPACITY) ==
        ANSWER_TOO_LONG) {
        std::printf("Intervals file name is longer than 99 characters.\n");
        return failRun();
    }
    applyDefaultName(intervalsName, "intervals.txt");
    std::FILE* intervalsFile = std::fopen(intervalsName, "r");
    if (intervalsFile == nullptr) {
        std::printf("Unable to open intervals file %.*s for reading.\n", nameLength(intervalsName),
                    intervalsName);
        return failRun();
    }

    RunSettings settings{0, 0.0f, 0.0f};
    if (!askIntervalSize(&settings) || !askLowThreshold(&settings) ||
        !askHighThreshold(&settings)) {
        return failRun();
    }
    IntervalTable table{};
    if (!loadAndCloseIntervals(intervalsFile, intervalsName, &table) ||
        !writeReport(markersFile, markersName, table, settings)) {
        return failRun();
    }
    std::printf("Done.\n");
    waitForEnter();
    return 0;
}
