// The watch verb's system calls on Windows.
// rand_s is declared only when this is defined before <stdlib.h>.
#define _CRT_RAND_S
#include <stdlib.h>

#include "watch/platform.h"

#include <winsock2.h>
#include <windows.h>
#include <fcntl.h>
#include <io.h>
#include <shellapi.h>

#include <string>

namespace {

// Reaches the same results as the POSIX side through Win32 handles, which are turned into C
// descriptors and then into stdio streams. Ownership moves with each step: a bare handle is closed
// with CloseHandle, a descriptor with _close, which closes its handle too, and a finished stream
// by the caller. Mixing these up would leak a handle or close it twice. Random values for file
// names and byte buffers come from rand_s, and failures return as values, with the system's error
// turned into short words where a reason is wanted.
std::string reasonOf(DWORD error) {
    if (error == ERROR_ACCESS_DENIED) return "permission denied";
    if (error == ERROR_SHARING_VIOLATION) return "in use by another program";
    return "system error " + std::to_string(error);
}

}  // namespace

// The attributes tell a folder before any open; the handle's type tells a
// pipe or a device, which CreateFileW opens without waiting.
SharedFile openShared(const std::filesystem::path& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        // GetLastError must be read before any other system call can replace it.
        const DWORD error = GetLastError();
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) {
            return {nullptr, Opening::MISSING, ""};
        }
        return {nullptr, Opening::REFUSED, reasonOf(error)};
    }
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return {nullptr, Opening::NOT_REGULAR, "a folder"};
    // Sharing for writing and deleting lets the recorder go on writing, renaming or deleting the
    // file while this handle is open.
    const HANDLE handle = CreateFileW(path.c_str(), GENERIC_READ,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        // Asked again, because the file may have been deleted since its attributes were read.
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) {
            return {nullptr, Opening::MISSING, ""};
        }
        return {nullptr, Opening::REFUSED, reasonOf(error)};
    }
    if (GetFileType(handle) != FILE_TYPE_DISK) {
        CloseHandle(handle);
        return {nullptr, Opening::NOT_REGULAR, "a pipe or a device"};
    }
    // From here the descriptor owns the handle. _O_BINARY keeps the bytes as they are, with no
    // line-end translation and no Ctrl+Z taken as the end.
    const int descriptor = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_RDONLY | _O_BINARY);
    if (descriptor < 0) {
        CloseHandle(handle);
        return {nullptr, Opening::REFUSED, "no descriptor left"};
    }
    std::FILE* file = _fdopen(descriptor, "rb");
    if (file == nullptr) {
        _close(descriptor);
        return {nullptr, Opening::REFUSED, "no stream left"};
    }
    return {file, Opening::OPENED, ""};
}

FileFacts factsOf(std::FILE* file) {
    const HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file)));
    BY_HANDLE_FILE_INFORMATION information{};
    if (!GetFileInformationByHandle(handle, &information)) return {0, 0, 0};
    // The size comes in two 32-bit halves: high 1 and low 0 give 4294967296 bytes. Widening before
    // the shift keeps the high half from being lost.
    const unsigned long long size = (static_cast<unsigned long long>(information.nFileSizeHigh) << 32) |
                                    information.nFileSizeLow;
    // The file index tells apart files on one volume; the volume's number is not part of it.
    const unsigned long long identity =
        (static_cast<unsigned long long>(information.nFileIndexHigh) << 32) | information.nFileIndexLow;
    // The last write time in FILETIME units of 100 ns, unlike the nanoseconds of the POSIX side,
    // so the value serves for comparison on one system only.
    const unsigned long long changed =
        (static_cast<unsigned long long>(information.ftLastWriteTime.dwHighDateTime) << 32) |
        information.ftLastWriteTime.dwLowDateTime;
    return {static_cast<long long>(size), identity, static_cast<long long>(changed)};
}

// The user's own temporary folder, which only the user may read; the name is
// new, and CREATE_NEW makes sure of it.
std::FILE* createPrivateTemp(const std::string& suffix, std::filesystem::path* path) {
    wchar_t folder[MAX_PATH + 1];
    const DWORD length = GetTempPathW(MAX_PATH + 1, folder);
    // GetTempPathW returns 0 on failure and, when the buffer is too small, the size it needs; in
    // neither case does the buffer hold a usable path.
    if (length == 0 || length > MAX_PATH) return nullptr;
    // Only a name already taken leads to another try, with a new random number; after 16 such
    // collisions the answer is nullptr.
    for (int attempt = 0; attempt < 16; ++attempt) {
        unsigned int value = 0;
        if (rand_s(&value) != 0) return nullptr;
        const std::filesystem::path name = std::filesystem::path(folder) /
            ("eegsession-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(value) + suffix);
        // While this handle is open, others may open the file for reading or delete it, but not
        // open it for writing.
        const HANDLE handle = CreateFileW(name.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE,
                                          nullptr, CREATE_NEW, FILE_ATTRIBUTE_TEMPORARY, nullptr);
        if (handle == INVALID_HANDLE_VALUE) {
            if (GetLastError() == ERROR_FILE_EXISTS) continue;
            return nullptr;
        }
        const int descriptor = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_WRONLY | _O_BINARY);
        if (descriptor < 0) {
            CloseHandle(handle);
            return nullptr;
        }
        std::FILE* file = _fdopen(descriptor, "wb");
        if (file == nullptr) {
            _close(descriptor);
            return nullptr;
        }
        *path = name;
        return file;
    }
    return nullptr;
}

bool systemRandomBytes(unsigned char* bytes, std::size_t count) {
    for (std::size_t k = 0; k < count; ++k) {
        unsigned int value = 0;
        if (rand_s(&value) != 0) return false;
        // Keeps the low 8 bits of each 32-bit value, so 0x1234 gives 0x34; every byte costs one
        // call.
        bytes[k] = static_cast<unsigned char>(value);
    }
    return true;
}

// SO_REUSEADDR would let another socket take the port from under a listening
// one on Windows; SO_EXCLUSIVEADDRUSE forbids that.
void setListeningOptions(std::uintptr_t socket) {
    BOOL yes = TRUE;
    setsockopt(static_cast<SOCKET>(socket), SOL_SOCKET, SO_EXCLUSIVEADDRUSE,
               reinterpret_cast<const char*>(&yes), sizeof yes);
}

bool openInBrowser(const std::string& url) {
    // Widens byte by byte, which suits a URL in plain ASCII.
    const std::wstring wide(url.begin(), url.end());
    const HINSTANCE result = ShellExecuteW(nullptr, L"open", wide.c_str(), nullptr, nullptr,
                                           SW_SHOWNORMAL);
    // ShellExecuteW returns a number dressed as a handle: above 32 means started, 32 or less is an
    // error code.
    return reinterpret_cast<INT_PTR>(result) > 32;
}
