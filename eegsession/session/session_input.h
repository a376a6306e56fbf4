// The session's intervals file and markers file, read with the analyser's own
// readers (one reader per file format), into ordinary structures. A record
// means what it means to the analyser; only the description is taken whole
// instead of cut to the analyser's slot. Errors name the file and the line.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "frame/session_file.h"

struct IntervalRecord {
    int startSeconds;
    int endSeconds;
    // Without the separator after the sixth number and without the line end
    // (a CR LF counts as one); a NUL byte ends it. The bytes as they stand in
    // the file: see text_encoding.h for them as UTF-8.
    std::string description;
    long long line;  // where the record's first number stands, from 1
};

// Reads every record; throws SessionError for a record the analyser refuses.
std::vector<IntervalRecord> readIntervals(const std::filesystem::path& path);

// Every marker value in file order: marker k (from 1) covers the ten seconds
// from (k - 1) * 10 s. Throws SessionError for a record that does not read.
std::vector<float> readMarkers(const std::filesystem::path& path);

// As above, or nothing (after a note) when an unnamed file does not exist.
std::optional<std::vector<IntervalRecord>> readIntervalsIfThere(const SessionFile& file);
std::optional<std::vector<float>> readMarkersIfThere(const SessionFile& file);

// The line (from 1) of the first character that is not white space at or
// after byte `offset` of the file, or of the end of the file.
long long lineOfRecordAt(const std::filesystem::path& path, long long offset);
