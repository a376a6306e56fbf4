// When a file was last written and, where the file system keeps it, when it
// was made: the only clock a session's window files carry. Linux gives the
// creation time through statx, Windows through the file's attributes; other
// systems and file systems that keep none give none.
#pragma once

#include <filesystem>

struct FileTimes {
    double modified;   // seconds since 1970-01-01 00:00 UTC
    bool hasCreation;  // the file system keeps a creation time
    double created;    // as above, when it does
};

// Throws SessionError naming the file when its times cannot be read.
FileTimes readFileTimes(const std::filesystem::path& path);
