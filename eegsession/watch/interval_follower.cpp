// The intervals file read again only when it changed.
#include "watch/interval_follower.h"

#include <system_error>
#include <utility>

#include "frame/messages.h"

namespace fs = std::filesystem;

// Compares the file's presence, size and time of change with the last look and reads it again only
// when one differs, leaving either intervals or an error.
IntervalFollower::IntervalFollower(fs::path path) : path_(std::move(path)) {}

bool IntervalFollower::look() {
    std::error_code error;
    const bool there = fs::is_regular_file(path_, error);
    const std::uintmax_t size = there ? fs::file_size(path_, error) : 0;
    const fs::file_time_type changed = there ? fs::last_write_time(path_, error) : fs::file_time_type{};
    // A file absent from the start equals the initial state, so the first look reports no change.
    if (there == seen_ && size == size_ && changed == changed_) return false;
    // Remembered before reading, so a refused file is not read again until it changes.
    seen_ = there;
    size_ = size;
    changed_ = changed;
    intervals_.clear();
    error_.clear();
    if (!there) return true;
    try {
        intervals_ = readIntervals(path_);
    } catch (const SessionError& refused) {
        error_ = refused.file() + (refused.line() > 0 ? ":" + std::to_string(refused.line()) : "") +
                 ": " + refused.what();
    }
    return true;
}
