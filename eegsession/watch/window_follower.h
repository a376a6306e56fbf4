// Follows window_files/ while the recorder writes it. Each look reads only
// the bytes added to the window being written since the last look; a line
// counts once its line end is there, and the last 10 s of samples are kept.
// Window k+1 is taken up once it exists, which the recorder makes it do only
// once k is complete. A window_files/ emptied, or a window file replaced by
// another, is a new recording: everything starts over. A look reads at most
// LOOK_MOST_BYTES; a longer backlog is read over the looks that follow. A
// window that is no regular file, cannot be read or is larger than any the
// recorder writes is an error naming it, and is not read.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "session/window_reader.h"

const int KEPT_SAMPLES = 5120;  // 10 s at 512 Hz
// What one look of a follower reads at most, so that a stop never waits.
const long long LOOK_MOST_BYTES = 1024 * 1024;
// The longest line the recorder writes ("-7200.00\t0" and a CR LF), and so
// the largest window file.
const long long RECORDER_LONGEST_LINE = 12;
const long long WINDOW_MOST_BYTES = 5120 * RECORDER_LONGEST_LINE;

struct LookResult {
    long long newSamples;
    bool restarted;  // a new recording began since the last look
    bool behind;     // what was added is not all read yet
};

class WindowFollower {
  public:
    explicit WindowFollower(std::filesystem::path sessionDir);

    LookResult look();

    int currentWindow() const { return window_; }
    int linesInCurrent() const { return lines_; }
    long long samplesTotal() const { return total_; }
    int samplesKept() const { return kept_; }

    // The last `count` kept samples (count <= samplesKept()), oldest first.
    void lastSamples(int count, std::int16_t* counts) const;

    // Why the window followed cannot be read, or else the last line the
    // readers refused ("FILE:LINE: what"), or empty.
    const std::string& error() const { return fileError_.empty() ? error_ : fileError_; }

  private:
    enum Progress { STAYED, RESTART };

    void startOver();
    bool firstWindowReplaced();
    Progress readAdded(long long* newSamples, long long* budget, bool* whole);
    bool sameHead(std::FILE* file) const;
    void takeBytes(const char* bytes, std::size_t size, long long* newSamples);
    void takeLine(const char* begin, const char* end, long long* newSamples);
    void finishWindow(long long* newSamples);
    void keep(std::int16_t count);
    void refuse(const std::string& file, long long line, const std::string& what);

    std::filesystem::path sessionDir_;
    int window_ = 0;             // k of the window followed, 0 before w1
    std::filesystem::path windowFile_;
    long long offset_ = 0;       // bytes of it read
    unsigned long long identity_ = 0;
    unsigned long long firstIdentity_ = 0;  // of w1, which a new recording replaces
    std::string head_;           // its first bytes, up to 64
    std::string carry_;          // its last line so far, without a line end
    bool skippingLine_ = false;  // the carried line is too long and refused already
    int lines_ = 0;              // complete lines of it
    long long total_ = 0;
    std::vector<std::int16_t> ring_;
    int next_ = 0;  // where the next sample goes in ring_
    int kept_ = 0;
    std::string error_;
    std::string fileError_;  // cleared once the window reads again
};
