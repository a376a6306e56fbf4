// On Linux, /proc/PID/fd lists each process's open files and
// /proc/PID/fdinfo/FD their open flags: a link to the file with a write mode
// is a writer. Only the processes the system shows us are looked at (ours,
// as the recorder is when the same user runs both); where /proc is not
// there, as on other systems, it cannot be told.
#include "watch/writer_check.h"

#include <fcntl.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <system_error>

namespace fs = std::filesystem;

namespace {

bool opensForWriting(const fs::path& fdinfo) {
    std::ifstream info(fdinfo);
    std::string name;
    while (info >> name) {
        if (name == "flags:") {
            std::string octal;
            info >> octal;
            const long flags = std::strtol(octal.c_str(), nullptr, 8);
            return (flags & O_ACCMODE) == O_WRONLY || (flags & O_ACCMODE) == O_RDWR;
        }
    }
    return false;
}

bool processWrites(const fs::path& process, const fs::path& target) {
    std::error_code error;
    for (fs::directory_iterator fd(process / "fd", error), end; !error && fd != end; fd.increment(error)) {
        std::error_code linkError;
        const fs::path linked = fs::read_symlink(fd->path(), linkError);
        if (linkError || linked != target) continue;
        if (opensForWriting(process / "fdinfo" / fd->path().filename())) return true;
    }
    return false;
}

}  // namespace

Writer writerOf(const fs::path& path) {
    std::error_code error;
    if (!fs::is_directory("/proc/self/fd", error)) return Writer::UNKNOWN;
    const fs::path target = fs::canonical(path, error);
    if (error) return Writer::UNKNOWN;
    for (fs::directory_iterator process("/proc", error), end; !error && process != end;
         process.increment(error)) {
        const std::string name = process->path().filename().string();
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
        if (processWrites(process->path(), target)) return Writer::HOLDS;
    }
    return error ? Writer::UNKNOWN : Writer::RELEASED;
}
