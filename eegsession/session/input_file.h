// Opening a session's input file: binary mode (the readers treat CR LF
// themselves, the same on every system, and positions are byte counts),
// closed when the handle goes.
#pragma once

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using OpenFile = std::unique_ptr<std::FILE, FileCloser>;

// Throws SessionError naming the file when it does not open.
OpenFile openForReading(const std::filesystem::path& path);

// The whole file; throws SessionError naming it when it does not open or read.
std::string readWholeFile(const std::filesystem::path& path);
