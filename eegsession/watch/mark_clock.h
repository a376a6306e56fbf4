// The clock column of marks.tsv: the local date and time of a mark with
// milliseconds and the UTC offset, in ISO 8601, so that a reader anywhere
// knows the moment: "2026-12-31T07:42:50.123+01:00".
#pragma once

#include <chrono>
#include <string>

// `millisecondsSince1970` (UTC) shown at `offsetMinutes` east of UTC.
std::string clockText(long long millisecondsSince1970, int offsetMinutes);

// The moment in the computer's own time zone.
std::string localClockText(std::chrono::system_clock::time_point moment);
