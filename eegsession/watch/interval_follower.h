// Follows intervals.txt, which the experimenter writes by hand, during or
// after the recording: read whole with the analyser's reader (as the other
// verbs read it) whenever its size or time of change differs from the last
// look. A refused record leaves no intervals and its message for the page.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "session/session_input.h"

class IntervalFollower {
  public:
    explicit IntervalFollower(std::filesystem::path path);

    // True when the intervals or the error changed.
    bool look();

    const std::vector<IntervalRecord>& intervals() const { return intervals_; }
    const std::string& error() const { return error_; }

  private:
    std::filesystem::path path_;
    bool seen_ = false;  // whether the file was there at the last look
    std::uintmax_t size_ = 0;
    std::filesystem::file_time_type changed_{};
    std::vector<IntervalRecord> intervals_;
    std::string error_;
};
