// Links as Windows has them: symbolic links and junctions are both reparse
// points, which the standard library does not see; the system's own final
// path of an opened file or folder follows them.
#include "study/dataset_links.h"

#include <windows.h>

#include <string>

namespace fs = std::filesystem;

namespace {

// "\\?\C:\x" as C:\x, "\\?\UNC\server\x" as \\server\x.
fs::path withoutLongPrefix(const std::wstring& path) {
    if (path.rfind(L"\\\\?\\UNC\\", 0) == 0) return fs::path(L"\\\\" + path.substr(8));
    if (path.rfind(L"\\\\?\\", 0) == 0) return fs::path(path.substr(4));
    return fs::path(path);
}

// The final path of an existing file or folder; empty when it cannot be had.
fs::path finalPath(const fs::path& path) {
    const HANDLE file = ::CreateFileW(path.wstring().c_str(), 0,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                      OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) return fs::path();
    std::wstring text(MAX_PATH, L'\0');
    DWORD length = ::GetFinalPathNameByHandleW(file, &text[0], static_cast<DWORD>(text.size()), FILE_NAME_NORMALIZED);
    if (length >= text.size()) {
        text.resize(length + 1);
        length = ::GetFinalPathNameByHandleW(file, &text[0], static_cast<DWORD>(text.size()), FILE_NAME_NORMALIZED);
    }
    ::CloseHandle(file);
    if (length == 0 || length >= text.size()) return fs::path();
    text.resize(length);
    return withoutLongPrefix(text);
}

}  // namespace

bool isLink(const fs::path& path) {
    const DWORD attributes = ::GetFileAttributesW(path.wstring().c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

fs::path resolvedPath(const fs::path& path) {
    std::error_code error;
    const fs::path absolute = fs::absolute(path, error).lexically_normal();
    // The deepest part that exists is followed; the rest is added as named.
    fs::path existing = absolute;
    fs::path rest;
    while (!existing.empty() && !fs::exists(existing, error) && existing.has_relative_path()) {
        rest = existing.filename() / rest;
        existing = existing.parent_path();
    }
    const fs::path final = finalPath(existing);
    if (final.empty()) return absolute;
    return (rest.empty() ? final : final / rest).lexically_normal();
}
