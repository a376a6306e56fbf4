// Scratch files for the unit tests: one filled with given bytes to read
// from, and the whole content of one that was written. They are opened in
// binary mode, so what is compared here carries plain "\n" on every system,
// unless a test asks for a file read in text mode.
// They live in a folder per test case rather than in std::tmpfile, which the
// Windows runtime creates in the drive's root and which fails there at times.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "../support/scratch_root.h"

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using TempFile = std::unique_ptr<std::FILE, FileCloser>;

inline std::filesystem::path scratchPath() {
    static std::string lastTest;
    static int counter = 0;
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "." + info->name();
    for (char& c : name) {
        if (c == '/') c = '_';
    }
    const std::filesystem::path folder =
        scratchRoot() / "unit-tests" / name;
    if (name != lastTest) {
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        lastTest = name;
        counter = 0;
    }
    ++counter;
    return folder / ("scratch" + std::to_string(counter));
}

inline TempFile scratchFile() {
    return TempFile(std::fopen(scratchPath().string().c_str(), "wb+"));
}

inline TempFile tempFileWith(const std::string& bytes) {
    TempFile file = scratchFile();
    if (file) {
        std::fwrite(bytes.data(), 1, bytes.size(), file.get());
        std::rewind(file.get());
    }
    return file;
}

// Given bytes, opened for reading in text mode, as the programs open their
// input files: Windows' runtime then reads CR LF as LF.
inline TempFile textFileWith(const std::string& bytes) {
    const std::filesystem::path path = scratchPath();
    TempFile writer(std::fopen(path.string().c_str(), "wb"));
    if (!writer || std::fwrite(bytes.data(), 1, bytes.size(), writer.get()) != bytes.size()) {
        return TempFile(nullptr);
    }
    writer.reset();
    return TempFile(std::fopen(path.string().c_str(), "r"));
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
