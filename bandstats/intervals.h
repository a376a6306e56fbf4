// The intervals file: named spans of a recording in seconds, read whole into
// the IntervalTable before any marker, as marker ordinals (one per 10 s) with
// a fixed-width description for the report.
#pragma once

#include <cstdio>

#include "types.h"

// Loads every record of `intervalsFile`; on failure the message naming
// `fileName` has been printed and the table must not be used.
bool loadIntervals(std::FILE* intervalsFile, IntervalTable* table, const char* fileName);

// Seconds to marker ordinal, truncating toward zero.
int ordinalOfSeconds(int seconds);

// Fills the 100-character slot with spaces and copies the rest-of-line text
// into it without its first character (the separator after the numbers) and
// without its line end.
void fillDescriptionSlot(char* slot, const char* lineText);
