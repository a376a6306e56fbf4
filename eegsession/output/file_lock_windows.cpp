// FileLock with an open that shares nothing: while this process has the file
// open, every other open of it fails, and the system deletes it when the
// handle closes, also when the process is killed.
#include "output/file_lock.h"

#include <windows.h>

#include "frame/messages.h"

namespace {

bool isBusy(DWORD error) { return error == ERROR_SHARING_VIOLATION || error == ERROR_ACCESS_DENIED; }

}  // namespace

std::unique_ptr<FileLock> FileLock::tryTake(const std::filesystem::path& path) {
    const HANDLE file = ::CreateFileW(path.wstring().c_str(), GENERIC_READ | GENERIC_WRITE, 0,
                                      nullptr, OPEN_ALWAYS,
                                      FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        const DWORD error = ::GetLastError();
        if (isBusy(error)) return nullptr;
        failOn(path.string(), "cannot make the lock file (Windows error " + std::to_string(error) + ")");
    }
    return std::unique_ptr<FileLock>(new FileLock(path, reinterpret_cast<long long>(file)));
}

FileLock::~FileLock() { ::CloseHandle(reinterpret_cast<HANDLE>(handle_)); }

bool isLockHeld(const std::filesystem::path& path) {
    const HANDLE file = ::CreateFileW(path.wstring().c_str(), GENERIC_READ,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return isBusy(::GetLastError());
    ::CloseHandle(file);
    return false;
}
