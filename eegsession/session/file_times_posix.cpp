// statx where the C library has it (Linux), for the creation time; stat
// elsewhere, which has none.
#include "session/file_times.h"

#include <fcntl.h>
#include <sys/stat.h>

#include "frame/messages.h"

namespace {

[[noreturn]] void failToRead(const std::filesystem::path& path) {
    failOn(path.string(), "cannot read its times: " + systemErrorText());
}

}  // namespace

#if defined(STATX_BTIME)

namespace {

// Whole seconds and nanoseconds become one number: 10 s and 500000000 ns give 10.5.
double secondsOf(const struct statx_timestamp& time) {
    return static_cast<double>(time.tv_sec) + time.tv_nsec * 1e-9;
}

}  // namespace

FileTimes readFileTimes(const std::filesystem::path& path) {
    struct statx status;
    // AT_FDCWD makes a relative path count from the current folder, and with flags 0 a symbolic
    // link is followed to its file.
    if (::statx(AT_FDCWD, path.c_str(), 0, STATX_MTIME | STATX_BTIME, &status) != 0) {
        failToRead(path);
    }
    // statx succeeds even where no creation time is available; the returned mask tells whether
    // stx_btime was filled in.
    const bool created = (status.stx_mask & STATX_BTIME) != 0;
    return FileTimes{secondsOf(status.stx_mtime), created,
                     created ? secondsOf(status.stx_btime) : 0.0};
}

#else

FileTimes readFileTimes(const std::filesystem::path& path) {
    struct stat status;
    if (::stat(path.c_str(), &status) != 0) failToRead(path);
    // This branch carries whole seconds, without a fraction.
    return FileTimes{static_cast<double>(status.st_mtime), false, 0.0};
}

#endif
