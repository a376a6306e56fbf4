// POSIX lets a file be deleted while it is open: a plain open does.
#include "session/file_head.h"

#include <cstdio>
#include <vector>

std::string readFileHead(const std::filesystem::path& path, std::size_t most) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) return std::string();
    std::vector<char> bytes(most);
    const std::size_t got = std::fread(bytes.data(), 1, most, file);
    std::fclose(file);
    return std::string(bytes.data(), got);
}
