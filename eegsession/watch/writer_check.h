// Whether a process still holds a window file open for writing: how the page
// tells a stopped recorder from poor signal. Chosen by CMake
// (writer_check_posix.cpp, writer_check_windows.cpp). Nothing is written or
// locked that the recorder needs: the look only reads what the system keeps.
#pragma once

#include <filesystem>

#include "watch/signal_checks.h"

// HOLDS while some process has `path` open for writing, RELEASED when none
// has, UNKNOWN where the system does not let it be told.
Writer writerOf(const std::filesystem::path& path);
