// The recorder's platform layer on Linux and other POSIX systems: the window
// folder is emptied by unlinking its files, the companion is started with
// posix_spawn, and SIGINT and SIGTERM only raise a flag the loops look at.
#include "platform.h"

#include <dirent.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>

extern char** environ;

namespace {

const char* const WINDOW_FOLDER = "window_files";

volatile std::sig_atomic_t stopRequested = 0;

void noteInterrupt(int) {
    stopRequested = 1;
}

// Removes one folder entry unless it is a folder itself; false when it stays.
bool removeEntry(const char* name) {
    char path[4096];
    const int length = std::snprintf(path, sizeof path, "%s/%s", WINDOW_FOLDER, name);
    if (length < 0 || static_cast<std::size_t>(length) >= sizeof path) return false;
    struct stat info;
    if (lstat(path, &info) != 0) return errno == ENOENT;
    if (S_ISDIR(info.st_mode)) return true;
    return unlink(path) == 0 || errno == ENOENT;
}

}  // namespace

int clearWindowFolder() {
    DIR* folder = opendir(WINDOW_FOLDER);
    if (folder == nullptr) return errno == ENOENT ? 0 : 1;
    int status = 0;
    while (dirent* entry = readdir(folder)) {
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
        if (!removeEntry(entry->d_name)) status = 1;
    }
    if (closedir(folder) != 0) status = 1;
    return status;
}

bool startCompanion() {
    char program[] = "./TAV";
    char* arguments[] = {program, nullptr};
    pid_t companion = 0;
    return posix_spawn(&companion, program, nullptr, nullptr, arguments, environ) == 0;
}

int formatWindowPath(char* path, std::size_t capacity, int window) {
    return std::snprintf(path, capacity, "%s/w%d", WINDOW_FOLDER, window);
}

void installInterruptHandler() {
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = noteInterrupt;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;  // no SA_RESTART: a blocked console read ends on the interrupt
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

bool interruptRequested() {
    return stopRequested != 0;
}
