// The file's attributes hold both times, in 100 ns steps from 1601.
#include "session/file_times.h"

#include <windows.h>

#include "frame/messages.h"

namespace {

const unsigned long long TICKS_TO_1970 = 116444736000000000ULL;

// The time comes as two 32-bit halves, joined here into one 64-bit tick count.
double secondsOf(const FILETIME& time) {
    const unsigned long long ticks =
        (static_cast<unsigned long long>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
    // For a time before 1970 the unsigned difference wraps, and the signed cast makes it negative:
    // 10000000 ticks before the epoch give -1.0 seconds.
    return static_cast<double>(static_cast<long long>(ticks - TICKS_TO_1970)) / 1e7;
}

}  // namespace

FileTimes readFileTimes(const std::filesystem::path& path) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) {
        failOn(path.string(), "cannot read its times (Windows error " +
                                  std::to_string(GetLastError()) + ")");
    }
    // Both halves zero are taken to mean that no creation time is kept.
    const bool created = data.ftCreationTime.dwHighDateTime != 0 || data.ftCreationTime.dwLowDateTime != 0;
    return FileTimes{secondsOf(data.ftLastWriteTime), created,
                     created ? secondsOf(data.ftCreationTime) : 0.0};
}
