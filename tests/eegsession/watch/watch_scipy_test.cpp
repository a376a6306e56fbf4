// The spectrum of /state.json against SciPy's Welch (Debian's python3-scipy,
// run by Debian's own interpreter) while the recording grows: states taken
// as the windows fill, each checked on the samples it names. Native only.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "process_runner.h"
#include "program_guard.h"
#include "session_fixture.h"
#include "watch_client.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Alpha at 10 Hz, a little 50 Hz mains and a slow drift, in counts.
std::string signalLines(long long first, int count) {
    std::string text;
    // The time comes from the absolute sample number, so a call that starts where the last one
    // ended continues the waves without a jump. The last term is repeatable noise from -30 to 30
    // counts.
    for (long long n = first; n < first + count; ++n) {
        const double t = static_cast<double>(n) / 512.0;
        const double value = 180.0 * std::sin(2 * M_PI * 10.0 * t) + 40.0 * std::sin(2 * M_PI * 50.0 * t) +
                             90.0 * std::sin(2 * M_PI * 0.3 * t) + static_cast<double>((n * 7919) % 61 - 30);
        text += eegtest::recorderText(static_cast<int>(std::lround(value))) + "\t0\n";
    }
    return text;
}

TEST(WatchScipy, TheSpectrumOfEveryStateIsSciPysWelch) {
    const fs::path folder = eegtest::freshFolder();
    const fs::path session = folder / "session";
    fs::create_directories(session / "window_files");
    eegtest::appendFile(session / "window_files" / "w1", signalLines(0, 1500));
    watchtest::Watching watching =
        watchtest::startWatch(folder / "watch" / "console", {session.string(), "--port", "0"});
    // A named guard lives until the test returns, which includes the early return of a failed
    // ASSERT.
    const eegtest::ProgramGuard guard(watching.program);
    ASSERT_GT(watching.port, 0);
    std::vector<std::string> states;
    long long written = 1500;
    for (const int more : {1000, 2620, 300, 4000}) {
        // A window file holds 5,120 lines. With 2,500 written, window is 0 and 2,620 lines still
        // fit, so that step ends w1 exactly; the next 300 find window 1 and open w2.
        const long long window = written / 5120;
        const int here = static_cast<int>(std::min<long long>(more, (window + 1) * 5120 - written));
        eegtest::appendFile(session / "window_files" / ("w" + std::to_string(window + 1)), signalLines(written, here));
        if (here < more) {
            eegtest::appendFile(session / "window_files" / ("w" + std::to_string(window + 2)),
                   signalLines(written + here, more - here));
        }
        written += more;
        std::string json;
        ASSERT_TRUE(eegtest::waitFor(
            [&] {
                // The lambda fills the outer json, so the text saved below is the very state that
                // matched. The comma after the number keeps a longer total with the same leading
                // digits from matching.
                json = watchtest::request(watching.port, "GET", "/state.json").body;
                return json.find("\"samples_total\":" + std::to_string(written) + ",") != std::string::npos;
            },
            2s))
            << written;
        const fs::path file = folder / ("state-" + std::to_string(written) + ".json");
        eegtest::writeFile(file, json);
        states.push_back(file.string());
    }
    // The full path keeps another python3 on the PATH from being run in its place.
    std::string command = "/usr/bin/python3 \"" CHECK_WATCH_SCIPY "\"";
    for (const std::string& state : states) command += " \"" + state + "\"";
    const fs::path report = folder / "scipy.txt";
    // Errors go to the report too, so a Python traceback shows up in the failure message.
    command += " >\"" + report.string() + "\" 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0) << eegtest::readFile(report);
    // Exit code 0 alone would also pass a script that compared nothing. The comma before the 0
    // keeps "10 differ" from matching.
    EXPECT_NE(eegtest::readFile(report).find(" figures checked, 0 differ"), std::string::npos)
        << eegtest::readFile(report);
}

}  // namespace
