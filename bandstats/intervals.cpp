// Reads the intervals file: six integers per record, of which the first two
// are the span in seconds, then the rest of the line as its description.
#include "intervals.h"

#include <cstring>

#include "dialogue.h"
#include "scan.h"

const int INTERVAL_FIELDS = 6;

// Windows' text mode already reads CR LF as LF, and a second pass would also
// take the CR of "\r\r\n"; elsewhere the reader does it, so that a file saved
// on the laboratory's machine reads the same on every system.
#ifdef _WIN32
const bool READER_JOINS_CR_LF = false;
#else
const bool READER_JOINS_CR_LF = true;
#endif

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

static int getTextChar(std::FILE* file) {
    const int c = std::getc(file);
    if (c != '\r' || !READER_JOINS_CR_LF) {
        return c;
    }
    const int next = std::getc(file);
    if (next == '\n') {
        return '\n';
    }
    if (next != EOF) {
        std::ungetc(next, file);
    }
    return c;
}

int readLineText(std::FILE* file, char* buffer, int capacity) {
    int stored = 0;
    while (stored < capacity - 1) {
        const int c = getTextChar(file);
        if (c == EOF) {
            break;
        }
        buffer[stored++] = static_cast<char>(c);
        if (c == '\n') {
            break;
        }
    }
    buffer[stored] = '\0';
    // Only the end of input (or a read error) stops the loop with nothing stored.
    return stored == 0 ? -1 : stored;
}

// Reads the description line; a line longer than the slot keeps what fits
// and the rest is skipped, so it is never scanned as a further record.
static bool readDescriptionLine(std::FILE* intervalsFile, char* line) {
    const int stored = readLineText(intervalsFile, line, DESCRIPTION_SLOT);
    if (stored < 0) {
        return false;
    }
    if (line[stored - 1] != '\n') {
        skipRestOfLine(intervalsFile);
    }
    return true;
}

IntervalRead readIntervalNumbers(std::FILE* file, int recordNumber, int* startSeconds,
                                 int* endSeconds) {
    int fields[INTERVAL_FIELDS] = {0, 0, 0, 0, 0, 0};
    for (int k = 0; k < INTERVAL_FIELDS; ++k) {
        const IntegerScan scan = scanInteger(file, &fields[k]);
        if (scan == INTEGER_END && k == 0) {
            return INTERVAL_END;
        }
        const bool used = k < 2;
        if (scan == INTEGER_END || scan == INTEGER_NONE || (used && scan != INTEGER_READ)) {
            return INTERVAL_INVALID_RECORD;
        }
    }
    if (recordNumber > MAX_INTERVALS) {
        return INTERVAL_TOO_MANY;
    }
    *startSeconds = fields[0];
    *endSeconds = fields[1];
    return INTERVAL_READ;
}

bool loadIntervals(std::FILE* intervalsFile, IntervalTable* table, const char* fileName) {
    const int nameLength = static_cast<int>(std::strlen(fileName));
    table->count = 0;
    for (;;) {
        const int number = table->count + 1;
        int start = 0;
        int end = 0;
        const IntervalRead read = readIntervalNumbers(intervalsFile, number, &start, &end);
        if (read == INTERVAL_END) {
            return true;
        }
        if (read == INTERVAL_INVALID_RECORD) {
            std::printf("Invalid record %d in intervals file %.*s.\n", number, nameLength,
                        fileName);
            return false;
        }
        if (read == INTERVAL_TOO_MANY) {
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
