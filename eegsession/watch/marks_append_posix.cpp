// The append on POSIX: open, cut an unfinished last line, one write, fsync,
// close.
#include "watch/marks_append.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

// The append works from one offset, `end`, just past the last LF: what follows it is cut off, the
// new line is written there, and a failed write or flush is undone by cutting back to it. The file
// is not locked, so appends must come one at a time, as Marking's mutex sees to.
const off_t BACK_STEP = 4096;

// The bytes up to and with the last LF; -1 when they cannot be read.
off_t wholeLinesEnd(int file, off_t size) {
    char piece[BACK_STEP];
    for (off_t end = size; end > 0;) {
        const off_t start = end > BACK_STEP ? end - BACK_STEP : 0;
        const ssize_t got = pread(file, piece, static_cast<size_t>(end - start), start);
        // A short read counts as a failure, since an LF could be in the part not read. A file of
        // 10,000 bytes without an LF is read as 5,904 to 10,000, 1,808 to 5,904 and 0 to 1,808.
        if (got != end - start) return -1;
        for (off_t k = end - start; k > 0; --k) {
            if (piece[k - 1] == '\n') return start + k;
        }
        end = start;
    }
    // An empty file and one without an LF both give 0, which makes the caller write the header.
    return 0;
}

// The text is made before close(), which may change errno. With -1 the file stays open for the
// caller.
std::string failed(const char* what, int file) {
    const std::string text = std::string(what) + ": " + std::strerror(errno);
    if (file >= 0) close(file);
    return text;
}

}  // namespace

std::string appendMarkLine(const std::filesystem::path& path, const std::string& header,
                           const std::string& line) {
    const int file = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (file < 0) return failed("cannot open it for writing", -1);
    struct stat status {};
    if (fstat(file, &status) != 0) return failed("cannot read its size", file);
    const off_t end = wholeLinesEnd(file, status.st_size);
    if (end < 0) return failed("cannot read its last line", file);
    if (end < status.st_size && ftruncate(file, end) != 0) {
        return failed("cannot take off its unfinished last line", file);
    }
    const std::string bytes = end == 0 ? header + line : line;
    const ssize_t written = pwrite(file, bytes.data(), bytes.size(), end);
    if (written != static_cast<ssize_t>(bytes.size())) {
        // A short write sets no errno, so the likely reason is put in for the message.
        if (written >= 0) errno = ENOSPC;
        const std::string text = failed("cannot write the mark", -1);
        // Runs after the text is made, because these calls may change errno too.
        if (ftruncate(file, end) == 0) fsync(file);
        close(file);
        return text;
    }
    if (fsync(file) != 0) {
        const std::string text = failed("cannot flush the mark to the disk", -1);
        if (ftruncate(file, end) == 0) fsync(file);
        close(file);
        return text;
    }
    if (close(file) != 0) return failed("cannot close it", -1);
    return std::string();
}
