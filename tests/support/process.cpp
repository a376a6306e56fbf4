// The process runner goes through std::system with redirections, which both
// the POSIX shell and the Windows command interpreter understand, so one
// implementation serves the native suite and the Windows suite under Wine.
#include "process.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

#ifndef _WIN32
#include <sys/wait.h>
#endif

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
    fs::path folder = fs::temp_directory_path() / "eeglab-tests" / name;
    fs::remove_all(folder);
    fs::create_directories(folder / "run");
    fs::create_directories(folder / "io");
    return folder / "run";
}

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeFile(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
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

static std::string quoted(const fs::path& path) {
    return "\"" + path.string() + "\"";
}

static int exitStatusOf(int raw) {
#ifdef _WIN32
    return raw;
#else
    if (!WIFEXITED(raw)) return 1000 + raw;  // killed: never a status a program returns
    // A status of -1 reaches the parent as 255; widen it back as main returned it.
    return static_cast<signed char>(WEXITSTATUS(raw));
#endif
}

RunResult runProgram(const fs::path& program, const fs::path& folder, const std::string& input) {
    const fs::path io = folder.parent_path() / "io";
    const fs::path in = io / "stdin.txt";
    const fs::path out = io / "stdout.txt";
    writeFile(in, input);
#ifdef _WIN32
    // cmd.exe strips the outer quotes of a /c line that starts with one.
    const std::string command = "\"cd /d " + quoted(folder) + " && " + quoted(program) + " < " +
                                quoted(in) + " > " + quoted(out) + "\"";
#else
    const std::string command = "cd " + quoted(folder) + " && " + quoted(program) + " < " +
                                quoted(in) + " > " + quoted(out);
#endif
    const int raw = std::system(command.c_str());
    return RunResult{exitStatusOf(raw), readFile(out)};
}

}  // namespace eegtest
