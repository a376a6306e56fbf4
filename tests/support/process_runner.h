// Running a built program the way a user does: in a folder of its own, with
// answers typed on standard input, and reading back what it printed, its exit
// status and the files it left. Everything that differs between a native and
// a Windows run of the same test lives here, in one place.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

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

// The separator in the paths the programs build themselves ("window_files\\w1").
#ifdef _WIN32
inline constexpr const char* kPathSeparator = "\\";
#else
inline constexpr const char* kPathSeparator = "/";
#endif

// Whether the C library's formatted input reads every corner as glibc's does.
// Windows' does not (hexadecimal floats, integers beyond 32 bits, how much of
// a malformed number it takes), so comparisons with it keep what both decide.
#ifdef _WIN32
inline constexpr bool kScanfAsGlibc = false;
#else
inline constexpr bool kScanfAsGlibc = true;
#endif

// Turns text written with "\n" into what a text-mode stream writes here.
std::string textMode(const std::string& text);

// A new, empty folder for one test, named after the running test case. In a
// death test's child it is the folder the parent made, left as it is.
fs::path freshFolder();

// Standard output of the test process, caught byte for byte while the code
// under test writes it. (GoogleTest's CaptureStdout reads it back in text
// mode, which on Windows turns the line ends back into "\n".)
void captureStdout();
std::string capturedStdout();

// Makes "window_files" in `folder` a folder the recorder cannot empty and
// returns what the recorder's environment needs for that. On POSIX a file of
// that name does it. On Windows del reports success for a file, for a missing
// folder and for an empty one alike, so there the command interpreter is put
// out of the recorder's reach as well.
using Environment = std::vector<std::pair<std::string, std::string>>;
Environment makeWindowFolderUnclearable(const fs::path& folder);

using Arguments = std::vector<std::string>;

// Runs `program` with `folder` as its current directory, `input` as its
// standard input and `arguments` after its name; standard output is
// captured, standard error goes to a file (standardErrorOf).
RunResult runProgram(const fs::path& program, const fs::path& folder, const std::string& input,
                     const Arguments& arguments = {});

// What the last program started in `folder` wrote to standard error.
std::string standardErrorOf(const fs::path& folder);

std::string readFile(const fs::path& path);

// The lines of `text`, each without its LF or CR LF.
std::vector<std::string> splitLines(const std::string& text);

// The names of everything in `folder`, sorted.
std::vector<std::string> namesIn(const fs::path& folder);
void writeFile(const fs::path& path, const std::string& bytes);

// Adds `bytes` at the end of the file (made, with its folder, when missing),
// as a recorder writing on does.
void appendFile(const fs::path& path, const std::string& bytes);

// Whether `condition` holds within `limit`, looking a few times a second.
bool waitFor(const std::function<bool()>& condition, std::chrono::milliseconds limit);

// Programs that keep running while the test watches them: started without
// waiting, stopped by a signal or by what they read. Implemented once per
// system (spawn_posix.cpp, spawn_windows.cpp).
struct StartedProgram {
    long long processId;
    fs::path output;   // where its standard output goes
    bool finished;
    int status;        // valid once finished, as in RunResult
};

// Starts `program` in `folder` with standard input read from `input` (a file,
// or a HeldInput's path), `environment` added to the test's own and
// `arguments` after its name. Standard
// output goes to `output`, standard error to a file beside it.
StartedProgram startProgram(const fs::path& program, const fs::path& folder, const fs::path& input,
                            const Environment& environment, const Arguments& arguments = {});

// What a user's Ctrl+C, and what a system shutting the program down, sends.
void interruptProgram(const StartedProgram& program);
void terminateProgram(const StartedProgram& program);

bool isRunning(StartedProgram& program);

// Ends the program and every program it started that still runs (the
// recorder's companion), and reaps it if it had not been. Each started program
// runs in a group of its own for this (a process group, a job object), which
// also ends it should the test program itself die. ProgramGuard calls it.
void endProgramAndItsChildren(StartedProgram& program);

// Waits at most `limit` for the program to end; one still running then is
// killed and reported with a status no program returns (1000 or more).
RunResult waitForProgram(StartedProgram& program, std::chrono::milliseconds limit);

// A standard input that stays open with nothing typed until the test types.
struct HeldInput {
    fs::path path;
    long long handle;
};
HeldInput holdInput(const fs::path& folder);
void typeInput(const HeldInput& input, const std::string& text);
void releaseInput(HeldInput& input);

// Raises, inside the test process, what Ctrl+C raises in a console program.
void raiseInterrupt();

#ifdef _WIN32
// Raises a console control event (CTRL_C_EVENT, CTRL_BREAK_EVENT) inside the
// test process, as the console does: the handlers run on a new thread, and
// have run when this returns.
void raiseConsoleEvent(unsigned long event);
#endif

}  // namespace eegtest
