// Starting, interrupting and reaping programs on Windows for the tests that
// watch a running recorder. Each program gets a console of its own (hidden),
// because a console control event (Ctrl+C, Ctrl+Break) reaches only the
// programs of one console: send_console_event attaches to that console and
// raises it there, leaving the test's own console alone. Wine delivers Ctrl+C
// the same way; Ctrl+Break it cannot raise (see terminateProgram).
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cwchar>
#include <cwctype>
#include <map>
#include <string>
#include <vector>

#include "process_runner.h"

namespace eegtest {

namespace {

// The process handles of started programs, kept until each has been reaped so
// its exit status cannot be lost to a reused process id.
std::map<long long, HANDLE> processes;
// Each started program's job, kept until the program and its children are
// ended; closing the last handle (as when the test program dies) ends them too.
std::map<long long, HANDLE> jobs;

// A job that ends its processes when its last handle closes, holding
// `process`; none where the system refuses one (the program then runs alone).
HANDLE jobFor(HANDLE process) {
    HANDLE job = CreateJobObjectW(nullptr, nullptr);
    if (job == nullptr) return nullptr;
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits;
    ZeroMemory(&limits, sizeof limits);
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    if (!SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits) ||
        !AssignProcessToJobObject(job, process)) {
        CloseHandle(job);
        return nullptr;
    }
    return job;
}

std::wstring widen(const std::string& text) {
    if (text.empty()) return std::wstring();
    const int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                           nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), &wide[0], length);
    return wide;
}

std::wstring upper(std::wstring text) {
    for (wchar_t& c : text) c = static_cast<wchar_t>(std::towupper(c));
    return text;
}

std::wstring nameOf(const std::wstring& entry) {
    // Entries such as "=C:=C:\dir" keep the drive's folder; their name starts
    // after the leading '='.
    return upper(entry.substr(0, entry.find(L'=', 1)));
}

// The test's own environment with `changes` set, sorted by name regardless of
// case, as CreateProcessW expects the block to be.
std::wstring environmentBlock(const Environment& changes) {
    std::vector<std::wstring> entries;
    wchar_t* current = GetEnvironmentStringsW();
    for (const wchar_t* entry = current; *entry != L'\0'; entry += std::wcslen(entry) + 1) {
        entries.emplace_back(entry);
    }
    FreeEnvironmentStringsW(current);
    for (const auto& [name, value] : changes) {
        const std::wstring key = upper(widen(name));
        entries.erase(std::remove_if(entries.begin(), entries.end(),
                                     [&](const std::wstring& e) { return nameOf(e) == key; }),
                      entries.end());
        entries.push_back(widen(name) + L"=" + widen(value));
    }
    std::sort(entries.begin(), entries.end(), [](const std::wstring& a, const std::wstring& b) {
        return nameOf(a) < nameOf(b);
    });
    std::wstring block;
    for (const std::wstring& entry : entries) block += entry + L'\0';
    return block + L'\0';
}

