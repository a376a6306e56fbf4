// Running Debian's chromium headless from the tests (POSIX only): found on
// PATH or named by EEG_CHROMIUM, with a profile folder of its own, nothing
// fetched in the background, and a time limit.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace eegtest {

// The browser to run: $EEG_CHROMIUM, else chromium or chromium-browser on
// PATH; empty when there is none.
std::filesystem::path findChromium();

struct BrowserRun {
    bool finished;  // within the time limit
    int status;
    std::string log;  // its standard output and error
};

// Runs the browser headless on the page at `page` with `extra` arguments
// (--screenshot=..., --print-to-pdf=...), in `folder`, where it keeps its
// profile and its log.
BrowserRun runHeadless(const std::filesystem::path& chromium, const std::filesystem::path& folder,
                       const std::filesystem::path& page, const std::vector<std::string>& extra);

}  // namespace eegtest
