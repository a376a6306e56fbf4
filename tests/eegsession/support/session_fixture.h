// Sessions for the eegsession tests, written as the recorder writes them:
// window files of raw counts rendered the recorder's way, and markers and
// intervals files as given. The counts follow a fixed generator, with the
// extremes of the EDF range and the recorder's rounding corners at the start.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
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

// Sets the last write of each file to the given seconds since 1970 UTC, as
// the recorder's closing of a window sets it.
void setLastWrite(const std::filesystem::path& path, double secondsSince1970);

// The creation time the file system itself reports for `path`, read apart
// from the code under test (statx's STATX_BTIME on Linux, the file's basic
// information on Windows), or none where it keeps none.
std::optional<double> creationTimeKept(const std::filesystem::path& path);

// Window k (from 1) closed at closed[k - 1] seconds after `base`.
void closeWindowsAt(const std::filesystem::path& session, double base,
                    const std::vector<double>& closed);

// The session every build exports to the same bytes: two windows (the second
// partial), a CR LF intervals file with Windows-1252 and UTF-8 descriptions,
// quotes and a backward interval, and markers with an invalid one.
void writeSharedSession(const std::filesystem::path& session);
extern const char* const SHARED_SESSION_START;

// A 64-bit FNV-1a digest of `bytes`, as 16 hexadecimal digits.
std::string digestOf(const std::string& bytes);

}  // namespace eegtest
