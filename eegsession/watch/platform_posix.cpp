// The watch verb's system calls on POSIX systems.
#include "watch/platform.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <thread>

// Opens, inspects and creates files through descriptors, and wraps each descriptor in a stdio
// stream only once the checks on it have passed. Until that wrap succeeds the function itself
// closes the descriptor on every way out; afterwards the stream owns it and the caller closes the
// stream. The rest fills buffers from the system's random source, sets a socket option and starts
// the browser as a child process. Failures come back as values, not exceptions.
extern char** environ;

namespace {

const char* kindOf(mode_t mode) {
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
    if (S_ISSOCK(mode)) return "a socket";
    return "not a regular file";
}

std::string reasonOf(int error) {
    // Both errors get one wording, which matches the Windows text; any other error takes the
    // system's own words.
    if (error == EACCES || error == EPERM) return "permission denied";
    return std::strerror(error);
}

}  // namespace

// O_NONBLOCK makes the open of a FIFO without a writer return at once; a
// regular file reads as always.
SharedFile openShared(const std::filesystem::path& path) {
    // O_CLOEXEC keeps the session's files out of the browser that openInBrowser may start later.
    const int descriptor = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0) {
        // Kept at once, since a later call may overwrite errno.
        const int error = errno;
        // ENOTDIR means that a parent in the path is not a folder, so the file counts as missing
        // too.
        if (error == ENOENT || error == ENOTDIR) return {nullptr, Opening::MISSING, ""};
        return {nullptr, Opening::REFUSED, reasonOf(error)};
    }
    struct stat status {};
    // Checked on the open descriptor, not the path, so the file judged is the very one that will
    // be read, even if the path is renamed meanwhile.
    if (fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
        const std::string kind = kindOf(status.st_mode);
        close(descriptor);
        return {nullptr, Opening::NOT_REGULAR, kind};
    }
    std::FILE* file = fdopen(descriptor, "rb");
    if (file == nullptr) {
        const int error = errno;
        close(descriptor);
        return {nullptr, Opening::REFUSED, reasonOf(error)};
    }
    return {file, Opening::OPENED, ""};
}

FileFacts factsOf(std::FILE* file) {
    struct stat status {};
    if (fstat(fileno(file), &status) != 0) return {0, 0, 0};
    // The device number is moved above the low 40 bits, so that equal inode numbers on two devices
    // still give different identities.
    const unsigned long long identity = static_cast<unsigned long long>(status.st_ino) ^
                                        (static_cast<unsigned long long>(status.st_dev) << 40);
    // Nanoseconds since the epoch: 2 s and 5 ns become 2000000005.
    const long long changed = static_cast<long long>(status.st_mtim.tv_sec) * 1000000000LL +
                              static_cast<long long>(status.st_mtim.tv_nsec);
    return {static_cast<long long>(status.st_size), identity, changed};
}

// mkstemps makes it with mode 0600.
std::FILE* createPrivateTemp(const std::string& suffix, std::filesystem::path* path) {
    std::error_code error;
    const std::filesystem::path folder = std::filesystem::temp_directory_path(error);
    if (error) return nullptr;
    std::string name = (folder / ("eegsession-XXXXXX" + suffix)).string();
    // mkstemps replaces the six X's, which must stand directly before the suffix; hence the
    // suffix's length is passed.
    const int descriptor = mkstemps(name.data(), static_cast<int>(suffix.size()));
    if (descriptor < 0) return nullptr;
    std::FILE* file = fdopen(descriptor, "wb");
    if (file == nullptr) {
        close(descriptor);
        unlink(name.c_str());
        return nullptr;
    }
    *path = name;
    return file;
}

bool systemRandomBytes(unsigned char* bytes, std::size_t count) {
    const int source = open("/dev/urandom", O_RDONLY | O_CLOEXEC);
    if (source < 0) return false;
    std::size_t got = 0;
    while (got < count) {
        // A read may return fewer bytes than asked, so each one continues where the last ended.
        const ssize_t n = read(source, bytes + got, count - got);
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
    }
    close(source);
    return got == count;
}

// SO_REUSEADDR lets a port in TIME_WAIT be bound again; unlike SO_REUSEPORT
// it never lets two sockets listen on one port.
void setListeningOptions(std::uintptr_t socket) {
    int yes = 1;
    setsockopt(static_cast<int>(socket), SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
}

bool openInBrowser(const std::string& url) {
    std::string program = "xdg-open";
    // The URL is an argument of its own and passes through no shell, so an & or a ? in it needs no
    // quoting.
    char* arguments[] = {program.data(), const_cast<char*>(url.c_str()), nullptr};
    pid_t child = 0;
    if (posix_spawnp(&child, program.c_str(), nullptr, nullptr, arguments, environ) != 0) return false;
    // Reaped when it ends, so that no dead child waits for the whole watch.
    std::thread([child] {
        int status = 0;
        waitpid(child, &status, 0);
    }).detach();
    return true;
}
