// The interruption flag, set from a signal handler.
#include "frame/interruption.h"

#include <csignal>

#include "frame/messages.h"

// Carries an interruption from the signal handler to the running job. The handler only stores to a
// volatile sig_atomic_t, which a handler may do; throwing is left to stopIfInterrupted, called
// from ordinary code.
static volatile std::sig_atomic_t interrupted = 0;

extern "C" void onInterruption(int) { interrupted = 1; }

void watchForInterruption() {
    std::signal(SIGINT, onInterruption);
    std::signal(SIGTERM, onInterruption);
#ifdef SIGBREAK
    std::signal(SIGBREAK, onInterruption);  // Ctrl+Break on Windows
#endif
}

bool interruptionRequested() { return interrupted != 0; }

void clearInterruption() { interrupted = 0; }

void stopIfInterrupted() {
    if (interruptionRequested()) failOn("", "interrupted; nothing was written");
}
