// On Windows, an open for reading that shares reading only fails with a
// sharing violation while another handle may write the file; it is closed at
// once, so the recorder's next open or write is never refused by it.
#include "watch/writer_check.h"

#include <windows.h>

Writer writerOf(const std::filesystem::path& path) {
    const HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
        CloseHandle(file);
        return Writer::RELEASED;
    }
    return GetLastError() == ERROR_SHARING_VIOLATION ? Writer::HOLDS : Writer::UNKNOWN;
}
