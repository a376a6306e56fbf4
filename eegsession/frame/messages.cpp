// The one place where eegsession's messages get their form.
#include "frame/messages.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

// Gives errors, notes and command line complaints their form and prints them on standard error.
// Code that fails throws through failAt or failOn and prints nothing itself; the catcher passes
// the SessionError to printError, which shows as much of the place as is known.
static const char* const PROGRAM = "eegsession";

SessionError::SessionError(std::string file, long long line, const std::string& what)
    : std::runtime_error(what), file_(std::move(file)), line_(line) {}

void failAt(const std::string& file, long long line, const std::string& what) {
    throw SessionError(file, line, what);
}

void failOn(const std::string& file, const std::string& what) { throw SessionError(file, 0, what); }

void printError(const SessionError& error) {
    if (error.file().empty()) {
        std::fprintf(stderr, "%s: %s\n", PROGRAM, error.what());
    } else if (error.line() <= 0) {
        std::fprintf(stderr, "%s: %s: %s\n", PROGRAM, error.file().c_str(), error.what());
    } else {
        std::fprintf(stderr, "%s: %s:%lld: %s\n", PROGRAM, error.file().c_str(), error.line(),
                     error.what());
    }
}

void printNote(const std::string& what) {
    std::fprintf(stderr, "%s: note: %s\n", PROGRAM, what.c_str());
}

void printCommandLineError(const std::string& what, const char* verb) {
    const std::string command = verb != nullptr ? std::string(PROGRAM) + " " + verb : PROGRAM;
    std::fprintf(stderr, "%s: %s\nTry '%s --help'.\n", PROGRAM, what.c_str(), command.c_str());
}

// Must be called directly after the failed call, since another library call may change errno.
std::string systemErrorText() { return std::strerror(errno); }