HANDLE openForChild(const fs::path& path, bool writing) {
    SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    return CreateFileW(path.wstring().c_str(), writing ? GENERIC_WRITE : GENERIC_READ,
                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, &inheritable,
                       writing ? CREATE_ALWAYS : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

// One argument as the C runtime splits a command line: in quotes, with the
// backslashes before a quote (and before the closing one) doubled.
std::wstring quoteArgument(const std::wstring& argument) {
    std::wstring quoted = L"\"";
    std::size_t backslashes = 0;
    for (wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        quoted.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
        backslashes = 0;
        quoted += c;
    }
    quoted.append(2 * backslashes, L'\\');
    return quoted + L"\"";
}

// Runs send_console_event for `program`'s console and returns its status:
// 0 once the event is raised there.
DWORD sendConsoleEvent(const StartedProgram& program, const char* event) {
    std::wstring command = L"\"" + fs::path(EEG_CONSOLE_EVENT_PROGRAM).wstring() + L"\" " +
                           std::to_wstring(program.processId) + L" " + widen(event);
    STARTUPINFOW startup;
    ZeroMemory(&startup, sizeof startup);
    startup.cb = sizeof startup;
    PROCESS_INFORMATION sender;
    if (!CreateProcessW(nullptr, &command[0], nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr,
                        nullptr, &startup, &sender)) {
        return GetLastError();
    }
    CloseHandle(sender.hThread);
    DWORD status = WAIT_TIMEOUT;
    if (WaitForSingleObject(sender.hProcess, 10000) == WAIT_OBJECT_0) {
        GetExitCodeProcess(sender.hProcess, &status);
    }
    CloseHandle(sender.hProcess);
    return status;
}

void reap(StartedProgram& program, int status) {
    program.finished = true;
    program.status = status;
    const auto found = processes.find(program.processId);
    if (found == processes.end()) return;
    CloseHandle(found->second);
    processes.erase(found);
}

// Wine, when many tests start programs at once, now and then refuses a start
// with ERROR_INTERNAL_ERROR before anything of the program has run; such a
// start is tried again, a few times, after a pause.
bool createSuspended(const fs::path& program, std::wstring* command, std::wstring* environment,
                     const fs::path& folder, STARTUPINFOW* startup, PROCESS_INFORMATION* started) {
    for (int attempt = 1;; ++attempt) {
        if (CreateProcessW(program.wstring().c_str(), &(*command)[0], nullptr, nullptr, TRUE,
                           CREATE_NEW_CONSOLE | CREATE_UNICODE_ENVIRONMENT | CREATE_SUSPENDED,
                           &(*environment)[0], folder.wstring().c_str(), startup, started)) {
            return true;
        }
        if (GetLastError() != ERROR_INTERNAL_ERROR || attempt == 3) return false;
        Sleep(200);
    }
}

}  // namespace

StartedProgram startProgram(const fs::path& program, const fs::path& folder, const fs::path& input,
                            const Environment& environment, const Arguments& arguments) {
    const fs::path output = folder.parent_path() / "io" / "stdout.txt";
    fs::create_directories(output.parent_path());
    // Standard error goes to a file too, so nothing the program leaves running
    // (the companion) holds the test runner's output open.
    const HANDLE in = openForChild(input, false);
    const HANDLE out = openForChild(output, true);
    const HANDLE err = openForChild(output.parent_path() / "stderr.txt", true);

    STARTUPINFOW startup;
    ZeroMemory(&startup, sizeof startup);
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES | STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_HIDE;
    startup.hStdInput = in;
    startup.hStdOutput = out;
    startup.hStdError = err;
    std::wstring command = L"\"" + program.wstring() + L"\"";
    for (const std::string& argument : arguments) command += L" " + quoteArgument(widen(argument));
    std::wstring block = environmentBlock(environment);
    PROCESS_INFORMATION started;
    const bool ok = in != INVALID_HANDLE_VALUE && out != INVALID_HANDLE_VALUE &&
                    err != INVALID_HANDLE_VALUE &&
                    createSuspended(program, &command, &block, folder, &startup, &started);
    for (HANDLE handle : {in, out, err}) {
        if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
    }
    if (!ok) {
        ADD_FAILURE() << "could not start " << program << " (error " << GetLastError() << ")";
        return StartedProgram{-1, output, true, 1000};
    }
    // In its job before it runs, so that nothing it starts escapes the job.
    if (HANDLE job = jobFor(started.hProcess)) jobs[started.dwProcessId] = job;
    ResumeThread(started.hThread);
    CloseHandle(started.hThread);
    processes[started.dwProcessId] = started.hProcess;
    return StartedProgram{started.dwProcessId, output, false, 0};
}

void interruptProgram(const StartedProgram& program) {
    const DWORD status = sendConsoleEvent(program, "c");
    if (status != 0) ADD_FAILURE() << "could not raise Ctrl+C for the program (" << status << ")";
}

// A console program has no SIGTERM; Ctrl+Break is the other event the
// recorder stops on. Wine (8) cannot raise Ctrl+Break for another process
// (send_console_event then ends with 4), so there the stop is a Ctrl+C, which
// the recorder handles the same way; tests/windows checks Ctrl+Break itself.
void terminateProgram(const StartedProgram& program) {
    DWORD status = sendConsoleEvent(program, "break");
    if (status == 4) status = sendConsoleEvent(program, "c");
    if (status != 0) ADD_FAILURE() << "could not stop the program (" << status << ")";
}

bool isRunning(StartedProgram& program) {
    if (program.finished) return false;
    const HANDLE process = processes.at(program.processId);
    if (WaitForSingleObject(process, 0) == WAIT_TIMEOUT) return true;
    DWORD code = 0;
    GetExitCodeProcess(process, &code);
    // Windows keeps main's int as an unsigned exit code: -1 comes back as -1.
    reap(program, static_cast<int>(code));
    return false;
}

RunResult waitForProgram(StartedProgram& program, std::chrono::milliseconds limit) {
    if (!waitFor([&] { return !isRunning(program); }, limit)) {
        const HANDLE process = processes.at(program.processId);
        TerminateProcess(process, 2000);
        WaitForSingleObject(process, INFINITE);
        reap(program, 2000);
    }
    return RunResult{program.status, readFile(program.output)};
}

void endProgramAndItsChildren(StartedProgram& program) {
    const auto job = jobs.find(program.processId);
    if (job != jobs.end()) {
        TerminateJobObject(job->second, 2000);
        CloseHandle(job->second);
        jobs.erase(job);
    }
    if (program.finished) return;
    const HANDLE process = processes.at(program.processId);
    TerminateProcess(process, 2000);
    WaitForSingleObject(process, INFINITE);
    DWORD code = 0;
    GetExitCodeProcess(process, &code);
    reap(program, static_cast<int>(code));
}

// The held input is a named pipe: the program opens its reading end by name,
// and reads wait until the test types or lets go.
HeldInput holdInput(const fs::path& folder) {
    static std::atomic<int> made{0};
    fs::create_directories(folder.parent_path() / "io");
    const std::wstring name = L"\\\\.\\pipe\\eeglab-tests-" + std::to_wstring(GetCurrentProcessId()) +
                              L"-" + std::to_wstring(++made);
    const HANDLE pipe = CreateNamedPipeW(name.c_str(), PIPE_ACCESS_OUTBOUND,
                                         PIPE_TYPE_BYTE | PIPE_WAIT, 1, 4096, 4096, 0, nullptr);
    if (pipe == INVALID_HANDLE_VALUE) ADD_FAILURE() << "could not make a pipe for standard input";
    return HeldInput{fs::path(name), reinterpret_cast<long long>(pipe)};
}

void typeInput(const HeldInput& input, const std::string& text) {
    DWORD written = 0;
    WriteFile(reinterpret_cast<HANDLE>(input.handle), text.data(), static_cast<DWORD>(text.size()),
              &written, nullptr);
}

void releaseInput(HeldInput& input) {
    const HANDLE pipe = reinterpret_cast<HANDLE>(input.handle);
    if (pipe != INVALID_HANDLE_VALUE && pipe != nullptr) CloseHandle(pipe);
    input.handle = reinterpret_cast<long long>(INVALID_HANDLE_VALUE);
}

// A console event reaches a console program as a new thread running the
// system's CtrlRoutine, which calls the handlers; the same thread is started
// here, and waited for.
void raiseConsoleEvent(unsigned long event) {
    const FARPROC routine = GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "CtrlRoutine");
    if (routine == nullptr) {
        ADD_FAILURE() << "this system has no CtrlRoutine to raise console events with";
        return;
    }
    const auto start =
        reinterpret_cast<LPTHREAD_START_ROUTINE>(reinterpret_cast<void (*)()>(routine));
    const HANDLE thread = CreateThread(nullptr, 0, start,
                                       reinterpret_cast<LPVOID>(static_cast<ULONG_PTR>(event)), 0,
                                       nullptr);
    if (thread == nullptr) {
        ADD_FAILURE() << "could not raise console event " << event;
        return;
    }
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
}

void raiseInterrupt() {
    raiseConsoleEvent(CTRL_C_EVENT);
}

}  // namespace eegtest
