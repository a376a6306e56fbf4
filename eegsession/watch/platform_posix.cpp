// The watch verb's system calls on POSIX systems.
#include "watch/platform.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>

extern char** environ;

std::FILE* openShared(const std::filesystem::path& path) { return std::fopen(path.c_str(), "rb"); }

unsigned long long fileIdentity(std::FILE* file) {
    struct stat status {};
    if (fstat(fileno(file), &status) != 0) return 0;
    return static_cast<unsigned long long>(status.st_ino) ^
           (static_cast<unsigned long long>(status.st_dev) << 40);
}

bool systemRandomBytes(unsigned char* bytes, std::size_t count) {
    const int source = open("/dev/urandom", O_RDONLY | O_CLOEXEC);
    if (source < 0) return false;
    std::size_t got = 0;
    while (got < count) {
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
