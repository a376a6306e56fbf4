// The file's attributes hold both times, in 100 ns steps from 1601.
#include "session/file_times.h"

#include <windows.h>

#include <cstdio>

#include "frame/messages.h"

namespace {

// The 11644473600 seconds between the two starting points, in steps of 100 ns.
const unsigned long long TICKS_TO_1970 = 116444736000000000ULL;

double secondsOf(const FILETIME& time) {
    const unsigned long long ticks =
        (static_cast<unsigned long long>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
    // For a time before 1970 the unsigned subtraction wraps, and the cast to signed turns the
    // result into the negative count it stands for. 15000000 steps after 1970 give 1.5.
    return static_cast<double>(static_cast<long long>(ticks - TICKS_TO_1970)) / 1e7;
}

}  // namespace

std::string fileOriginText(const std::filesystem::path& path) {
    // Asks for the attributes alone and shares everything, so that this handle does not stop
    // another process from writing or deleting the file.
    const HANDLE file = CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return std::string();
    BY_HANDLE_FILE_INFORMATION information{};
    const bool known = GetFileInformationByHandle(file, &information) != 0;
    CloseHandle(file);
    if (!known) return std::string();
    char text[64];
    std::snprintf(text, sizeof text, "file %08lx:%08lx%08lx",
                  static_cast<unsigned long>(information.dwVolumeSerialNumber),
                  static_cast<unsigned long>(information.nFileIndexHigh),
                  static_cast<unsigned long>(information.nFileIndexLow));
    return text;
}

FileTimes readFileTimes(const std::filesystem::path& path) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) {
        failOn(path.string(), "cannot read its times (Windows error " +
                                  std::to_string(GetLastError()) + ")");
    }
    // A file system without creation times leaves both halves zero; converted, that would pass for
    // a real time in 1601.
    const bool created = data.ftCreationTime.dwHighDateTime != 0 || data.ftCreationTime.dwLowDateTime != 0;
    return FileTimes{secondsOf(data.ftLastWriteTime), created,
                     created ? secondsOf(data.ftCreationTime) : 0.0};
}
