// CreateFileW with every sharing, read through the handle alone.
#include "session/file_head.h"

#include <windows.h>

#include <vector>

// Reads up to `most` bytes with a single ReadFile call. A shorter file gives what it has, and a
// failed open or a failed read gives an empty string, just as an empty file does.
std::string readFileHead(const std::filesystem::path& path, std::size_t most) {
    const HANDLE file = CreateFileW(path.c_str(), GENERIC_READ,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return std::string();
    std::vector<char> bytes(most);
    DWORD got = 0;
    const bool read = ReadFile(file, bytes.data(), static_cast<DWORD>(most), &got, nullptr) != 0;
    CloseHandle(file);
    return read ? std::string(bytes.data(), got) : std::string();
}
