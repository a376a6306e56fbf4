// Starts the browser in a process group of its own, so that on a time limit
// the browser and every helper process it started are stopped together.
#include "headless_chromium.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

extern char** environ;

namespace eegtest {

namespace fs = std::filesystem;

fs::path findChromium() {
    if (const char* named = std::getenv("EEG_CHROMIUM"); named != nullptr && *named != '\0') {
        return named;
    }
    const char* path = std::getenv("PATH");
    std::istringstream folders(path != nullptr ? path : "");
    std::string folder;
    while (std::getline(folders, folder, ':')) {
        for (const char* name : {"chromium", "chromium-browser"}) {
            const fs::path candidate = fs::path(folder) / name;
            if (!folder.empty() && access(candidate.c_str(), X_OK) == 0) return candidate;
        }
    }
    return fs::path();
}

BrowserRun runHeadless(const fs::path& chromium, const fs::path& folder, const fs::path& page,
                       const std::vector<std::string>& extra) {
    const fs::path profile = folder / "chromium-profile";
    fs::create_directories(profile);
    std::vector<std::string> arguments = {
        chromium.string(), "--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
        "--disable-background-networking", "--disable-component-update", "--disable-sync",
        "--user-data-dir=" + profile.string()};
    // The browser's sandbox refuses to start as root; as anyone else it stays on.
    if (geteuid() == 0) arguments.push_back("--no-sandbox");
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    arguments.push_back("file://" + fs::absolute(page).string());
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);

    const fs::path log = folder / "chromium.log";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, 0);
    pid_t child = 0;
    const int spawned = posix_spawn(&child, argv[0], &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    BrowserRun run{false, -1, ""};
    if (spawned != 0) {
        run.log = "cannot start " + chromium.string();
        return run;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    // The browser is looked at without being reaped, so that its process
    // group (its id) cannot be taken by another process before it is stopped.
    siginfo_t info{};
    while (waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
           info.si_pid == 0) {
        if (std::chrono::steady_clock::now() > deadline) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    run.finished = info.si_pid != 0;
    // Helpers the browser left behind end with it.
    kill(-child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    if (!run.finished) {
        run.log = "still running after 120 s; stopped\n";
        return run;
    }
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::ifstream in(log);
    run.log.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return run;
}

}  // namespace eegtest
