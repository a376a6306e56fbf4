// The window follower: per look, one open of the window being written (and
// of w1, to notice a new recording), a seek to where the last look stopped
// and a read of what was added, within the look's budget.
#include "watch/window_follower.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <system_error>
#include <utility>

#include "frame/messages.h"
#include "session/input_file.h"
#include "watch/platform.h"
#include "watch/unreadable.h"

namespace fs = std::filesystem;

namespace {

// Every count of a 16-bit converter, its ends included: the page must see a
// saturated signal as saturated, not refuse it as the EDF export does.
const CountRange WATCH_COUNT_RANGE = {-32768, 32767};
const std::size_t READ_CHUNK = 64 * 1024;
// Longer than any line the recorder writes for a count that fits.
const std::size_t LONGEST_LINE = 64;
const std::size_t HEAD_BYTES = 64;
const char* const TOO_LONG = "does not read as a window line (longer than any the recorder writes)";

// Whatever it is: a window that is not a regular file is refused when it is
// opened, with its name.
bool isThere(const fs::path& path) {
    std::error_code error;
    return fs::exists(fs::symlink_status(path, error));
}

}  // namespace

WindowFollower::WindowFollower(fs::path sessionDir)
    : sessionDir_(std::move(sessionDir)), ring_(KEPT_SAMPLES) {}

void WindowFollower::startOver() {
    window_ = 0;
    offset_ = 0;
    identity_ = 0;
    firstIdentity_ = 0;
    head_.clear();
    carry_.clear();
    skippingLine_ = false;
    lines_ = 0;
    total_ = 0;
    next_ = 0;
    kept_ = 0;
    error_.clear();
    fileError_.clear();
}

LookResult WindowFollower::look() {
    LookResult result{0, false, false};
    long long budget = LOOK_MOST_BYTES;
    while (true) {
        if (window_ == 0) {
            if (!isThere(windowPath(sessionDir_, 1))) break;
            window_ = 1;
            windowFile_ = windowPath(sessionDir_, 1);
        }
        // Window k+1 seen before k is read: then k was complete before the read.
        const bool nextThere = isThere(windowPath(sessionDir_, window_ + 1));
        bool whole = false;
        if ((firstWindowReplaced() || readAdded(&result.newSamples, &budget, &whole) == RESTART)) {
            if (result.restarted) break;
            startOver();
            result = {0, true, false};
            budget = LOOK_MOST_BYTES;
            continue;
        }
        if (!whole) result.behind = budget == 0;
        if (!nextThere || !whole) break;
        finishWindow(&result.newSamples);
    }
    return result;
}

bool WindowFollower::firstWindowReplaced() {
    if (window_ == 1) return false;
    const SharedFile first = openShared(windowPath(sessionDir_, 1));
    const OpenFile file(first.file);
    return !file || factsOf(file.get()).identity != firstIdentity_;
}

// Reads what was added, at most `budget` bytes of it; `whole` once it read
// to the end of the file.
WindowFollower::Progress WindowFollower::readAdded(long long* newSamples, long long* budget,
                                                   bool* whole) {
    const SharedFile opened = openShared(windowFile_);
    if (opened.opening == Opening::MISSING) return RESTART;
    if (opened.opening != Opening::OPENED) {
        fileError_ = cannotRead(windowFile_, opened);
        return STAYED;
    }
    const OpenFile file(opened.file);
    const FileFacts facts = factsOf(file.get());
    if (offset_ == 0) identity_ = facts.identity;
    if (window_ == 1) firstIdentity_ = identity_;
    if (facts.identity != identity_ || facts.size < offset_ || !sameHead(file.get())) {
        return RESTART;
    }
    if (facts.size > WINDOW_MOST_BYTES) {
        fileError_ = windowFile_.string() + ": not a window file (larger than " +
                     std::to_string(WINDOW_SAMPLES) + " of the longest lines the recorder writes)";
        return STAYED;
    }
    fileError_.clear();
    if (std::fseek(file.get(), static_cast<long>(offset_), SEEK_SET) != 0) return STAYED;
    std::unique_ptr<char[]> buffer(new char[READ_CHUNK]);
    std::size_t got = 0;
    while (*budget > 0 &&
           (got = std::fread(buffer.get(), 1, std::min<std::size_t>(READ_CHUNK, static_cast<std::size_t>(*budget)),
                             file.get())) > 0) {
        if (head_.size() < HEAD_BYTES) {
            head_.append(buffer.get(), std::min(got, HEAD_BYTES - head_.size()));
        }
        offset_ += static_cast<long long>(got);
        *budget -= static_cast<long long>(got);
        takeBytes(buffer.get(), got, newSamples);
    }
    *whole = got == 0 && std::feof(file.get()) != 0;
    return STAYED;
}

