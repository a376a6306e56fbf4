// When a file was last written and, where the file system keeps it, when it
// was made: the only clock a session's window files carry. Linux gives the
// creation time through statx, Windows through the file's attributes; other
// systems and file systems that keep none give none.
#pragma once

#include <filesystem>
#include <string>

struct FileTimes {
    double modified;   // seconds since 1970-01-01 00:00 UTC
    bool hasCreation;  // the file system keeps a creation time
    double created;    // as above, when it does
};

// Throws SessionError naming the file when its times cannot be read.
FileTimes readFileTimes(const std::filesystem::path& path);

// What tells this file from another made later under the same name, in
// words: on Linux its creation time ("made 2026-12-31 06:42:50.123456
// UTC"), which stays put while the file grows; where the system keeps none,
// and on Windows (whose creation time a file system emulated under Wine
// moves on every write), the file's number on its volume ("file
// 0000a1b2:0001000000004d2f"), which a file made anew does not share on
// NTFS. Empty when the file cannot be looked at.
std::string fileOriginText(const std::filesystem::path& path);
