// Follows intervals.txt, which the experimenter writes by hand, during or
// after the recording: read whole with the analyser's reader (as the other
// verbs read it, so at most its 99 records) whenever its identity, size or
// time of change differs from the last look, and otherwise not read at all.
// A refused record leaves no intervals and its message for the page, as
// does a file larger than INTERVALS_MOST_BYTES or one that is there but
// cannot be read. Every change counts, so that the page knows to ask again.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "session/session_input.h"
#include "watch/platform.h"

const long long INTERVALS_MOST_BYTES = 64 * 1024;

class IntervalFollower {
  public:
    explicit IntervalFollower(std::filesystem::path path);

    // True when the intervals or the error changed.
    bool look();

    const std::vector<IntervalRecord>& intervals() const { return intervals_; }
    const std::string& error() const { return error_; }
    // How often the intervals or the error changed since the start.
    unsigned long long changes() const { return changes_; }

  private:
    bool changedTo(const SharedFile& opened, const FileFacts& facts);
    void read(std::FILE* file);

    std::filesystem::path path_;
    Opening seen_ = Opening::MISSING;  // at the last look
    FileFacts facts_{0, 0, 0};
    std::vector<IntervalRecord> intervals_;
    std::string error_;
    unsigned long long changes_ = 0;
};
