// The append on Windows: CreateFileW sharing reading and writing, cut an
// unfinished last line, one WriteFile, FlushFileBuffers, close.
#include "watch/marks_append.h"

#include <windows.h>

namespace {

// Appending turns on `end`, the offset just past the last LF: the rest is cut off, the line is
// written there, and a failed write or flush is followed by a cut back to `end`. Reads, writes and
// cuts all act at the handle's one file position, so each is preceded by a seek. The file is
// shared and not locked, so appends must come one at a time, as Marking's mutex sees to.
const DWORD BACK_STEP = 4096;

std::string failed(const char* what, HANDLE file) {
    // Read first, since CloseHandle and the calls after it may replace the code.
    const DWORD code = GetLastError();
    if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
    char text[64];
    FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0,
                   text, sizeof text, nullptr);
    std::string words(text);
    // System messages end in a full stop and a line break, which would split the reply's message.
    while (!words.empty() && (words.back() == '\n' || words.back() == '\r' || words.back() == '.')) {
        words.pop_back();
    }
    return std::string(what) + ": " + (words.empty() ? "Windows error " + std::to_string(code) : words);
}

bool seekTo(HANDLE file, long long at) {
    LARGE_INTEGER position;
    position.QuadPart = at;
    return SetFilePointerEx(file, position, nullptr, FILE_BEGIN) != 0;
}

// The bytes up to and with the last LF; -1 when they cannot be read.
long long wholeLinesEnd(HANDLE file, long long size) {
    char piece[BACK_STEP];
    for (long long end = size; end > 0;) {
        const long long start = end > BACK_STEP ? end - BACK_STEP : 0;
        DWORD got = 0;
        const DWORD wanted = static_cast<DWORD>(end - start);
        // The search goes backwards while a read moves the position forwards, hence the seek each
        // time. A short read fails, since an LF could be in the missing part.
        if (!seekTo(file, start) || !ReadFile(file, piece, wanted, &got, nullptr) || got != wanted) {
            return -1;
        }
        for (long long k = end - start; k > 0; --k) {
            if (piece[k - 1] == '\n') return start + k;
        }
        end = start;
    }
    // No LF at all, or an empty file: the caller then writes the header too.
    return 0;
}

// SetEndOfFile cuts at the current position, so the seek must succeed first.
bool cutAt(HANDLE file, long long at) { return seekTo(file, at) && SetEndOfFile(file) != 0; }

}  // namespace

std::string appendMarkLine(const std::filesystem::path& path, const std::string& header,
                           const std::string& line) {
    // OPEN_ALWAYS makes the file when it is not there; its size is then 0, and it gets the header.
    const HANDLE file = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return failed("cannot open it for writing", file);
    LARGE_INTEGER size;
    if (!GetFileSizeEx(file, &size)) return failed("cannot read its size", file);
    const long long end = wholeLinesEnd(file, size.QuadPart);
    if (end < 0) return failed("cannot read its last line", file);
    if (end < size.QuadPart && !cutAt(file, end)) {
        return failed("cannot take off its unfinished last line", file);
    }
    const std::string bytes = end == 0 ? header + line : line;
    DWORD written = 0;
    // The search left the position elsewhere, so it is set to `end` again. WriteFile may succeed
    // with fewer bytes, so the count is compared as well.
    const bool wrote = seekTo(file, end) &&
                       WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written,
                                 nullptr) != 0 &&
                       written == bytes.size();
    if (!wrote || !FlushFileBuffers(file)) {
        // A short write leaves no error code of its own, so one is set for failed() to put into
        // words.
        if (!wrote && written > 0) SetLastError(ERROR_DISK_FULL);
        // The words are fetched before the cut changes the last error, and the handle is kept open
        // for that cut.
        const std::string text = failed(wrote ? "cannot flush the mark to the disk" : "cannot write the mark",
                                        INVALID_HANDLE_VALUE);
        if (cutAt(file, end)) FlushFileBuffers(file);
        CloseHandle(file);
        return text;
    }
    if (!CloseHandle(file)) return failed("cannot close it", INVALID_HANDLE_VALUE);
    return std::string();
}
