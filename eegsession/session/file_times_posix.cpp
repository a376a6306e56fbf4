// statx where the C library has it (Linux), for the creation time; stat
// elsewhere, which has none.
#include "session/file_times.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <ctime>

#include "frame/messages.h"

namespace {

[[noreturn]] void failToRead(const std::filesystem::path& path) {
    failOn(path.string(), "cannot read its times: " + systemErrorText());
}

}  // namespace

namespace {

// The device and inode numbers in decimal, for when there is no creation time to tell. stat
// follows a symbolic link, so the numbers are those of the file it names.
std::string fileNumberText(const std::filesystem::path& path) {
    struct stat status;
    if (::stat(path.c_str(), &status) != 0) return std::string();
    return "file " + std::to_string(static_cast<unsigned long long>(status.st_dev)) + ":" +
           std::to_string(static_cast<unsigned long long>(status.st_ino));
}

}  // namespace

#if defined(STATX_BTIME)

namespace {

// The nanoseconds count forward from tv_sec also before 1970: -1 s with 500000000 ns gives -0.5.
double secondsOf(const struct statx_timestamp& time) {
    return static_cast<double>(time.tv_sec) + time.tv_nsec * 1e-9;
}

}  // namespace

std::string fileOriginText(const std::filesystem::path& path) {
    struct statx status;
    if (::statx(AT_FDCWD, path.c_str(), 0, STATX_BTIME, &status) != 0) return std::string();
    // statx succeeds also where no creation time is kept, and says so only by leaving this bit out
    // of the mask, so stx_btime means nothing until the bit is tested.
    if ((status.stx_mask & STATX_BTIME) == 0) return fileNumberText(path);
    const std::time_t seconds = static_cast<std::time_t>(status.stx_btime.tv_sec);
    std::tm utc{};
    if (gmtime_r(&seconds, &utc) == nullptr) return fileNumberText(path);
    char text[80];
    // The nanoseconds are cut to microseconds, not rounded: 123456789 ns prints as .123456, and
    // the largest value, 999999999, still fits the six digits.
    std::snprintf(text, sizeof text, "made %04d-%02d-%02d %02d:%02d:%02d.%06d UTC", utc.tm_year + 1900,
                  utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec,
                  static_cast<int>(status.stx_btime.tv_nsec / 1000));
    return text;
}

FileTimes readFileTimes(const std::filesystem::path& path) {
    struct statx status;
    if (::statx(AT_FDCWD, path.c_str(), 0, STATX_MTIME | STATX_BTIME, &status) != 0) {
        failToRead(path);
    }
    const bool created = (status.stx_mask & STATX_BTIME) != 0;
    return FileTimes{secondsOf(status.stx_mtime), created,
                     created ? secondsOf(status.stx_btime) : 0.0};
}

#else

std::string fileOriginText(const std::filesystem::path& path) { return fileNumberText(path); }

FileTimes readFileTimes(const std::filesystem::path& path) {
    struct stat status;
    if (::stat(path.c_str(), &status) != 0) failToRead(path);
    // st_mtime counts whole seconds, so the time has no fraction here, unlike in the statx branch.
    return FileTimes{static_cast<double>(status.st_mtime), false, 0.0};
}

#endif
