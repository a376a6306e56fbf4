// fsync on a descriptor opened for reading, which POSIX allows for files and
// for folders alike.
#include "output/disk_flush.h"

#include <fcntl.h>
#include <unistd.h>

#include "frame/messages.h"

namespace {

bool flushPath(const std::filesystem::path& path, int flags) {
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | flags);
    if (descriptor < 0) return false;
    const bool flushed = ::fsync(descriptor) == 0;
    ::close(descriptor);
    return flushed;
}

}  // namespace

void flushFile(const std::filesystem::path& path) {
    if (!flushPath(path, O_NOFOLLOW)) failOn(path.string(), "cannot flush to the disk: " + systemErrorText());
}

void flushFolder(const std::filesystem::path& path) { flushPath(path, O_DIRECTORY); }
