// The intervals file read again only when it changed. The analyser's reader
// opens the file by its name, so it reads a copy of the bytes that this
// follower read through its own handle (shared, and checked to be a regular
// file of at most INTERVALS_MOST_BYTES): the system's temporary folder holds
// it for the moment of the reading, and the messages name intervals.txt.
#include "watch/interval_follower.h"

#include <memory>
#include <system_error>
#include <utility>

#include "frame/messages.h"
#include "session/input_file.h"
#include "watch/unreadable.h"

namespace fs = std::filesystem;

namespace {

std::string bytesOf(std::FILE* file) {
    std::string bytes;
    char piece[16 * 1024];
    std::size_t got = 0;
    while (bytes.size() <= static_cast<std::size_t>(INTERVALS_MOST_BYTES) &&
           (got = std::fread(piece, 1, sizeof piece, file)) > 0) {
        bytes.append(piece, got);
    }
    return bytes;
}

}  // namespace

// Compares the file's presence, size and time of change with the last look and reads it again only
// when one differs, leaving either intervals or an error.
IntervalFollower::IntervalFollower(fs::path path) : path_(std::move(path)) {}

bool IntervalFollower::changedTo(const SharedFile& opened, const FileFacts& facts) {
    if (opened.opening != seen_) return true;
    if (opened.opening == Opening::OPENED) {
        return facts.identity != facts_.identity || facts.size != facts_.size ||
               facts.changed != facts_.changed;
    }
    return opened.opening != Opening::MISSING && cannotRead(path_, opened) != error_;
}

bool IntervalFollower::look() {
    const SharedFile opened = openShared(path_);
    const OpenFile file(opened.file);
    const FileFacts facts = file ? factsOf(file.get()) : FileFacts{0, 0, 0};
    if (!changedTo(opened, facts)) return false;
    seen_ = opened.opening;
    facts_ = facts;
    intervals_.clear();
    error_.clear();
    ++changes_;
    if (opened.opening == Opening::OPENED) {
        read(file.get());
    } else if (opened.opening != Opening::MISSING) {
        error_ = cannotRead(path_, opened);
    }
    return true;
}

void IntervalFollower::read(std::FILE* file) {
    const std::string name = path_.string();
    const std::string bytes = bytesOf(file);
    if (static_cast<long long>(bytes.size()) > INTERVALS_MOST_BYTES) {
        error_ = name + ": larger than " + std::to_string(INTERVALS_MOST_BYTES / 1024) +
                 " KB, too large for an intervals file; not read";
        return;
    }
    fs::path copy;
    std::FILE* out = createPrivateTemp("-intervals.txt", &copy);
    if (out == nullptr) {
        error_ = "cannot read " + name + ": no temporary copy can be made";
        return;
    }
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
    if (std::fclose(out) != 0 || !written) {
        error_ = "cannot read " + name + ": no temporary copy can be made";
    } else {
        try {
            intervals_ = readIntervals(copy);
        } catch (const SessionError& refused) {
            error_ = name + (refused.line() > 0 ? ":" + std::to_string(refused.line()) : "") + ": " +
                     refused.what();
        }
    }
    std::error_code ignored;
    fs::remove(copy, ignored);
}
