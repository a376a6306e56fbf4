// What a recording's sidecar tables say for the study: from _events.tsv the
// conditions with their intervals and the TAV markers, from _channels.tsv
// the name of the first channel typed EEG.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "formats/tsv_table.h"

const char* const MARKER_TYPE = "TAV";

struct EventSpan {
    double onset;     // seconds
    double duration;  // seconds; 0 where the table has n/a
};

struct StudyMarker {
    long long number;  // k: the marker at (k - 1) * 10 s
    float value;       // -2 where the table says invalid
};

struct RecordingEvents {
    std::map<std::string, std::vector<EventSpan>> conditions;  // by trial_type
    std::vector<StudyMarker> markers;                          // by number
    long long untyped = 0;  // events whose trial_type is n/a, in no condition
};

// A file of the dataset, a leading byte order mark left out.
std::string readStudyText(const std::filesystem::path& path);

// A table of the dataset, read so, as the bids verb reads its own. Throws
// SessionError naming the file and the line.
TsvTable readStudyTable(const std::filesystem::path& path, const std::string& keyColumn);

// A trial_type that names a condition: not a marker, not dropped, not BAD_...
bool isCondition(const std::string& trialType);

// Throws SessionError naming the file and the line of a field that is not a
// number (or, for a marker's value, not invalid); nothing when the table has
// no trial_type column (what is wrong goes to `why`).
std::optional<RecordingEvents> readEvents(const std::filesystem::path& path, std::string* why);

// The first channel typed EEG, or nothing (what is wrong goes to `why`).
std::optional<std::string> firstEegChannel(const std::filesystem::path& path, std::string* why);
