// The temporary copy the Windows readers read a file's text from (see
// openAsTheAnalyserReadsIt): apart from input_file.cpp, whose OpenFile the
// system's headers name too.
#include "session/temporary_copy.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdint>

// A new file of our own in the system's temporary folder, open for writing
// and reading, deleted by the system when it is closed; null on failure.
std::FILE* openTemporaryCopy() {
    wchar_t folder[MAX_PATH + 1];
    wchar_t name[MAX_PATH + 1];
    if (GetTempPathW(MAX_PATH + 1, folder) == 0 || GetTempFileNameW(folder, L"eeg", 0, name) == 0) {
        return nullptr;
    }
    const HANDLE handle = CreateFileW(name, GENERIC_READ | GENERIC_WRITE, 0, nullptr, TRUNCATE_EXISTING,
                                      FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        DeleteFileW(name);
        return nullptr;
    }
    const int descriptor = _open_osfhandle(reinterpret_cast<std::intptr_t>(handle), 0);
    if (descriptor < 0) {
        CloseHandle(handle);
        return nullptr;
    }
    std::FILE* copy = _fdopen(descriptor, "w+b");
    if (copy == nullptr) _close(descriptor);
    return copy;
}
