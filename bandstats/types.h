// The analyser's shared plain data: the three settings the dialogue fills,
// the five counts kept for a span of markers, and the loaded interval table.
// Everything here is filled once by one job and read by the others.
#pragma once

// Intervals are numbered from 1; index 0 of the arrays below is never used.
const int MAX_INTERVALS = 99;
const int DESCRIPTION_SLOT = 100;

// The value that marks a marker whose step could not be evaluated; also the
// mark written in all three percentage fields of a span that is not valid.
const float INVALID_MARK = -2.0f;

struct RunSettings {
    int minIntervalSize;  // at least 6
    float lowThreshold;   // in [0, 1]
    float highThreshold;  // in [0, 1]; may lie below lowThreshold when left at its default
};

struct BandTally {
    int markers;
    int invalid;
    int low;
    int middle;
    int high;
};

struct IntervalTable {
    int count;
    int startOrdinal[MAX_INTERVALS + 1];
    int endOrdinal[MAX_INTERVALS + 1];
    char description[MAX_INTERVALS + 1][DESCRIPTION_SLOT];  // space-filled, not terminated
};
