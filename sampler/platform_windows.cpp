// The recorder's platform layer on Windows: the command interpreter empties the
// window folder, CreateProcessW starts the companion, window files are named
// with backslashes, and a console control handler turns Ctrl+C into a flag.
#include "platform.h"

#include <windows.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace {

// The companion is never waited for or stopped; its handles are kept for the
// life of the recorder all the same.
PROCESS_INFORMATION companion;

// The console calls the handler on a thread of its own, so the flag is atomic.
std::atomic<bool> interrupted{false};

BOOL WINAPI noteInterrupt(DWORD event) {
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;
    interrupted = true;
    // Handled: the process lives on until the recorder has closed its window.
    return TRUE;
}

}  // namespace

int clearWindowFolder() {
    return std::system("del /Q window_files\\*");
}

bool startCompanion() {
    STARTUPINFOW startup;
    ZeroMemory(&startup, sizeof startup);
    startup.cb = sizeof startup;
    return CreateProcessW(L".\\TAV.exe", nullptr, nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                          &startup, &companion) != FALSE;
}

int formatWindowPath(char* path, std::size_t capacity, int window) {
    return std::snprintf(path, capacity, "window_files\\w%d", window);
}

void installInterruptHandler() {
    SetConsoleCtrlHandler(noteInterrupt, TRUE);
}

bool interruptRequested() {
    return interrupted;
}
