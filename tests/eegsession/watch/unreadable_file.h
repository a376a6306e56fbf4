// A file that is there but that this process cannot read, for the followers'
// tests: mode 000, or, for root, whom no mode stops, a link to a file of the
// kernel's that nobody may read (a write-only setting under /proc/sys).
// False where neither can be made (Windows).
#pragma once

#include <filesystem>
#include <system_error>

#ifndef _WIN32
#include <unistd.h>
#endif

#include "process_runner.h"

namespace watchtest {

inline bool makeUnreadable(const std::filesystem::path& path) {
#ifdef _WIN32
    (void)path;
    return false;
#else
    std::error_code error;
    if (geteuid() == 0) {
        const std::filesystem::path writeOnly = "/proc/sys/vm/compact_memory";
        if (!std::filesystem::exists(writeOnly, error)) return false;
        std::filesystem::create_symlink(writeOnly, path, error);
        return !error;
    }
    eegtest::writeFile(path, "1 0.5\n");
    std::filesystem::permissions(path, std::filesystem::perms::none, error);
    return !error;
#endif
}

}  // namespace watchtest
