// The least a program can do to read a window file: the whole file in one
// read, then each line's value with std::from_chars and the nearest raw
// count, with no checks. Shared by the parse floor and the EDFlib peer, so
// both parse exactly alike.
#pragma once

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

// Calls `take(count)` for each line of the window at `path`; false if it does not open.
template <class Take>
bool forEachWindowCount(const std::string& path, std::vector<char>* buffer, Take take) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) return false;
    const std::size_t got = std::fread(buffer->data(), 1, buffer->size(), file);
    std::fclose(file);
    const char* p = buffer->data();
    const char* end = p + got;
    while (p < end) {
        double microvolts = 0.0;
        p = std::from_chars(p, end, microvolts).ptr;
        take(std::lround(microvolts / 0.2197265625));
        const void* lineEnd = std::memchr(p, '\n', static_cast<std::size_t>(end - p));
        p = lineEnd == nullptr ? end : static_cast<const char*>(lineEnd) + 1;
    }
    return true;
}
