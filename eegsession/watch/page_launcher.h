// Opening the page in the system's browser (--open). Without a token the
// browser is handed the page's address. With one, it is handed a file of
// the system's temporary folder, readable by this user only, that sends it
// on to the address, so that the token never stands on a command line,
// where every user of the machine may read it; the file goes LAUNCHER_LIFE
// later, or at the stop, whichever comes first.
#pragma once

#include <chrono>
#include <filesystem>
#include <string>

const std::chrono::seconds LAUNCHER_LIFE(30);

class PageLauncher {
  public:
    PageLauncher() = default;
    ~PageLauncher();
    PageLauncher(const PageLauncher&) = delete;
    PageLauncher& operator=(const PageLauncher&) = delete;

    // False when the browser could not be started.
    bool open(const std::string& url, bool holdsToken);

    // Removes the file once its time is up.
    void removeWhenDue(std::chrono::steady_clock::time_point now);

  private:
    void remove();

    std::filesystem::path file_;
    std::chrono::steady_clock::time_point removeAt_{};
};

// The file's text: a page that sends the browser to `url` at once.
std::string launcherPage(const std::string& url);
