// Opening a session's input file: binary mode (the readers treat CR LF
// themselves, the same on every system, and positions are byte counts),
// closed when the handle goes. The files the analyser reads too are opened so
// that they end where its text-mode reading ends them.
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

// As openForReading, for a file the analyser reads in text mode: on Windows
// that ends the file at its first Ctrl+Z byte, where binary mode reads on, so
// there a file holding one is read from a copy of the bytes before it (which
// the system deletes once it is closed). Positions are those of the file.
OpenFile openAsTheAnalyserReadsIt(const std::filesystem::path& path);
