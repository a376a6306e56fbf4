// The marked spans of a recording as the analyser's intervals: whole seconds
// of signal, the start rounded up and the end rounded down so that no second
// outside the condition is in the interval, each record "START END N 1 0 0
// NAME" as the laboratory's guide writes them. What the analyser will make
// of them is worked out too: it takes the intervals in file order in
// ten-second steps, so an interval whose step has passed when it is awaited
// is never entered, and neither is any after it.
#pragma once

#include <string>
#include <vector>

#include "session/marks_table.h"

struct MarkedInterval {
    int number;  // from 1
    std::string condition;
    long long startSeconds;
    long long endSeconds;
    bool entered;       // the analyser will enter it
    long long markers;  // the markers the analyser counts in it, from its seconds
};

struct MarkedIntervals {
    std::vector<MarkedInterval> intervals;
    std::vector<std::string> notes;  // spans left out or cut, intervals never entered
};

// The spans of `history`, one running at the end closed at `samplesTotal`.
MarkedIntervals intervalsOfMarks(const MarkHistory& history, long long samplesTotal);

// The intervals file's bytes, LF line ends.
std::string intervalsText(const std::vector<MarkedInterval>& intervals);
