// Temporary files for the unit tests: one filled with given bytes to read
// from, and the whole content of one that was written. std::tmpfile opens in
// binary mode, so what is compared here carries plain "\n" on every system.
#pragma once

#include <cstdio>
#include <memory>
#include <string>

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using TempFile = std::unique_ptr<std::FILE, FileCloser>;

inline TempFile tempFileWith(const std::string& bytes) {
    TempFile file(std::tmpfile());
    if (file) {
        std::fwrite(bytes.data(), 1, bytes.size(), file.get());
        std::rewind(file.get());
    }
    return file;
}

inline std::string contentsOf(std::FILE* file) {
    std::fflush(file);
    std::rewind(file);
    std::string text;
    int c = std::getc(file);
    while (c != EOF) {
        text += static_cast<char>(c);
        c = std::getc(file);
    }
    return text;
}
