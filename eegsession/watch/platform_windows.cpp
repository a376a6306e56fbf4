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

// Does the watch verb's system work through Windows calls, with failed opens, identities, random
// bytes and browser starts reported as nullptr, 0 or false. openShared wraps a handle in a
// descriptor and that in a FILE, each taking over the one before: a failure closes the outermost
// layer reached, and the caller's fclose closes them all. fileIdentity goes back from the FILE to
// the handle.
std::FILE* openShared(const std::filesystem::path& path) {
    const HANDLE handle = CreateFileW(path.c_str(), GENERIC_READ,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return nullptr;
    const int descriptor = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_RDONLY | _O_BINARY);
    if (descriptor < 0) {
        CloseHandle(handle);
        return nullptr;
    }
    std::FILE* file = _fdopen(descriptor, "rb");
    if (file == nullptr) _close(descriptor);
    return file;
}

unsigned long long fileIdentity(std::FILE* file) {
    const HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file)));
    BY_HANDLE_FILE_INFORMATION information{};
    if (!GetFileInformationByHandle(handle, &information)) return 0;
    // The two 32-bit halves make one number: high 1 and low 5 give 0x100000005. MarkerFollower
    // takes 0, the failure value, as no identity to compare with.
    return (static_cast<unsigned long long>(information.nFileIndexHigh) << 32) |
           information.nFileIndexLow;
}

bool systemRandomBytes(unsigned char* bytes, std::size_t count) {
    for (std::size_t k = 0; k < count; ++k) {
        unsigned int value = 0;
        if (rand_s(&value) != 0) return false;
        // Keeps the low eight bits of each draw. After a failure part way the buffer is only
        // partly filled, so callers must heed the result.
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
    const std::wstring wide(url.begin(), url.end());
    const HINSTANCE result = ShellExecuteW(nullptr, L"open", wide.c_str(), nullptr, nullptr,
                                           SW_SHOWNORMAL);
    // The returned value is no real handle: ShellExecuteW reports success by a number above 32.
    return reinterpret_cast<INT_PTR>(result) > 32;
}
