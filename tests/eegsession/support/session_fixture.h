// Sessions for the eegsession tests, written as the recorder writes them:
// window files of raw counts rendered the recorder's way, and markers and
// intervals files as given. The counts follow a fixed generator, with the
// extremes of the EDF range and the recorder's rounding corners at the start.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace eegtest {

// The recorder's value of a raw count, "%4.2f" without the tab and 0.
std::string recorderText(int count);

// The count of sample `index` (from 0) of window `window` (from 1).
int sampleCount(int window, int index);

struct SessionWindows {
    std::vector<int> lines;  // per window, from w1
    bool crlf;               // CR LF line ends, as a copy through Windows might give
};

// Writes window_files/w1... into `session` (made if missing).
void writeWindows(const std::filesystem::path& session, const SessionWindows& windows);

// The session every build exports to the same bytes: two windows (the second
// partial), a CR LF intervals file with Windows-1252 and UTF-8 descriptions,
// quotes and a backward interval, and markers with an invalid one.
void writeSharedSession(const std::filesystem::path& session);
extern const char* const SHARED_SESSION_START;

// What a run of a program left: its exit status, standard output and error.
struct Outcome {
    int status;
    std::string out;
    std::string err;
};

// Runs `program` in `folder` with nothing on standard input.
Outcome runOutcome(const std::filesystem::path& program, const std::filesystem::path& folder,
                   const std::vector<std::string>& arguments);

// A 64-bit FNV-1a digest of `bytes`, as 16 hexadecimal digits.
std::string digestOf(const std::string& bytes);

}  // namespace eegtest
