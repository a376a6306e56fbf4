// The intervals file: named spans of a recording in seconds, read whole into
// the IntervalTable before any marker, as marker ordinals (one per 10 s) with
// a fixed-width description for the report. The record-level readers below
// are the one reader of this format; other programs build on them, so a
// record means the same everywhere.
#pragma once

#include <cstdio>

#include "types.h"

enum IntervalRead { INTERVAL_READ, INTERVAL_END, INTERVAL_INVALID_RECORD, INTERVAL_TOO_MANY };

// Reads the six numbers of record `recordNumber` (1-based) as
// "%d %d %d %d %d %d" would: start and end in seconds, which must fit a
// signed 32-bit integer; the four that are not used may hold any integer.
// INTERVAL_END: the input held nothing but white space. INTERVAL_TOO_MANY: a
// well-formed record beyond the table's MAX_INTERVALS.
IntervalRead readIntervalNumbers(std::FILE* file, int recordNumber, int* startSeconds,
                                 int* endSeconds);

// Reads as std::fgets reads a text-mode file on Windows, on every system: a
// carriage return directly before a line feed belongs to the line end. Stores
// at most capacity - 1 characters, up to and including the line end '\n', and
// a terminator; returns how many characters it stored, or -1 when the input
// was at its end before any. `capacity` is at least 2.
int readLineText(std::FILE* file, char* buffer, int capacity);

// Loads every record of `intervalsFile`; on failure the message naming
// `fileName` has been printed and the table must not be used.
bool loadIntervals(std::FILE* intervalsFile, IntervalTable* table, const char* fileName);

// Seconds to marker ordinal, truncating toward zero.
int ordinalOfSeconds(int seconds);

// Fills the 100-character slot with spaces and copies the rest-of-line text
// into it without its first character (the separator after the numbers) and
// without its line end.
void fillDescriptionSlot(char* slot, const char* lineText);
