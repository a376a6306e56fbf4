// A lock that the system holds for this process on a file: on POSIX flock()
// on the file, on Windows the file opened for this process alone and deleted
// when it closes. The system lets go of it when the process ends, however it
// ends, so a lock of a killed process is free at once; no age or process
// number has to be judged. The file is removed when the lock is let go
// (kept only by a process that was killed), so a dataset holds no lock file
// between adds. Implemented once per system (file_lock_posix.cpp,
// file_lock_windows.cpp), chosen by CMake.
#pragma once

#include <filesystem>
#include <memory>

class FileLock {
  public:
    // The lock on `path` (the file made if missing), or nothing when another
    // process, or another FileLock of this one, holds it. Throws SessionError
    // naming `path` when the file cannot be made or opened.
    static std::unique_ptr<FileLock> tryTake(const std::filesystem::path& path);

    // Removes the file and lets go of the lock.
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

  private:
    FileLock(const std::filesystem::path& path, long long handle) : path_(path), handle_(handle) {}

    std::filesystem::path path_;
    long long handle_;  // the file descriptor, or the Windows HANDLE
};

// Whether a living process holds the lock on `path`; a missing file is held
// by none.
bool isLockHeld(const std::filesystem::path& path);
