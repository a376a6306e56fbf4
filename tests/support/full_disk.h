// A file on a disk that is full: a name that is a symbolic link to /dev/full
// opens for writing, and every write that reaches it fails, so a program's
// buffered writes fail at latest when it closes the file. Windows has no such
// device; tests that need one skip there, for the one reason given here.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <system_error>

namespace eegtest {

inline bool haveFullDisk() {
#ifdef _WIN32
    return false;
#else
    std::error_code error;
    return std::filesystem::exists("/dev/full", error);
#endif
}

// Makes `name` a file on the full disk; false if that is not possible here.
inline bool placeOnFullDisk(const std::filesystem::path& name) {
    std::error_code error;
    std::filesystem::remove(name, error);
    std::filesystem::create_symlink("/dev/full", name, error);
    return !error;
}

}  // namespace eegtest

// Put first in a test that needs the full disk.
#define EEG_SKIP_WITHOUT_FULL_DISK()                                                  \
    if (!eegtest::haveFullDisk())                                                     \
    GTEST_SKIP() << "needs /dev/full, a device whose writes fail as on a full disk; " \
                    "this system has none (Windows)"
