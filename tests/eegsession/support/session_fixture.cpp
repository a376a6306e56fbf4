// The session writer of the tests and the recorder's rendering of a count.
#include "session_fixture.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <stdexcept>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#endif

#include "process_runner.h"

namespace eegtest {

namespace fs = std::filesystem;

// Session folders are written with counts that depend only on the window and line number, so that
// a test can work out a value again instead of storing it. writeWindows takes each count from
// sampleCount and its text from recorderText, and writeSharedSession adds markers and intervals to
// two such windows. File times are set and read through calls chosen for each system, and
// closeWindowsAt dates windows already written.
std::string recorderText(int count) {
    // The recorder's conversion: a float product, widened, then two steps in double.
    const float scaled = static_cast<float>(count) * 1000000.0f;
    // One count is 0.2197265625 uV and reads 0.22; -32768 gives -7200.00.
    const double microvolts = static_cast<double>(scaled) * 0.000439453125 / 2000.0;
    char text[32];
    std::snprintf(text, sizeof text, "%4.2f", microvolts);
    return text;
}

int sampleCount(int window, int index) {
    static const int CORNERS[] = {-32768, 32640, 128, -128, 0, 1, -1, 2047, -2048, 11};
    const int corners = static_cast<int>(sizeof CORNERS / sizeof CORNERS[0]);
    // Extremes and values around zero come first in window 1, so ten lines of it are enough to
    // meet them all.
    if (window == 1 && index < corners) return CORNERS[index];
    // Unsigned arithmetic wraps by definition, so the mix gives the same counts on every run; the
    // remainder then brings them to -2048 to 2047.
    std::uint32_t state = static_cast<std::uint32_t>(window) * 2654435761u +
                          static_cast<std::uint32_t>(index) * 40503u;
    state ^= state >> 13;
    state *= 1274126177u;
    state ^= state >> 16;
    return static_cast<int>(state % 4096u) - 2048;
}

void writeWindows(const fs::path& session, const SessionWindows& windows) {
    fs::create_directories(session / "window_files");
    const char* lineEnd = windows.crlf ? "\t0\r\n" : "\t0\n";
    for (std::size_t w = 0; w < windows.lines.size(); ++w) {
        const int window = static_cast<int>(w) + 1;
        std::string text;
        text.reserve(static_cast<std::size_t>(windows.lines[w]) * 12);
        for (int i = 0; i < windows.lines[w]; ++i) {
            text += recorderText(sampleCount(window, i));
            text += lineEnd;
        }
        writeFile(session / "window_files" / ("w" + std::to_string(window)), text);
    }
}

const char* const SHARED_SESSION_START = "2026-12-21 01:02:03";

void writeSharedSession(const fs::path& session) {
    writeWindows(session, {{5120, 700}, false});
    writeFile(session / "markers.txt", "1 0.33333\n2 -2.0000\n");
    // The names mix single-byte and UTF-8 letters with both kinds of quotes, and the last interval
    // ends before it starts (9 to 3).
    writeFile(session / "intervals.txt",
              "0 10 1 1 0 0 caf\xE9 \"cr\xE8me\"\r\n"
              "2 4 0 0 0 0 na\xC3\xAFve 'single'\r\n"
              "9 3 0 0 0 0 backwards\r\n");
}

std::string digestOf(const std::string& bytes) {
    // This is 64-bit FNV-1a: each byte goes in first, then the product wraps at 64 bits. Empty
    // input gives the start value, cbf29ce484222325.
    std::uint64_t hash = 14695981039346656037ull;
    for (char c : bytes) {
        // Without the cast, a byte from 0x80 up could be sign-extended and flip the upper bits as
        // well.
        hash ^= static_cast<unsigned char>(c);
        hash *= 1099511628211ull;
    }
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
    return text;
}

#ifdef _WIN32
// The standard library sets whole seconds here; the file's own call keeps 100 ns.
void setLastWrite(const std::filesystem::path& path, double secondsSince1970) {
    const HANDLE file = CreateFileW(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) throw std::runtime_error("cannot open " + path.string());
    // FILETIME counts 100 ns steps from 1601; the constant is the distance to 1970, so 1.5 s adds
    // 15000000 steps.
    const unsigned long long ticks =
        116444736000000000ULL + static_cast<unsigned long long>(std::llround(secondsSince1970 * 1e7));
    FILETIME written{static_cast<DWORD>(ticks & 0xFFFFFFFFu), static_cast<DWORD>(ticks >> 32)};
    const bool set = SetFileTime(file, nullptr, nullptr, &written) != 0;
    CloseHandle(file);
    if (!set) throw std::runtime_error("cannot set the times of " + path.string());
}
#else
void setLastWrite(const std::filesystem::path& path, double secondsSince1970) {
    // The file clock's epoch is not 1970 everywhere: go through "now" on both clocks.
    const double now =
        std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
    // The offset is negative for a past time. The two clocks are read a moment apart, so the time
    // set is late by about that much.
    const auto offset = std::chrono::duration_cast<std::filesystem::file_time_type::duration>(
        std::chrono::duration<double>(secondsSince1970 - now));
    std::filesystem::last_write_time(path, std::filesystem::file_time_type::clock::now() + offset);
}
#endif

#ifdef _WIN32
std::optional<double> creationTimeKept(const std::filesystem::path& path) {
    const HANDLE file = CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) throw std::runtime_error("cannot open " + path.string());
    FILE_BASIC_INFO info;
    const bool read = GetFileInformationByHandleEx(file, FileBasicInfo, &info, sizeof info) != 0;
    CloseHandle(file);
    if (!read) throw std::runtime_error("cannot read the times of " + path.string());
    // A zero time means that the file system keeps no creation time.
    if (info.CreationTime.QuadPart == 0) return std::nullopt;
    return static_cast<double>(info.CreationTime.QuadPart - 116444736000000000LL) / 1e7;
}
#elif defined(STATX_BTIME)
std::optional<double> creationTimeKept(const std::filesystem::path& path) {
    // The keyword struct is needed because statx is also the name of the function.
    struct statx status;
    if (::statx(AT_FDCWD, path.c_str(), 0, STATX_BTIME, &status) != 0) {
        throw std::runtime_error("cannot read the times of " + path.string());
    }
    // The call can succeed where no creation time is kept; the mask tells whether the field was
    // filled.
    if ((status.stx_mask & STATX_BTIME) == 0) return std::nullopt;
    return static_cast<double>(status.stx_btime.tv_sec) + status.stx_btime.tv_nsec * 1e-9;
}
#else
std::optional<double> creationTimeKept(const std::filesystem::path&) { return std::nullopt; }
#endif

void closeWindowsAt(const std::filesystem::path& session, double base,
                    const std::vector<double>& closed) {
    // closed[0] belongs to w1: base 1000 and {10, 20} date w1 at 1010 and w2 at 1020. The files
    // must exist, as setting a time creates none.
    for (std::size_t k = 0; k < closed.size(); ++k) {
        setLastWrite(session / "window_files" / ("w" + std::to_string(k + 1)), base + closed[k]);
    }
}

}  // namespace eegtest
