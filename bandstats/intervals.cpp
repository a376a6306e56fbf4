// Reads the intervals file: six integers per record, of which the first two
// are the span in seconds, then the rest of the line as its description.
#include "intervals.h"

#include <cstring>

#include "dialogue.h"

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

bool loadIntervals(std::FILE* intervalsFile, IntervalTable* table, const char* fileName) {
    const int nameLength = static_cast<int>(std::strlen(fileName));
    table->count = 0;
    for (;;) {
        int start = 0;
        int end = 0;
        int unused[4];
        const int scanned = std::fscanf(intervalsFile, "%d %d %d %d %d %d", &start, &end,
                                        &unused[0], &unused[1], &unused[2], &unused[3]);
        if (scanned == EOF) {
            return true;
        }
        const int number = table->count + 1;
        if (scanned != INTERVAL_FIELDS) {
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
