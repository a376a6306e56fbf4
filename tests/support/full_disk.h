// Devices for the tests of failed and straight-through writes. A file on a
// disk that is full: a name that is a symbolic link to the full device
// (/dev/full) opens for writing, and every write that reaches it fails, so a
// program's buffered writes fail at latest when it closes the file. The null
// device takes every write. Run as root, a regression that renamed a
// temporary onto such a link's target would replace the system's own device,
// so there the tests use copies of the devices made in the build tree's
// scratch root. Windows has no such devices; tests that need one skip there,
// for the one reason given here.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <system_error>

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "scratch_root.h"

namespace eegtest {

// The system's device /dev/`name`, or as root a device node of the same kind
// in the scratch root, made again whenever it is no longer a device. Empty
// where there is none to use.
inline std::filesystem::path testDevice(const char* name) {
#ifdef _WIN32
    static_cast<void>(name);
    return std::filesystem::path();
#else
    namespace fs = std::filesystem;
    const fs::path system = fs::path("/dev") / name;
    struct stat device;
    if (::stat(system.c_str(), &device) != 0 || !S_ISCHR(device.st_mode)) return fs::path();
    if (geteuid() != 0) return system;
    std::error_code error;
    const fs::path copy = scratchRoot() / "devices" / name;
    if (fs::is_character_file(copy, error)) return copy;
    fs::create_directories(copy.parent_path(), error);
    fs::remove(copy, error);
    // A test beside this one may have made it in the meantime.
    if (::mknod(copy.c_str(), S_IFCHR | 0666, device.st_rdev) != 0 && !fs::is_character_file(copy, error)) {
        return fs::path();
    }
    return copy;
#endif
}

inline std::filesystem::path fullDiskDevice() { return testDevice("full"); }
inline std::filesystem::path nullDevice() { return testDevice("null"); }

inline bool haveFullDisk() { return !fullDiskDevice().empty(); }

// Makes `name` a file on the full disk; false if that is not possible here.
inline bool placeOnFullDisk(const std::filesystem::path& name) {
    const std::filesystem::path device = fullDiskDevice();
    if (device.empty()) return false;
    std::error_code error;
    std::filesystem::remove(name, error);
    std::filesystem::create_symlink(device, name, error);
    return !error;
}

}  // namespace eegtest

// Put first in a test that needs the full disk.
#define EEG_SKIP_WITHOUT_FULL_DISK()                                                  \
    if (!eegtest::haveFullDisk())                                                     \
    GTEST_SKIP() << "needs /dev/full, a device whose writes fail as on a full disk; " \
                    "none to use here (Windows, or root unable to make its own)"