// A file deleted and made again may get the same identity back from the
// system; its first bytes then tell, as a new recording's rarely match.
bool WindowFollower::sameHead(std::FILE* file) const {
    if (head_.empty()) return true;
    char bytes[HEAD_BYTES];
    if (std::fseek(file, 0, SEEK_SET) != 0) return true;
    const std::size_t got = std::fread(bytes, 1, head_.size(), file);
    return got == head_.size() && std::memcmp(bytes, head_.data(), got) == 0;
}

void WindowFollower::takeBytes(const char* bytes, std::size_t size, long long* newSamples) {
    const char* p = bytes;
    const char* end = bytes + size;
    while (p < end) {
        const char* lineEnd = static_cast<const char*>(std::memchr(p, '\n', end - p));
        if (lineEnd == nullptr) {
            if (!skippingLine_) carry_.append(p, end);
            if (carry_.size() > LONGEST_LINE) {
                refuse(windowFile_.string(), lines_ + 1, TOO_LONG);
                skippingLine_ = true;
                carry_.clear();
            }
            return;
        }
        if (skippingLine_) {
            skippingLine_ = false;
            ++lines_;
        } else if (carry_.empty()) {
            takeLine(p, lineEnd, newSamples);
        } else {
            carry_.append(p, lineEnd);
            takeLine(carry_.data(), carry_.data() + carry_.size(), newSamples);
            carry_.clear();
        }
        p = lineEnd + 1;
    }
}

void WindowFollower::takeLine(const char* begin, const char* end, long long* newSamples) {
    const fs::path& path = windowFile_;
    const long long line = lines_ + 1;
    ++lines_;
    if (line > WINDOW_SAMPLES) {
        refuse(path.string(), line, "more than " + std::to_string(WINDOW_SAMPLES) + " lines");
        return;
    }
    try {
        keep(countOfWindowLine(begin, end, path, line, WATCH_COUNT_RANGE));
        ++total_;
        ++*newSamples;
    } catch (const SessionError& refused) {
        refuse(refused.file(), refused.line(), refused.what());
    }
}

// The window is complete: a last line without its line end counts, as the
// readers count it, and only the last window may be short.
void WindowFollower::finishWindow(long long* newSamples) {
    if (!carry_.empty() && !skippingLine_) {
        takeLine(carry_.data(), carry_.data() + carry_.size(), newSamples);
    } else if (skippingLine_) {
        ++lines_;
    }
    if (lines_ < WINDOW_SAMPLES) {
        refuse(windowPath(sessionDir_, window_).string(), lines_ + 1,
               "window ends after " + std::to_string(lines_) +
                   " lines; only the last window may hold fewer than " +
                   std::to_string(WINDOW_SAMPLES));
    }
    ++window_;
    windowFile_ = windowPath(sessionDir_, window_);
    offset_ = 0;
    identity_ = 0;
    head_.clear();
    carry_.clear();
    skippingLine_ = false;
    lines_ = 0;
}

void WindowFollower::keep(std::int16_t count) {
    ring_[static_cast<std::size_t>(next_)] = count;
    next_ = (next_ + 1) % KEPT_SAMPLES;
    if (kept_ < KEPT_SAMPLES) ++kept_;
}

void WindowFollower::lastSamples(int count, std::int16_t* counts) const {
    int from = (next_ - count + KEPT_SAMPLES) % KEPT_SAMPLES;
    for (int k = 0; k < count; ++k) {
        counts[k] = ring_[static_cast<std::size_t>(from)];
        from = (from + 1) % KEPT_SAMPLES;
    }
}

void WindowFollower::refuse(const std::string& file, long long line, const std::string& what) {
    error_ = file + ":" + std::to_string(line) + ": " + what;
}
