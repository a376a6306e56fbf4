// Runs one program the way the benchmarks need it and reports what it cost:
// wall time from the start to its end, its peak resident memory and its exit
// status, as one line "SECONDS PEAK_KIB STATUS". POSIX only: the program is
// started with fork and exec and reaped with wait4, whose rusage holds the
// peak. For the recorder, which never ends by itself, --until stops the clock
// when a file first contains a text and then interrupts the program (SIGINT),
// which closes its window file and exits.
//
//   measure [--dir DIR] [--stdin FILE] [--stdout FILE] [--env NAME=VALUE]...
//           [--until FILE TEXT] -- PROGRAM [ARGUMENTS...]
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

struct Options {
    const char* dir = nullptr;
    const char* input = "/dev/null";
    const char* output = "/dev/null";
    std::vector<char*> environment;
    const char* untilFile = nullptr;
    const char* untilText = nullptr;
    char** program = nullptr;
};

bool parseOptions(int argc, char** argv, Options* options) {
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        const bool hasValue = i + 1 < argc;
        if (option == "--") {
            if (i + 1 >= argc) return false;
            options->program = argv + i + 1;
            return true;
        } else if (option == "--dir" && hasValue) {
            options->dir = argv[++i];
        } else if (option == "--stdin" && hasValue) {
            options->input = argv[++i];
        } else if (option == "--stdout" && hasValue) {
            options->output = argv[++i];
        } else if (option == "--env" && hasValue) {
            options->environment.push_back(argv[++i]);
        } else if (option == "--until" && i + 2 < argc) {
            options->untilFile = argv[++i];
            options->untilText = argv[++i];
        } else {
            return false;
        }
    }
    return false;
}

[[noreturn]] void runChild(const Options& options) {
    if (options.dir != nullptr && chdir(options.dir) != 0) _exit(126);
    const int input = open(options.input, O_RDONLY);
    const int output = open(options.output, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (input < 0 || output < 0) _exit(126);
    dup2(input, 0);
    dup2(output, 1);
    for (char* setting : options.environment) putenv(setting);
    execv(options.program[0], options.program);
    _exit(127);
}

bool fileContains(const char* path, const char* text) {
    std::FILE* file = std::fopen(path, "r");
    if (file == nullptr) return false;
    std::string content;
    char chunk[4096];
    std::size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) content.append(chunk, got);
    std::fclose(file);
    return content.find(text) != std::string::npos;
}

// Waits until the watched file holds the text, or the program ends first.
bool waitForText(pid_t child, const Options& options) {
    for (;;) {
        if (fileContains(options.untilFile, options.untilText)) return true;
        int status = 0;
        if (waitpid(child, &status, WNOHANG | WNOWAIT) == child) return false;
        usleep(500);
    }
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (!parseOptions(argc, argv, &options)) {
        std::fprintf(stderr, "usage: measure [--dir DIR] [--stdin FILE] [--stdout FILE] "
                             "[--env NAME=VALUE]... [--until FILE TEXT] -- PROGRAM [ARGS...]\n");
        return 2;
    }
    const Clock::time_point start = Clock::now();
    const pid_t child = fork();
    if (child < 0) return 1;
    if (child == 0) runChild(options);
    Clock::time_point stop = start;
    const bool stopped = options.untilFile != nullptr && waitForText(child, options);
    if (stopped) {
        stop = Clock::now();
        kill(child, SIGINT);
    }
    int status = 0;
    struct rusage usage;
    if (wait4(child, &status, 0, &usage) != child) return 1;
    if (!stopped) stop = Clock::now();
    const double seconds = std::chrono::duration<double>(stop - start).count();
    const int exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    std::printf("%.6f %ld %d\n", seconds, usage.ru_maxrss, exitStatus);
    return 0;
}
