// What differs between Windows and POSIX for the recorder: emptying the window
// folder, starting the companion, naming window files and noticing an
// interrupt. CMake builds platform_windows.cpp or platform_posix.cpp; the
// recorder's logic never asks which system it runs on.
#pragma once

#include <cstddef>

// Empties "window_files" of its files (not its subfolders). Returns the
// status of doing so: 0 on success, anything else on failure. A missing
// folder is left for the first window file to report.
int clearWindowFolder();

// Starts the companion program from the current directory and does not wait
// for it. Returns whether it started.
bool startCompanion();

// Writes the path of window file `window` into `path` (terminated, cut to
// `capacity`) and returns the length of the whole path.
int formatWindowPath(char* path, std::size_t capacity, int window);

// Makes Ctrl+C (and on POSIX SIGINT and SIGTERM) set the flag below instead
// of ending the process, so the recorder can close its window first.
void installInterruptHandler();

// Whether the user has asked the recorder to stop.
bool interruptRequested();
