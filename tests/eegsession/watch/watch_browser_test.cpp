// The live page in a real browser: headless Chromium, driven over its
// DevTools pipe by live_page.js, looks at the page while a scripted
// recording grows. The trace moves between two pictures 3 s apart, the text
// names the current window, no Content-Security-Policy rule was broken, and
// when the server is stopped and started again the page follows it again.
// Native only: the browser is Debian's.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <thread>
#include <vector>

#include "../view/headless_chromium.h"
#include "../view/png_picture.h"
#include "process_runner.h"
#include "program_guard.h"
#include "session_fixture.h"
#include "watch_client.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::string linesFrom(long long first, int count) {
    std::string text;
    for (long long n = first; n < first + count; ++n) {
        text += eegtest::recorderText(static_cast<int>((n * 53) % 401) - 200) + "\t0\n";
    }
    return text;
}

TEST(WatchBrowser, TheTraceMovesAndThePageNamesTheWindow) {
    const fs::path chromium = eegtest::findChromium();
    if (chromium.empty()) GTEST_SKIP() << "no chromium on PATH";
    const fs::path folder = eegtest::freshFolder();
    const fs::path session = folder / "session";
    fs::create_directories(session / "window_files");
    eegtest::appendFile(session / "window_files" / "w1", linesFrom(0, 5120));
    eegtest::appendFile(session / "window_files" / "w2", linesFrom(5120, 1000));
    eegtest::appendFile(session / "markers.txt", "1 0.4\n2 0.6\n");
    eegtest::appendFile(session / "intervals.txt", "0 20 0 0 0 0 rest\n");
    watchtest::Watching watching = watchtest::startWatch(folder / "watch" / "console", {session.string(), "--port", "0"});
    const eegtest::ProgramGuard guard(watching.program);
    ASSERT_GT(watching.port, 0);
    std::atomic<bool> writing{true};
    std::thread writer([&] {
        long long next = 6120;
        while (writing) {
            std::this_thread::sleep_for(100ms);
            eegtest::appendFile(session / "window_files" / "w2", linesFrom(next, 51));
            next += 51;
        }
    });
    const fs::path look = folder / "browser";
    fs::create_directories(look);
    const fs::path report = look / "report.json";
    const std::string command = "node \"" LIVE_PAGE_SCRIPT "\" \"" + chromium.string() + "\" \"http://127.0.0.1:" +
                                std::to_string(watching.port) + "/\" \"" + look.string() + "\" >\"" +
                                report.string() + "\" 2>\"" + (look / "node.log").string() + "\"";
    std::atomic<int> status{-1};
    std::thread browser([&] { status = std::system(command.c_str()); });
    // The script asks for the server to go away and come back.
    const bool asked = eegtest::waitFor([&] { return fs::exists(look / "stop-server"); }, 60s);
    eegtest::interruptProgram(watching.program);
    EXPECT_EQ(eegtest::waitForProgram(watching.program, 5s).status, 0);
    std::this_thread::sleep_for(1500ms);
    eegtest::appendFile(session / "markers.txt", "3 0.875\n");
    watchtest::Watching again = watchtest::startWatch(
        folder / "again" / "console", {session.string(), "--port", std::to_string(watching.port)});
    const eegtest::ProgramGuard againGuard(again.program);
    EXPECT_EQ(again.port, watching.port) << again.firstLine;
    eegtest::writeFile(look / "server-back", "");
    browser.join();
    writing = false;
    writer.join();
    ASSERT_TRUE(asked);
    ASSERT_EQ(status.load(), 0) << eegtest::readFile(look / "node.log");
    const std::string said = eegtest::readFile(report);
    EXPECT_NE(said.find("\"violations\":[]"), std::string::npos) << said;
    EXPECT_NE(said.find("Recording"), std::string::npos) << said;
    EXPECT_NE(said.find("w2"), std::string::npos) << said;
    const std::size_t after = said.find("\"textAfter\"");
    ASSERT_NE(after, std::string::npos);
    EXPECT_NE(said.find("last: 3, 0.875", after), std::string::npos) << said.substr(after);
    EXPECT_EQ(said.find("exception:"), std::string::npos) << said;
    EXPECT_EQ(said.find("status of 4"), std::string::npos) << said;
    const std::string first = eegtest::readFile(look / "trace-1.png");
    const std::string second = eegtest::readFile(look / "trace-2.png");
    const PictureSummary one = summarisePng(first);
    ASSERT_TRUE(one.decoded) << one.problem;
    EXPECT_GT(one.pixelsOffBackground, 1000u);
    EXPECT_NE(first, second) << "the trace did not move in 3 s";
}

// Another site's page keeps re-opening no-cors requests to /events while a
// link from another origin opens the page: the page is served and follows
// the recording, and every event stream's place is still free. (Chromium
// itself drops those opaque streams soon, so the refusal of another site's
// requests is caught by the Fetch Metadata cases of watch_limits_test.cpp;
// here the link's navigation is what only a browser shows.)
TEST(WatchBrowser, AnotherSitesPageCannotTakeTheStreamsButItsLinkOpensThePage) {
    const fs::path chromium = eegtest::findChromium();
    if (chromium.empty()) GTEST_SKIP() << "no chromium on PATH";
    const fs::path folder = eegtest::freshFolder();
    const fs::path session = folder / "session";
    fs::create_directories(session / "window_files");
    eegtest::appendFile(session / "window_files" / "w1", linesFrom(0, 3000));
    watchtest::Watching watching = watchtest::startWatch(folder / "watch" / "console", {session.string(), "--port", "0"});
    const eegtest::ProgramGuard guard(watching.program);
    ASSERT_GT(watching.port, 0);
    const fs::path look = folder / "browser";
    fs::create_directories(look);
    const fs::path report = look / "report.json";
    const std::string url = "http://127.0.0.1:" + std::to_string(watching.port) + "/";
    const std::string command = "node \"" CROSS_SITE_SCRIPT "\" \"" + chromium.string() + "\" \"" + url + "\" \"" +
                                look.string() + "\" >\"" + report.string() + "\" 2>\"" + (look / "node.log").string() + "\"";
    std::atomic<int> status{-1};
    std::thread browser([&] { status = std::system(command.c_str()); });
    // While the other page is at it, sixteen streams of our own still open.
    std::this_thread::sleep_for(std::chrono::seconds(4));
    std::vector<std::unique_ptr<watchtest::EventStream>> streams;
    for (int k = 0; k < 15; ++k) streams.push_back(std::make_unique<watchtest::EventStream>(watching.port));
    for (auto& stream : streams) EXPECT_TRUE(eegtest::waitFor([&] { return stream->events() >= 1; }, 5s));
    streams.clear();
    browser.join();
    ASSERT_EQ(status.load(), 0) << eegtest::readFile(look / "node.log");
    const std::string said = eegtest::readFile(report);
    EXPECT_NE(said.find("w1\\nFill of 5120\\n3000"), std::string::npos) << said;
    EXPECT_NE(said.find("\"address\":\"" + url + "\""), std::string::npos) << said;
    EXPECT_EQ(said.find("not answering"), std::string::npos) << said;
    const std::size_t sent = said.find("\"attackerRequests\":");
    ASSERT_NE(sent, std::string::npos) << said;
    EXPECT_GT(std::atoi(said.c_str() + sent + 19), 20) << said;
}

}  // namespace
