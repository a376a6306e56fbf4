// FileLock with flock(). The lock file is removed while still locked, so a
// process that was waiting on it finds, once it has the lock, that its file
// is no longer the one at the path, and starts over on the new one.
#include "output/file_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "frame/messages.h"

namespace {

bool isStillAtPath(int descriptor, const std::filesystem::path& path) {
    struct stat opened;
    struct stat named;
    return ::fstat(descriptor, &opened) == 0 && ::lstat(path.c_str(), &named) == 0 &&
           opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}

// The holder's process number, for a person who finds a lock file left.
void writeHolder(int descriptor) {
    const std::string text = std::to_string(static_cast<long long>(::getpid())) + "\n";
    if (::ftruncate(descriptor, 0) == 0) {
        const ssize_t written = ::write(descriptor, text.data(), text.size());
        static_cast<void>(written);
    }
}

}  // namespace

std::unique_ptr<FileLock> FileLock::tryTake(const std::filesystem::path& path) {
    for (;;) {
        const int descriptor = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
        if (descriptor < 0) failOn(path.string(), "cannot make the lock file: " + systemErrorText());
        if (::flock(descriptor, LOCK_EX | LOCK_NB) != 0) {
            const int error = errno;
            ::close(descriptor);
            if (error == EWOULDBLOCK) return nullptr;
            errno = error;
            failOn(path.string(), "cannot lock: " + systemErrorText());
        }
        if (isStillAtPath(descriptor, path)) {
            writeHolder(descriptor);
            return std::unique_ptr<FileLock>(new FileLock(path, descriptor));
        }
        ::close(descriptor);
    }
}

FileLock::~FileLock() {
    ::unlink(path_.c_str());
    ::close(static_cast<int>(handle_));
}

bool isLockHeld(const std::filesystem::path& path) {
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (descriptor < 0) return false;
    const bool held = ::flock(descriptor, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(descriptor);
    return held;
}
