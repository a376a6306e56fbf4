// Bringing what the add wrote onto the disk itself before the dataset points
// at it, so that after a power loss a renamed file is never one whose bytes
// were still in memory: fsync on POSIX (files and folders), FlushFileBuffers
// on Windows (files; its folders need none). Implemented once per system
// (disk_flush_posix.cpp, disk_flush_windows.cpp), chosen by CMake.
#pragma once

#include <filesystem>

// Flushes the file at `path`; throws SessionError naming it when that fails.
void flushFile(const std::filesystem::path& path);

// Flushes the folder's own entries (names made, renamed or removed in it),
// where the system has such a thing; a file system that cannot is let be.
void flushFolder(const std::filesystem::path& path);
