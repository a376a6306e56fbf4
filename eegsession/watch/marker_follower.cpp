// The marker follower: per look, one open of markers.txt, a search of at
// most LOOK_MOST_BYTES of the added bytes for the last line end, and the
// analyser's reader run from the end of the last record read up to there.
#include "watch/marker_follower.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <utility>

#include "marker_reader.h"
#include "session/input_file.h"
#include "watch/platform.h"
#include "watch/unreadable.h"
#include "watch/window_follower.h"

namespace fs = std::filesystem;

namespace {

const std::size_t READ_CHUNK = 64 * 1024;
const std::size_t HEAD_BYTES = 64;

struct Scan {
    long long lastLineEnd;  // the position after it, or -1 without one
    long long lineEnds;
};

// The line ends in [from, to).
Scan scanLines(std::FILE* file, long long from, long long to) {
    Scan scan{-1, 0};
    if (std::fseek(file, static_cast<long>(from), SEEK_SET) != 0) return scan;
    std::unique_ptr<char[]> buffer(new char[READ_CHUNK]);
    long long position = from;
    std::size_t got = 0;
    while (position < to &&
           (got = std::fread(buffer.get(), 1, std::min<std::size_t>(READ_CHUNK, static_cast<std::size_t>(to - position)),
                             file)) > 0) {
        for (std::size_t k = 0; k < got; ++k) {
            if (buffer[k] != '\n') continue;
            scan.lastLineEnd = position + static_cast<long long>(k) + 1;
            ++scan.lineEnds;
        }
        position += static_cast<long long>(got);
    }
    return scan;
}

}  // namespace

MarkerFollower::MarkerFollower(fs::path path) : path_(std::move(path)) {}

void MarkerFollower::startOver() {
    identity_ = 0;
    head_.clear();
    offset_ = 0;
    searched_ = 0;
    linesSearched_ = 0;
    complete_ = 0;
    stopped_ = false;
    markers_.clear();
    error_.clear();
}

bool MarkerFollower::look() {
    behind_ = false;
    const SharedFile opened = openShared(path_);
    if (opened.opening == Opening::MISSING) {
        const bool changed = offset_ > 0 || !error_.empty() || !fileError_.empty();
        fileError_.clear();
        if (changed) startOver();
        return changed;
    }
    if (opened.opening != Opening::OPENED) {
        const std::string error = cannotRead(path_, opened);
        const bool changed = error != fileError_;
        fileError_ = error;
        return changed;
    }
    const OpenFile file(opened.file);
    bool changed = !fileError_.empty();
    fileError_.clear();
    const FileFacts facts = factsOf(file.get());
    if ((identity_ != 0 && facts.identity != identity_) || facts.size < searched_ ||
        !sameHead(file.get(), facts.size)) {
        changed = changed || !markers_.empty() || !error_.empty();
        startOver();
        sameHead(file.get(), facts.size);
    }
    identity_ = facts.identity;
    if (stopped_ || facts.size <= searched_) return changed;
    const long long upTo = std::min(facts.size, searched_ + LOOK_MOST_BYTES);
    const Scan scan = scanLines(file.get(), searched_, upTo);
    searched_ = upTo;
    linesSearched_ += scan.lineEnds;
    behind_ = upTo < facts.size;
    if (scan.lastLineEnd > complete_) complete_ = scan.lastLineEnd;
    if (complete_ <= offset_) return changed;
    return readRecords(file.get(), complete_) || changed;
}

// Whether the file still begins as it began: a file made anew under the
// same name, even with the identity of the one before, rarely does.
bool MarkerFollower::sameHead(std::FILE* file, long long size) {
    char bytes[HEAD_BYTES];
    const std::size_t want = static_cast<std::size_t>(std::min<long long>(HEAD_BYTES, size));
    if (std::fseek(file, 0, SEEK_SET) != 0) return true;
    const std::size_t got = std::fread(bytes, 1, want, file);
    const std::size_t common = std::min(got, head_.size());
    if (std::memcmp(bytes, head_.data(), common) != 0) return false;
    if (got > head_.size()) head_.assign(bytes, got);
    return true;
}

// Reads records from offset_ while each ends before `complete`, the end of
// the last whole line.
bool MarkerFollower::readRecords(std::FILE* file, long long complete) {
    if (std::fseek(file, static_cast<long>(offset_), SEEK_SET) != 0) return false;
    auto reader = std::make_unique<MarkerReader>();
    startMarkerReader(reader.get(), file, MARKER_READER_BUFFER);
    const std::size_t before = markers_.size();
    const long long start = offset_;
    for (;;) {
        Marker marker{0, 0.0f};
        const int scanned = readMarkerRecord(reader.get(), &marker.window, &marker.value);
        const long long end = start + markerReaderOffset(reader.get());
        if (scanned == EOF || end >= complete) break;
        if (scanned != 2) {
            stopped_ = true;
            // The line of byte `end`: the line ends before it are those
            // searched, less those from it on.
            const long long line = 1 + linesSearched_ - scanLines(file, end, searched_).lineEnds;
            error_ = path_.string() + ":" + std::to_string(line) + ": marker record " +
                     std::to_string(markers_.size() + 1) +
                     " does not read as an ordinal and a value";
            return true;
        }
        markers_.push_back(marker);
        // The reader has read ahead; the next look starts it again here.
        offset_ = end;
    }
    return markers_.size() != before;
}
