// The recorder's start-up: empty the window folder, start the companion, open
// one headset connection with its two logs, then find the headset's port and
// record windows until the user interrupts. Every failure ends here with its
// message already printed, the pause, and status -1.
#include <cstdio>
#include <cstring>

#include "headset.h"
#include "platform.h"
#include "port_discovery.h"
#include "window_writer.h"

namespace {

// Reads one console line, however long, and discards it. The message before
// it is flushed first, so it shows even when the console is redirected.
void waitForEnter() {
    std::fflush(stdout);
    char line[256];
    while (std::fgets(line, sizeof line, stdin) != nullptr) {
        if (std::strchr(line, '\n') != nullptr) return;
    }
}

int failWithPause() {
    waitForEnter();
    return -1;
}

}  // namespace

int main() {
    // The console is shared with the companion, and a message must show when
    // it happens, also when the console is a pipe or a file.
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    installInterruptHandler();
    std::printf("Loading application ....\n");
    if (clearWindowFolder() != 0) {
        std::printf("Sampler: Unable to initialize window_files directory\n");
        return failWithPause();
    }
    if (!startCompanion()) {
        std::printf("Sampler: Unable to run subprocess\n");
        return failWithPause();
    }
    TG_GetVersion();
    const int connectionId = TG_GetNewConnectionId();
    if (connectionId < 0) {
        std::printf("Sampler: TG_GetNewConnectionID() returined %d.\n", connectionId);
        return failWithPause();
    }
    int result = TG_SetStreamLog(connectionId, "streamLog.txt");
    if (result < 0) {
        std::printf("Sampler: TG_SetStreamLog() returned %d.\n", result);
        return failWithPause();
    }
    result = TG_SetDataLog(connectionId, "dataLog.txt");
    if (result < 0) {
        std::printf("Sampler: TG_SetDataLog() returined %d.\n", result);
        return failWithPause();
    }
    const PortSearch search = findHeadsetPort(connectionId);
    if (search == PortSearch::Interrupted) return -1;
    if (search == PortSearch::Failed) return failWithPause();
    if (acquireWindows(connectionId) == Acquisition::Interrupted) return -1;
    return failWithPause();
}
