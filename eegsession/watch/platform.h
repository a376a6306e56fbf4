// What differs between systems for the watch verb, chosen by CMake
// (platform_posix.cpp, platform_windows.cpp): opening the session's files so
// that the recorder may still empty window_files/, the system's random
// source, the listening socket's options and the system's browser.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

// Read-only; on Windows shared for reading, writing and deleting, so that a
// file may be written, renamed or deleted while it is open. nullptr when the
// file is not there or does not open; the caller closes it (in an OpenFile
// of session/input_file.h, which Windows' own headers cannot stand beside).
std::FILE* openShared(const std::filesystem::path& path);

// Tells a file from another of the same name made after it was deleted.
unsigned long long fileIdentity(std::FILE* file);

// `count` bytes from the system's random source; false when it fails.
bool systemRandomBytes(unsigned char* bytes, std::size_t count);

// A socket's options before it is bound: the port may not be shared with a
// socket that listens on it already, by this program or another.
void setListeningOptions(std::uintptr_t socket);

// Opens `url` in the system's browser, without waiting for it; false when it
// could not be started.
bool openInBrowser(const std::string& url);
