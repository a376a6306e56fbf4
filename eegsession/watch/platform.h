// What differs between systems for the watch verb, chosen by CMake
// (platform_posix.cpp, platform_windows.cpp): opening the session's regular
// files so that the recorder may still empty window_files/, what the system
// knows of an open file, the system's random source, the listening socket's
// options and the system's browser.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

enum class Opening { OPENED, MISSING, NOT_REGULAR, REFUSED };

struct SharedFile {
    std::FILE* file;     // when OPENED; the caller closes it (in an OpenFile of
                         // session/input_file.h, which Windows' own headers
                         // cannot stand beside)
    Opening opening;
    std::string reason;  // when NOT_REGULAR or REFUSED: "a FIFO", "permission denied"
};

// Read-only, and only a regular file: a FIFO, a folder or a device is never
// opened for reading, and the check never waits for one (POSIX: O_NONBLOCK
// and fstat; Windows: the attributes and the handle's type). On Windows
// shared for reading, writing and deleting, so that a file may be written,
// renamed or deleted while it is open.
SharedFile openShared(const std::filesystem::path& path);

struct FileFacts {
    long long size;                 // in bytes, beyond 2 GB too
    unsigned long long identity;    // tells a file from another made after it was deleted
    long long changed;              // its time of change, in the system's units
};

FileFacts factsOf(std::FILE* file);

// A new file in the system's temporary folder, readable and writable by
// this user only, named "eegsession-...SUFFIX"; its path in `path`, or
// nullptr when none can be made.
std::FILE* createPrivateTemp(const std::string& suffix, std::filesystem::path* path);

// `count` bytes from the system's random source; false when it fails.
bool systemRandomBytes(unsigned char* bytes, std::size_t count);

// A socket's options before it is bound: the port may not be shared with a
// socket that listens on it already, by this program or another.
void setListeningOptions(std::uintptr_t socket);

// Opens `url` in the system's browser, without waiting for it; false when it
// could not be started.
bool openInBrowser(const std::string& url);
