// The text that tells a recording from an earlier one in the same folder:
// the recorder empties window_files/ and makes w1 anew for each, so w1's
// origin (its creation time, or its number on the volume: file_times.h) and
// its first line, together, tell them apart. marks.tsv keeps it on every
// line, so that marks of two recordings never mix.
#pragma once

#include <filesystem>
#include <string>

// "w1 made 2026-12-31 06:42:50.123456 UTC, first line 21.97 0"; empty while
// w1 does not exist or holds no whole line yet.
std::string recordingIdentity(const std::filesystem::path& sessionDir);
