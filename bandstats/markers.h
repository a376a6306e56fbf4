// The pass over the markers file: every marker value is sorted into the low,
// middle or high band by two rules (one for the whole recording, one inside
// intervals), intervals open and close as the ordinals reach them, and the
// report gets a line per closed interval and the summary at the end.
#pragma once

#include <cstdio>

#include "marker_reader.h"
#include "types.h"

enum MarkerScan { MARKER_READ, MARKER_END, MARKER_INVALID };

// Reads one "ordinal value" record; the ordinal in the file is not used.
MarkerScan readMarker(MarkerReader* reader, float* value);

// The band rule of the "All" tally: values outside [0, 1] count in no band.
void tallyOverall(BandTally* tally, float value, const RunSettings& settings);

// The band rule inside intervals: open-ended below (above -1) and above.
void tallyInInterval(BandTally* tally, float value, const RunSettings& settings);

// Runs the pass to the end of the markers file. A record that does not scan
// ends it with its message printed (naming `markersName`) and no further
// line written; the result then is false.
bool processMarkers(std::FILE* markersFile, const IntervalTable& table, const RunSettings& settings,
                    std::FILE* report, const char* markersName);
