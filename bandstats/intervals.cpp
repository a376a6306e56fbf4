// Reads the intervals file: six integers per record, of which the first two
// are the span in seconds, then the rest of the line as its description.
#include "intervals.h"

#include <cstring>

#include "dialogue.h"
#include "scan.h"

const int INTERVAL_FIELDS = 6;

int ordinalOfSeconds(int seconds) { return seconds / 10; }

void fillDescriptionSlot(char* slot, const char* lineText) {
    std::memset(slot, ' ', DESCRIPTION_SLOT);
    std::size_t length = std::strlen(lineText);
    if (length > 0 && lineText[length - 1] == '\n') {
        --length;
    }
    if (length > 1) {
        std::memcpy(slot, lineText + 1, length - 1);
    }
}

// Reads the description line; a line longer than the slot keeps what fits
// and the rest is skipped, so it is never scanned as a further record.
static bool readDescriptionLine(std::FILE* intervalsFile, char* line) {
    // Cleared first, so a stray NUL inside the line cannot hide its line end.
    std::memset(line, 0, DESCRIPTION_SLOT);
    if (std::fgets(line, DESCRIPTION_SLOT, intervalsFile) == nullptr) {
        return false;
    }
    if (std::memchr(line, '\n', DESCRIPTION_SLOT) == nullptr) {
        skipRestOfLine(intervalsFile);
    }
    return true;
}

enum RecordScan { RECORD_READ, RECORD_END, RECORD_INVALID };

// The six numbers of a record, as "%d %d %d %d %d %d" reads them. Start and
// end must fit a signed 32-bit integer; the four that are not used may hold
// any integer.
static RecordScan scanRecordNumbers(std::FILE* intervalsFile, int* start, int* end) {
    int fields[INTERVAL_FIELDS] = {0, 0, 0, 0, 0, 0};
    for (int k = 0; k < INTERVAL_FIELDS; ++k) {
        const IntegerScan scan = scanInteger(intervalsFile, &fields[k]);
        if (scan == INTEGER_END && k == 0) {
            return RECORD_END;
        }
        const bool used = k < 2;
        if (scan == INTEGER_END || scan == INTEGER_NONE || (used && scan != INTEGER_READ)) {
            return RECORD_INVALID;
        }
    }
    *start = fields[0];
    *end = fields[1];
    return RECORD_READ;
}

bool loadIntervals(std::FILE* intervalsFile, IntervalTable* table, const char* fileName) {
    const int nameLength = static_cast<int>(std::strlen(fileName));
    table->count = 0;
    for (;;) {
        int start = 0;
        int end = 0;
        const RecordScan scanned = scanRecordNumbers(intervalsFile, &start, &end);
        if (scanned == RECORD_END) {
            return true;
        }
        const int number = table->count + 1;
        if (scanned == RECORD_INVALID) {
            std::printf("Invalid record %d in intervals file %.*s.\n", number, nameLength,
                        fileName);
            return false;
        }
        if (number > MAX_INTERVALS) {
            std::printf("Too many records in intervals file %.*s (at most 99).\n", nameLength,
                        fileName);
            return false;
        }
        char line[DESCRIPTION_SLOT];
        if (!readDescriptionLine(intervalsFile, line)) {
            std::printf("Invalid interval name\n");
            return false;
        }
        table->startOrdinal[number] = ordinalOfSeconds(start);
        table->endOrdinal[number] = ordinalOfSeconds(end);
        fillDescriptionSlot(table->description[number], line);
        table->count = number;
    }
}
