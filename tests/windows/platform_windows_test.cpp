// The recorder's Windows platform layer against the system itself: what the
// command interpreter's del leaves and returns, the window paths, the companion
// started beside the test, and the console events that stop the recorder.
#include <windows.h>
#include <tlhelp32.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "platform.h"
#include "process_runner.h"

namespace {

namespace fs = std::filesystem;

class PlatformWindows : public ::testing::Test {
protected:
    fs::path folder;

    void SetUp() override {
        folder = eegtest::freshFolder();
        fs::current_path(folder);
    }
};

// del /Q window_files\* answers 0 whether the folder is missing, empty or
// full; it removes the files and leaves the subfolders with their contents.
TEST_F(PlatformWindows, EmptyingTheWindowFolderSucceedsWhateverItHolds) {
    EXPECT_EQ(clearWindowFolder(), 0) << "missing folder";
    EXPECT_FALSE(fs::exists("window_files"));

    fs::create_directory("window_files");
    EXPECT_EQ(clearWindowFolder(), 0) << "empty folder";

    eegtest::writeFile("window_files/w1", "1.00\t0\n");
    eegtest::writeFile("window_files/stale.txt", "old");
    fs::create_directories("window_files/keep");
    eegtest::writeFile("window_files/keep/inner.txt", "kept");
    EXPECT_EQ(clearWindowFolder(), 0) << "files and a subfolder";
    EXPECT_FALSE(fs::exists("window_files/w1"));
    EXPECT_FALSE(fs::exists("window_files/stale.txt"));
    EXPECT_EQ(eegtest::readFile("window_files/keep/inner.txt"), "kept");
}

TEST_F(PlatformWindows, WindowPathsUseBackslashesAndAreCutToTheBuffer) {
    struct Case {
        int window;
        std::size_t capacity;
        const char* written;
        int length;
    };
    const Case cases[] = {
        {1, 64, "window_files\\w1", 15},
        {12345, 64, "window_files\\w12345", 19},
        {12345, 16, "window_files\\w1", 19},
        {7, 1, "", 15},
    };
    for (const Case& c : cases) {
        char path[64];
        std::memset(path, 'x', sizeof path);
        EXPECT_EQ(formatWindowPath(path, c.capacity, c.window), c.length) << c.window;
        EXPECT_STREQ(path, c.written) << c.window << " in " << c.capacity;
    }
}

// Whether a process named `name` that this process started is running.
bool runsAsOurChild(const wchar_t* name) {
    const DWORD self = GetCurrentProcessId();
    bool found = false;
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    PROCESSENTRY32W entry;
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry)) {
        if (entry.th32ParentProcessID == self && _wcsicmp(entry.szExeFile, name) == 0) found = true;
    }
    CloseHandle(snapshot);
    return found;
}

#ifdef COMPANION_PROGRAM
TEST_F(PlatformWindows, CompanionStartsFromTheCurrentFolder) {
    EXPECT_FALSE(startCompanion()) << "no TAV.exe here yet";
    fs::copy_file(COMPANION_PROGRAM, folder / "TAV.exe");
    ASSERT_TRUE(startCompanion());
    // The stand-in finds its recorder (this test) the same way, by parent id.
    EXPECT_TRUE(runsAsOurChild(L"TAV.exe"));
}
#endif

// The flag sticks for the rest of a process, so each event is raised in a
// death test's child. A handler that did not answer TRUE would let the
// system's default handler end the child at once, with a status of its own.
class ConsoleEvents : public ::testing::TestWithParam<DWORD> {};

TEST_P(ConsoleEvents, SetTheFlagAndLeaveTheRecorderRunning) {
    EXPECT_EXIT(
        {
            installInterruptHandler();
            const bool before = interruptRequested();
            eegtest::raiseConsoleEvent(GetParam());
            std::exit(!before && interruptRequested() ? 3 : 1);
        },
        ::testing::ExitedWithCode(3), "");
}

INSTANTIATE_TEST_SUITE_P(Stop, ConsoleEvents, ::testing::Values(CTRL_C_EVENT, CTRL_BREAK_EVENT),
                         [](const auto& test) {
                             return std::string(test.param == CTRL_C_EVENT ? "CtrlC" : "CtrlBreak");
                         });

}  // namespace
