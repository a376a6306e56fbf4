// What eegsession says on standard error, worded and printed in one place:
// errors name the file and the line at fault ("eegsession: FILE:LINE: what"),
// notes tell of something skipped and leave the exit status alone. A job that
// meets bad input throws SessionError; the verb's driver catches it, prints
// it once and ends with EXIT_BAD_INPUT.
#pragma once

#include <stdexcept>
#include <string>

enum ExitStatus { EXIT_DONE = 0, EXIT_BAD_INPUT = 1, EXIT_WRONG_COMMAND_LINE = 2 };

// Bad input or a failed write. `file` may be empty (the whole run is at
// fault) and `line` 0 (the file as a whole is at fault).
class SessionError : public std::runtime_error {
public:
    SessionError(std::string file, long long line, const std::string& what);
    const std::string& file() const { return file_; }
    long long line() const { return line_; }

private:
    std::string file_;
    long long line_;
};

[[noreturn]] void failAt(const std::string& file, long long line, const std::string& what);
[[noreturn]] void failOn(const std::string& file, const std::string& what);

// "eegsession: FILE:LINE: what", "eegsession: FILE: what" or "eegsession: what".
void printError(const SessionError& error);

// "eegsession: note: what".
void printNote(const std::string& what);

// A wrong command line: what is wrong, then "Try 'eegsession VERB --help'."
// for the verb given, or "Try 'eegsession --help'." when there is none.
void printCommandLineError(const std::string& what, const char* verb = nullptr);

// The text of errno after a failed library call, for messages.
std::string systemErrorText();
