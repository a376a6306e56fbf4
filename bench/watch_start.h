// Starting `eegsession watch` for the benchmarks: forked with its output to
// a file, and its port read from the first line it prints.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

struct Watch {
    pid_t pid;
    int port;  // -1 when it printed no address within 4 s
};

// `program` watch SESSION --port 0, then `more`.
inline Watch startWatch(const char* program, const std::filesystem::path& session,
                        const std::filesystem::path& out, std::vector<std::string> more = {}) {
    std::vector<std::string> words = {program, "watch", session.string(), "--port", "0"};
    words.insert(words.end(), more.begin(), more.end());
    const pid_t pid = fork();
    if (pid == 0) {
        std::vector<char*> arguments;
        for (std::string& word : words) arguments.push_back(word.data());
        arguments.push_back(nullptr);
        std::freopen(out.c_str(), "w", stdout);
        std::freopen("/dev/null", "w", stderr);
        execv(program, arguments.data());
        _exit(127);
    }
    Watch watch{pid, -1};
    for (int k = 0; k < 200 && watch.port < 0; ++k) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        std::ifstream in(out);
        std::string first;
        if (std::getline(in, first)) {
            const std::size_t colon = first.find(':', first.find("//"));
            if (colon != std::string::npos) watch.port = std::atoi(first.c_str() + colon + 1);
        }
    }
    return watch;
}
