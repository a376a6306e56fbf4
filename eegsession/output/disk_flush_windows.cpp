// FlushFileBuffers needs a handle that may write; the folders of NTFS keep
// their entries in its journal, so there is nothing to flush for them.
#include "output/disk_flush.h"

#include <windows.h>

#include <string>

#include "frame/messages.h"

void flushFile(const std::filesystem::path& path) {
    const HANDLE file = ::CreateFileW(path.wstring().c_str(), GENERIC_READ | GENERIC_WRITE,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    const bool flushed = file != INVALID_HANDLE_VALUE && ::FlushFileBuffers(file) != 0;
    const DWORD error = ::GetLastError();
    if (file != INVALID_HANDLE_VALUE) ::CloseHandle(file);
    if (!flushed) {
        failOn(path.string(), "cannot flush to the disk (Windows error " + std::to_string(error) + ")");
    }
}

void flushFolder(const std::filesystem::path&) {}
