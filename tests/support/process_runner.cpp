// What the process tests share on every system: text-mode line ends, a fresh
// folder per test, files in and out, the byte-exact capture of the test's own
// standard output, and running a program to its end. Starting and stopping
// programs is done once per system, in spawn_posix.cpp and spawn_windows.cpp.
#include "process_runner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

#include "scratch_root.h"

namespace eegtest {

std::string textMode(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\n') {
            out += kLineEnd;
        } else {
            out += c;
        }
    }
    return out;
}

fs::path freshFolder() {
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "." + info->name();
    for (char& c : name) {
        if (c == '/') c = '_';
    }
    fs::path folder = scratchRoot() / "tests" / name;
    // Where death tests start the test program again (always on Windows), the
    // child runs the test from its start and must find what its parent made;
    // the parent, sitting in the folder, would also keep it from being removed.
    if (!GTEST_FLAG_GET(internal_run_death_test).empty()) return folder / "run";
    fs::remove_all(folder);
    fs::create_directories(folder / "run");
    fs::create_directories(folder / "io");
    return folder / "run";
}

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

std::vector<std::string> namesIn(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

void writeFile(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

void appendFile(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::app);
    out << bytes;
}

bool waitFor(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        if (condition()) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

namespace {

#ifdef _WIN32
int duplicateDescriptor(int descriptor) { return _dup(descriptor); }
int moveDescriptor(int from, int to) { return _dup2(from, to); }
int closeDescriptor(int descriptor) { return _close(descriptor); }
int descriptorOf(std::FILE* file) { return _fileno(file); }
#else
int duplicateDescriptor(int descriptor) { return dup(descriptor); }
int moveDescriptor(int from, int to) { return dup2(from, to); }
int closeDescriptor(int descriptor) { return close(descriptor); }
int descriptorOf(std::FILE* file) { return fileno(file); }
#endif

int savedStdout = -1;
std::FILE* captureFile = nullptr;

fs::path captureFilePath() {
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = info == nullptr ? "outside-tests"
                                       : std::string(info->test_suite_name()) + "." + info->name();
    for (char& c : name) {
        if (c == '/') c = '_';
    }
    const fs::path folder = scratchRoot() / "tests" / name / "io";
    fs::create_directories(folder);
    return folder / "captured-stdout.txt";
}

}  // namespace

// The file is opened in text mode, so the descriptor that takes the place of
// standard output translates line ends exactly as a console program's does.
void captureStdout() {
    std::fflush(stdout);
    captureFile = std::fopen(captureFilePath().string().c_str(), "w");
    savedStdout = duplicateDescriptor(descriptorOf(stdout));
    if (captureFile == nullptr || savedStdout < 0 ||
        moveDescriptor(descriptorOf(captureFile), descriptorOf(stdout)) < 0) {
        ADD_FAILURE() << "could not capture standard output";
    }
}

std::string capturedStdout() {
    std::fflush(stdout);
    if (savedStdout >= 0) {
        moveDescriptor(savedStdout, descriptorOf(stdout));
        closeDescriptor(savedStdout);
        savedStdout = -1;
    }
    if (captureFile != nullptr) std::fclose(captureFile);
    captureFile = nullptr;
    return readFile(captureFilePath());
}

Environment makeWindowFolderUnclearable(const fs::path& folder) {
    fs::remove_all(folder / "window_files");
    writeFile(folder / "window_files", "not a folder");
#ifdef _WIN32
    // The C runtime's system() finds the interpreter through COMSPEC, then PATH.
    return {{"COMSPEC", "C:\\nowhere\\cmd.exe"}, {"PATH", "C:\\nowhere"}};
#else
    return {};
#endif
}

// Started directly, not through a shell: under Wine the command interpreter
// now and then fails to find a program that is there when many tests start
// programs at once.
RunResult runProgram(const fs::path& program, const fs::path& folder, const std::string& input,
                     const Arguments& arguments) {
    const fs::path in = folder.parent_path() / "io" / "stdin.txt";
    fs::create_directories(in.parent_path());
    writeFile(in, input);
    StartedProgram started = startProgram(program, folder, in, {}, arguments);
    return waitForProgram(started, std::chrono::seconds(60));
}

std::string standardErrorOf(const fs::path& folder) {
    return readFile(folder.parent_path() / "io" / "stderr.txt");
}

}  // namespace eegtest
