// Running a built program the way a user does: in a folder of its own, with
// answers typed on standard input, and reading back what it printed, its exit
// status and the files it left. Everything that differs between a native and
// a Windows run of the same test lives here, in one place.
#pragma once

#include <filesystem>
#include <string>

namespace eegtest {

namespace fs = std::filesystem;

struct RunResult {
    int status;          // the program's exit status as main returned it (-1 stays -1)
    std::string output;  // everything written to standard output, byte for byte
};

// The line end that text-mode files and console output carry on this platform.
#ifdef _WIN32
inline constexpr const char* kLineEnd = "\r\n";
#else
inline constexpr const char* kLineEnd = "\n";
#endif

// Turns text written with "\n" into what a text-mode stream writes here.
std::string textMode(const std::string& text);

// A new, empty folder for one test, named after the running test case.
fs::path freshFolder();

// Runs `program` with `folder` as its current directory and `input` as its
// standard input; standard output is captured, standard error left alone.
RunResult runProgram(const fs::path& program, const fs::path& folder, const std::string& input);

std::string readFile(const fs::path& path);
void writeFile(const fs::path& path, const std::string& bytes);

}  // namespace eegtest
