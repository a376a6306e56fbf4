// One implementation per system, side by side, as each reports the peak of
// another process only once it has ended.
#include "measured_run.h"

#include <algorithm>
#include <fstream>
#include <sstream>

#ifdef _WIN32
#include <windows.h>
#include <psapi.h>
#else
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace eegtest {

namespace fs = std::filesystem;

namespace {

// A run that never ends (a loop that cannot stop) is ended and fails its
// test instead of holding the suite.
const long long WAIT_LIMIT_MS = 120000;

std::string contentOf(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

#ifdef _WIN32
// Each part is put in quotes so that spaces in a path or argument do not split it. Nothing inside
// is escaped, so an argument must not hold a quote or end in a backslash.
std::wstring commandLine(const fs::path& program, const std::vector<std::string>& arguments) {
    std::wstring line = L"\"" + program.wstring() + L"\"";
    for (const std::string& argument : arguments) line += L" \"" + fs::path(argument).wstring() + L"\"";
    return line;
}

// The TRUE in the security attributes makes the handle inheritable; without it the child could not
// write through it. CREATE_ALWAYS empties what an earlier run left in the file.
HANDLE inheritedFile(const fs::path& path) {
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    return ::CreateFileW(path.wstring().c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
}

// Returns the child's exit code, or 1000 when it could not be started or was ended at the limit.
// *peak is written only when a reading succeeds, so the caller's -1 survives otherwise.
int runAndMeasure(const fs::path& program, const fs::path& folder, const std::vector<std::string>& arguments,
                  const fs::path& out, const fs::path& err, long long* peak) {
    const HANDLE outFile = inheritedFile(out);
    const HANDLE errFile = inheritedFile(err);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = ::GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = outFile;
    startup.hStdError = errFile;
    PROCESS_INFORMATION process{};
    std::wstring line = commandLine(program, arguments);
    // CreateProcessW may write into the command line, hence the mutable buffer. The fifth
    // argument, TRUE, passes the inheritable handles on; the child then holds its own, so the
    // parent closes its two whether or not the start succeeded.
    const BOOL started = ::CreateProcessW(nullptr, &line[0], nullptr, nullptr, TRUE, 0, nullptr,
                                          folder.wstring().c_str(), &startup, &process);
    ::CloseHandle(outFile);
    ::CloseHandle(errFile);
    if (!started) return 1000;
    // Windows keeps an ended process's counters; Wine reads them from the
    // living process only, so they are also looked at while it runs (a
    // peak is a high-water mark, whenever it is read).
    const auto notePeak = [&] {
        PROCESS_MEMORY_COUNTERS counters{};
        if (::GetProcessMemoryInfo(process.hProcess, &counters, sizeof counters)) {
            *peak = std::max(*peak, static_cast<long long>(counters.PeakWorkingSetSize));
        }
    };
    long long waited = 0;
    // Counts the requested 2 ms of each wait and reads no clock, so 60000 timeouts reach the limit
    // and the real time may be longer.
    for (; ::WaitForSingleObject(process.hProcess, 2) == WAIT_TIMEOUT && waited < WAIT_LIMIT_MS; waited += 2) {
        notePeak();
    }
    if (waited >= WAIT_LIMIT_MS) {
        ::TerminateProcess(process.hProcess, 1000);
        ::WaitForSingleObject(process.hProcess, INFINITE);
    }
    // Stays 1000 if the exit code cannot be read, the same value a failed start gives.
    DWORD code = 1000;
    ::GetExitCodeProcess(process.hProcess, &code);
    // Has to come before the process handle is closed, as the counters are read through it.
    notePeak();
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);
    return static_cast<int>(code);
}
#else
int runAndMeasure(const fs::path& program, const fs::path& folder, const std::vector<std::string>& arguments,
                  const fs::path& out, const fs::path& err, long long* peak) {
    const pid_t child = fork();
    if (child == 0) {
        const int outFile = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int errFile = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        // The files are opened before chdir, so relative output paths count from the parent's
        // folder, while a relative program path is looked up from the new one. _exit leaves the
        // buffers copied by fork unflushed, which would otherwise print the parent's pending
        // output twice.
        if (outFile < 0 || errFile < 0 || chdir(folder.c_str()) != 0) _exit(126);
        dup2(outFile, 1);
        dup2(errFile, 2);
        const std::string path = program.string();
        // execv wants pointers to mutable characters but does not change them. The pointers borrow
        // from path and arguments, which both outlive the call, and the list must end in a null
        // pointer.
        std::vector<char*> argv{const_cast<char*>(path.c_str())};
        for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        execv(path.c_str(), argv.data());
        // Reached only when execv fails, as a successful one does not return.
        _exit(127);
    }
    if (child < 0) return 1000;
    int raw = 0;
    struct rusage usage {};
    pid_t ended = 0;
    // With WNOHANG, wait4 gives 0 while the child runs, its pid once it has ended and -1 on an
    // error; both of the latter leave the loop.
    for (long long waited = 0; (ended = wait4(child, &raw, WNOHANG, &usage)) == 0 && waited < WAIT_LIMIT_MS; waited += 5) {
        usleep(5000);
    }
    // Still running at the limit: after the kill a blocking wait4 collects the child, so no zombie
    // stays and its usage is filled in.
    if (ended == 0) {
        kill(child, SIGKILL);
        ended = wait4(child, &raw, 0, &usage);
    }
    if (ended != child) return 1000;
    *peak = static_cast<long long>(usage.ru_maxrss) * 1024;  // Linux counts kilobytes
    // An exit code of 3 comes back as 3, and a child ended by SIGKILL (raw status 9) as 1009, so a
    // signal cannot be mistaken for an exit code, which is at most 255.
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : 1000 + raw;
}
#endif

}  // namespace

// The output goes to a folder beside the run's own, so that one gains no files from the measuring:
// work/a is measured into work/a-measured. The path must not end in a separator, as its filename
// would then be empty.
MeasuredRun runMeasured(const fs::path& program, const fs::path& folder, const std::vector<std::string>& arguments) {
    const fs::path io = folder.parent_path() / (folder.filename().string() + "-measured");
    fs::create_directories(io);
    MeasuredRun run{0, "", "", -1};
    run.status = runAndMeasure(program, folder, arguments, io / "stdout.txt", io / "stderr.txt", &run.peakBytes);
    run.out = contentOf(io / "stdout.txt");
    run.err = contentOf(io / "stderr.txt");
    return run;
}

}  // namespace eegtest
