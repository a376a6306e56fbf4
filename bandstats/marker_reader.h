// Reading marker records ("%d %f") from a large buffer instead of one
// std::fscanf call per record. readMarkerRecord returns what
// std::fscanf(file, "%d %f", integer, value) returns on the same bytes (2, 1,
// 0 or EOF), stores the same integer and the same float bit for bit, and
// consumes the same characters, so a malformed file stops at the same record.
// The reader owns its FILE* reads from start to end: once it is started,
// nothing else may read from that file.
#pragma once

#include <cstddef>
#include <cstdio>

enum {
    MARKER_READER_BUFFER = 64 * 1024,
    // Room for the value as it is handed to the conversion: a sign, the
    // significant digits kept, one digit standing for any dropped ones, an
    // exponent and its terminator.
    MARKER_NUMBER_CAPACITY = 160
};

struct MarkerReader {
    std::FILE* file;
    std::size_t chunk;     // bytes asked of each read, at most MARKER_READER_BUFFER
    std::size_t position;  // next character not yet consumed
    std::size_t end;       // one past the last character read
    bool atEnd;            // the file has reported end of input or an error
    long long consumedBeforeBuffer;  // characters of the file before buffer[0]
    char buffer[MARKER_READER_BUFFER];
    char number[MARKER_NUMBER_CAPACITY];
};

// Prepares `reader` to read records from `file`, asking `chunk` bytes of each
// read (MARKER_READER_BUFFER in the program; tests pass small sizes so that
// records straddle buffer ends).
void startMarkerReader(MarkerReader* reader, std::FILE* file, std::size_t chunk);

// Reads one record as std::fscanf(file, "%d %f", integer, value) would.
int readMarkerRecord(MarkerReader* reader, int* integer, float* value);

// How many characters of the file the records read so far have consumed: in
// a binary-mode file, where std::ftell would stand after the same std::fscanf
// calls.
long long markerReaderOffset(const MarkerReader* reader);
