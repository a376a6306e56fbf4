// Starting, signalling and reaping programs on POSIX for the tests that watch
// a running recorder: fork and exec, so the child gets its own folder, input,
// output and environment without touching the test process's. Each started
// program leads a process group of its own, which the programs it starts join,
// so that the group can be ended as one.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#ifdef __linux__
#include <sys/prctl.h>
#endif

#include <cstdlib>
#include <thread>
#include <vector>

#include "process_runner.h"

namespace eegtest {

namespace {

int statusOf(int raw) {
    if (!WIFEXITED(raw)) return 1000 + raw;
    return static_cast<signed char>(WEXITSTATUS(raw));
}

[[noreturn]] void becomeProgram(pid_t testProgram, const fs::path& program, const fs::path& folder,
                                const fs::path& input, const fs::path& output,
                                const Environment& environment, const Arguments& arguments) {
    setpgid(0, 0);
#ifdef __linux__
    // Out of the terminal's process group, a Ctrl+C on the test run no longer
    // reaches the program; it ends with the test program instead (its
    // companion then ends by itself, as it does after the recorder).
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != testProgram) _exit(125);
#else
    static_cast<void>(testProgram);
#endif
    for (const auto& [name, value] : environment) setenv(name.c_str(), value.c_str(), 1);
    // Standard error goes to a file too, so nothing the program leaves running
    // (the companion) holds the test runner's output open.
    const fs::path errors = output.parent_path() / "stderr.txt";
    const int in = open(input.c_str(), O_RDONLY);
    const int out = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || out < 0 || err < 0 || chdir(folder.c_str()) != 0) _exit(126);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    close(in);
    close(out);
    close(err);
    const std::string path = program.string();
    std::vector<char*> argv{const_cast<char*>(path.c_str())};
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    execv(path.c_str(), argv.data());
    _exit(127);
}

}  // namespace

StartedProgram startProgram(const fs::path& program, const fs::path& folder, const fs::path& input,
                            const Environment& environment, const Arguments& arguments) {
    const fs::path output = folder.parent_path() / "io" / "stdout.txt";
    fs::create_directories(output.parent_path());
    std::fflush(nullptr);
    const pid_t self = getpid();
    const pid_t child = fork();
    if (child == 0) becomeProgram(self, program, folder, input, output, environment, arguments);
    // Set on both sides, so the group exists before either goes on.
    if (child > 0) setpgid(child, child);
    return StartedProgram{child, output, child < 0, child < 0 ? 1000 : 0};
}

void interruptProgram(const StartedProgram& program) {
    kill(static_cast<pid_t>(program.processId), SIGINT);
}

void terminateProgram(const StartedProgram& program) {
    kill(static_cast<pid_t>(program.processId), SIGTERM);
}

bool isRunning(StartedProgram& program) {
    if (program.finished) return false;
    int raw = 0;
    if (waitpid(static_cast<pid_t>(program.processId), &raw, WNOHANG) == 0) return true;
    program.finished = true;
    program.status = statusOf(raw);
    return false;
}

RunResult waitForProgram(StartedProgram& program, std::chrono::milliseconds limit) {
    if (!waitFor([&] { return !isRunning(program); }, limit)) {
        kill(static_cast<pid_t>(program.processId), SIGKILL);
        int raw = 0;
        waitpid(static_cast<pid_t>(program.processId), &raw, 0);
        program.finished = true;
        program.status = 2000;
    }
    return RunResult{program.status, readFile(program.output)};
}

void endProgramAndItsChildren(StartedProgram& program) {
    if (program.processId <= 0) return;
    // The group keeps its number while any member runs, even once its leader
    // has been reaped; with no member left, the call finds no group.
    const pid_t id = static_cast<pid_t>(program.processId);
    // Should the group not have been made, the program is ended alone.
    if (kill(-id, SIGKILL) != 0 && !program.finished) kill(id, SIGKILL);
    if (program.finished) return;
    int raw = 0;
    waitpid(id, &raw, 0);
    program.finished = true;
    program.status = statusOf(raw);
}

HeldInput holdInput(const fs::path& folder) {
    const fs::path path = folder.parent_path() / "io" / "held-stdin";
    fs::create_directories(path.parent_path());
    fs::remove(path);
    mkfifo(path.c_str(), 0600);
    // Read-write, so opening does not wait for a reader and the pipe never
    // reports end of input while the test holds it.
    const int descriptor = open(path.c_str(), O_RDWR | O_CLOEXEC);
    return HeldInput{path, descriptor};
}

void typeInput(const HeldInput& input, const std::string& text) {
    if (write(static_cast<int>(input.handle), text.data(), text.size()) < 0) return;
}

void releaseInput(HeldInput& input) {
    if (input.handle >= 0) close(static_cast<int>(input.handle));
    input.handle = -1;
}

void raiseInterrupt() {
    raise(SIGINT);
}

}  // namespace eegtest
