// The first bytes of a file the recorder may be writing or about to delete:
// on Windows opened sharing reading, writing and deleting, so that the
// recorder's emptying of window_files/ never fails because it is open here.
// Chosen by CMake: file_head_posix.cpp, file_head_windows.cpp.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

// At most `most` bytes from the start; empty when the file does not open.
std::string readFileHead(const std::filesystem::path& path, std::size_t most);
