// send_console_event PID c|break: raises Ctrl+C or Ctrl+Break on the console
// of process PID, for the Windows process tests. Windows lets a process raise
// console events only on its own console, so this small program leaves its
// own, attaches to the target's and raises the event for every program there.
// Exits 0 when the event was raised, 3 when the console could not be joined
// and 4 when the system refused to raise the event.
#include <windows.h>

#include <cstdlib>
#include <cstring>

namespace {

// The event reaches this program too, which must outlive it to report.
BOOL WINAPI ignoreEvent(DWORD) {
    return TRUE;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) return 2;
    const DWORD target = static_cast<DWORD>(std::strtoul(argv[1], nullptr, 10));
    const DWORD event = std::strcmp(argv[2], "break") == 0 ? CTRL_BREAK_EVENT : CTRL_C_EVENT;
    FreeConsole();
    if (!AttachConsole(target)) return 3;
    SetConsoleCtrlHandler(ignoreEvent, TRUE);
    if (!GenerateConsoleCtrlEvent(event, 0)) return 4;
    return 0;
}
