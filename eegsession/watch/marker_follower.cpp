// The marker follower: per look, one open of markers.txt, a search of the
// added bytes for the last line end, and the analyser's reader run from the
// end of the last record read up to there.
#include "watch/marker_follower.h"

#include <memory>
#include <utility>

#include "marker_reader.h"
#include "session/input_file.h"
#include "watch/platform.h"

namespace fs = std::filesystem;

namespace {

const std::size_t READ_CHUNK = 64 * 1024;

long long sizeOf(std::FILE* file) {
    if (std::fseek(file, 0, SEEK_END) != 0) return -1;
    return std::ftell(file);
}

// The position after the last line end in [from, size), or -1 without one.
long long lastLineEndFrom(std::FILE* file, long long from) {
    if (std::fseek(file, static_cast<long>(from), SEEK_SET) != 0) return -1;
    std::unique_ptr<char[]> buffer(new char[READ_CHUNK]);
    long long found = -1;
    long long position = from;
    std::size_t got = 0;
    while ((got = std::fread(buffer.get(), 1, READ_CHUNK, file)) > 0) {
        for (std::size_t k = 0; k < got; ++k) {
            if (buffer[k] == '\n') found = position + static_cast<long long>(k) + 1;
        }
        position += static_cast<long long>(got);
    }
    return found;
}

// The line (from 1) that byte `offset` stands on.
long long lineOf(std::FILE* file, long long offset) {
    std::rewind(file);
    long long line = 1;
    for (long long k = 0; k < offset; ++k) {
        const int c = std::getc(file);
        if (c == EOF) break;
        if (c == '\n') ++line;
    }
    return line;
}

}  // namespace

MarkerFollower::MarkerFollower(fs::path path) : path_(std::move(path)) {}

void MarkerFollower::startOver() {
    identity_ = 0;
    offset_ = 0;
    searched_ = 0;
    complete_ = 0;
    stopped_ = false;
    markers_.clear();
    error_.clear();
}

bool MarkerFollower::look() {
    const OpenFile file(openShared(path_));
    bool changed = false;
    if (!file) {
        changed = offset_ > 0 || !error_.empty();
        if (changed) startOver();
        return changed;
    }
    const unsigned long long identity = fileIdentity(file.get());
    const long long size = sizeOf(file.get());
    if ((identity_ != 0 && identity != identity_) || size < searched_) {
        changed = !markers_.empty() || !error_.empty();
        startOver();
    }
    identity_ = identity;
    if (stopped_ || size <= searched_) return changed;
    const long long lineEnd = lastLineEndFrom(file.get(), searched_);
    searched_ = size;
    if (lineEnd > complete_) complete_ = lineEnd;
    if (complete_ <= offset_) return changed;
    return readRecords(file.get(), complete_) || changed;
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
            error_ = path_.string() + ":" + std::to_string(lineOf(file, end)) + ": marker record " +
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
