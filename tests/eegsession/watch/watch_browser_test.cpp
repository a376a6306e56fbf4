// The live page in a real browser: headless Chromium, driven over its
// DevTools pipe by live_page.js, looks at the page while a scripted
// recording grows. The trace moves between two pictures 3 s apart, the text
// names the current window, no Content-Security-Policy rule was broken, and
// when the server is stopped and started again the page follows it again.
// Each scripted recording's state shows as its banner, and the whole page
// fits a screen of 1366 x 768 without scrolling. Native only: the browser is
// Debian's.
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
#include "scripted_recording.h"
#include "session_fixture.h"
#include "watch_client.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The text depends only on the absolute sample number, so pieces written one after another join
// without a seam: linesFrom(0, 5120) is followed by linesFrom(5120, 1000). `first` must not be
// negative, or the remainder could fall below the range.
std::string linesFrom(long long first, int count) {
    std::string text;
    for (long long n = first; n < first + count; ++n) {
        // Counts run from -200 to 200: sample 0 gives -200, sample 1 gives -147 and sample 8 gives
        // 424 % 401 - 200 = -177. As 53 and 401 share no factor, the pattern repeats only after
        // 401 samples.
        text += eegtest::recorderText(static_cast<int>((n * 53) % 401) - 200) + "\t0\n";
    }
    return text;
}

// Three things run side by side: a thread that lets w2 grow, a thread that waits for the browser
// script, and the test itself, which stops and restarts the server. Files in the `browser` folder
// carry the signals between script and test.
TEST(WatchBrowser, TheTraceMovesAndThePageNamesTheWindow) {
    const fs::path chromium = eegtest::findChromium();
    if (chromium.empty()) GTEST_SKIP() << "no chromium on PATH";
    const fs::path folder = eegtest::freshFolder();
    const fs::path session = folder / "session";
    fs::create_directories(session / "window_files");
    // A full window is 5,120 lines, so w1 is complete and w2, with 1,000 lines, is the one being
    // recorded.
    eegtest::appendFile(session / "window_files" / "w1", linesFrom(0, 5120));
    eegtest::appendFile(session / "window_files" / "w2", linesFrom(5120, 1000));
    eegtest::appendFile(session / "markers.txt", "1 0.4\n2 0.6\n");
    eegtest::appendFile(session / "intervals.txt", "0 20 0 0 0 0 rest\n");
    watchtest::Watching watching = watchtest::startWatch(folder / "watch" / "console", {session.string(), "--port", "0"});
    const eegtest::ProgramGuard guard(watching.program);
    // This has to come before the threads: an ASSERT returns from the test, and destroying a
    // thread that was not joined ends the whole program.
    ASSERT_GT(watching.port, 0);
    std::atomic<bool> writing{true};
    std::thread writer([&] {
        // 5,120 lines of w1 and 1,000 of w2 are there already, so the next sample is number 6,120.
        long long next = 6120;
        while (writing) {
            std::this_thread::sleep_for(100ms);
            // 51 lines every 100 ms come close to the real 512 samples a second. They all go into
            // w2, which thus stays the current window throughout.
            eegtest::appendFile(session / "window_files" / "w2", linesFrom(next, 51));
            next += 51;
        }
    });
    const fs::path look = folder / "browser";
    fs::create_directories(look);
    const fs::path report = look / "report.json";
    // The script's output becomes the report that is searched below, and its error output goes to
    // node.log, which is shown if it fails. The paths are quoted because they may hold spaces.
    const std::string command = "node \"" LIVE_PAGE_SCRIPT "\" \"" + chromium.string() + "\" \"http://127.0.0.1:" +
                                std::to_string(watching.port) + "/\" \"" + look.string() + "\" >\"" +
                                report.string() + "\" 2>\"" + (look / "node.log").string() + "\"";
    std::atomic<int> status{-1};
    // std::system blocks until the script ends, and the script needs the server restarted in the
    // meantime, so it gets a thread of its own.
    std::thread browser([&] { status = std::system(command.c_str()); });
    // The script asks for the server to go away and come back.
    const bool asked = eegtest::waitFor([&] { return fs::exists(look / "stop-server"); }, 60s);
    eegtest::interruptProgram(watching.program);
    EXPECT_EQ(eegtest::waitForProgram(watching.program, 5s).status, 0);
    std::this_thread::sleep_for(1500ms);
    // This marker is written while no server runs. Seeing it on the page later proves that the
    // page shows what the second server sent and not what it had before.
    eegtest::appendFile(session / "markers.txt", "3 0.875\n");
    // The open page knows only its old address, so the second server must take the very port the
    // first one was given.
    watchtest::Watching again = watchtest::startWatch(
        folder / "again" / "console", {session.string(), "--port", std::to_string(watching.port)});
    const eegtest::ProgramGuard againGuard(again.program);
    EXPECT_EQ(again.port, watching.port) << again.firstLine;
    // Written only after startWatch has returned, so the script is not told of a server that is
    // still starting.
    eegtest::writeFile(look / "server-back", "");
    // The browser is joined first, so that the recording keeps growing for as long as the page is
    // looked at; only then is the writer told to end.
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
    // The search starts at textAfter, so the same words earlier in the report cannot satisfy it.
    EXPECT_NE(said.find("last: 3, 0.875", after), std::string::npos) << said.substr(after);
    EXPECT_EQ(said.find("exception:"), std::string::npos) << said;
    // Chromium words a refused load as "a status of 404" or the like, so this beginning covers the
    // whole 4xx range.
    EXPECT_EQ(said.find("status of 4"), std::string::npos) << said;
    const std::string first = eegtest::readFile(look / "trace-1.png");
    const std::string second = eegtest::readFile(look / "trace-2.png");
    const PictureSummary one = summarisePng(first);
    ASSERT_TRUE(one.decoded) << one.problem;
    // An empty picture would say nothing about a trace, so the first one must have something drawn
    // on it before the two files are compared byte by byte.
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
    // Nothing is appended later, so the page's figure stays put: 3,000 / 5,120 is 58.6 %, shown as
    // 59 %.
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
    // All are held in the vector at the same time, so each needs a place of its own; opened one
    // after another they could share a single one.
    for (int k = 0; k < 15; ++k) streams.push_back(std::make_unique<watchtest::EventStream>(watching.port));
    // A first event shows that the stream was accepted and served, not merely connected.
    for (auto& stream : streams) EXPECT_TRUE(eegtest::waitFor([&] { return stream->events() >= 1; }, 5s));
    streams.clear();
    browser.join();
    ASSERT_EQ(status.load(), 0) << eegtest::readFile(look / "node.log");
    const std::string said = eegtest::readFile(report);
    EXPECT_NE(said.find("Window\\nw1, 59 %"), std::string::npos) << said;  // 3000 of 5120 lines
    EXPECT_NE(said.find("\"address\":\"" + url + "\""), std::string::npos) << said;
    EXPECT_EQ(said.find("not answering"), std::string::npos) << said;
    const std::size_t sent = said.find("\"attackerRequests\":");
    ASSERT_NE(sent, std::string::npos) << said;
    // The name with its quotes and colon is 19 characters long, so the number starts right behind
    // it. More than 20 requests show that the other page really kept trying; otherwise the free
    // places would prove nothing.
    EXPECT_GT(std::atoi(said.c_str() + sent + 19), 20) << said;
}

// What becomes of the recording once the server is up. WRITES and PAUSES start its thread, CLOSES
// leaves it as its constructor did, with the window closed, and NOTHING makes no recording at all.
enum class Then { WRITES, PAUSES, CLOSES, NOTHING };

struct BannerCase {
    const char* what;
    watchtest::SignalKind kind;
    Then then;
    const char* kindClass;
    // Only the beginning is compared, as words such as "No signal for 3 s" go on with a number
    // that depends on the moment.
    const char* wordsStart;
    const char* picture;  // kept where EEG_WATCH_PICTURES says
};

const BannerCase BANNER_CASES[] = {
    {"waiting", watchtest::SignalKind::GOOD, Then::NOTHING, "waiting", "Waiting for the recorder", nullptr},
    {"good signal", watchtest::SignalKind::GOOD, Then::WRITES, "recording", "Recording", "good.png"},
    {"flat", watchtest::SignalKind::FLAT, Then::WRITES, "flat", "Flat signal", "flat.png"},
    {"saturated", watchtest::SignalKind::SATURATED, Then::WRITES, "saturated", "Saturated", nullptr},
    {"mains", watchtest::SignalKind::MAINS, Then::WRITES, "mains", "Strong mains", "mains.png"},
    {"blinks", watchtest::SignalKind::BLINKS, Then::WRITES, "artefacts", "Large artefacts", nullptr},
    {"no samples, the writer there", watchtest::SignalKind::GOOD, Then::PAUSES, "no_signal", "No signal for ",
     nullptr},
    {"recorder stopped", watchtest::SignalKind::GOOD, Then::CLOSES, "stopped", "Recorder stopped", "stopped.png"},
};

// Takes the first match in a report without spaces after its colons. For "kind" the text starts 4
// + 4 characters on, past three quotes and the colon. It ends at the next quote, so a value
// holding an escaped quote would be cut short.
std::string jsonText(const std::string& json, const std::string& name) {
    const std::size_t at = json.find("\"" + name + "\":\"");
    if (at == std::string::npos) return "<missing>";
    const std::size_t from = at + name.size() + 4;
    return json.substr(from, json.find('"', from) - from);
}

double jsonNumber(const std::string& json, const std::string& name) {
    const std::size_t at = json.find("\"" + name + "\":");
    // The number starts after the name, two quotes and a colon, hence + 3; a name that is not
    // there gives -1.
    return at == std::string::npos ? -1.0 : std::atof(json.c_str() + at + name.size() + 3);
}

TEST(WatchBrowser, EachStateShowsAsItsBannerAndThePageFitsTheScreen) {
    const fs::path chromium = eegtest::findChromium();
    if (chromium.empty()) GTEST_SKIP() << "no chromium on PATH";
    for (const BannerCase& c : BANNER_CASES) {
        SCOPED_TRACE(c.what);
        const fs::path folder = eegtest::freshFolder();
        const fs::path session = folder / "session";
        fs::create_directories(session);
        eegtest::appendFile(session / "markers.txt", "1 0.4\n2 0.6\n3 0.2\n");
        eegtest::appendFile(session / "intervals.txt", "0 20 0 0 0 0 rest, eyes open\n");
        // Declared before the server's objects and so destroyed after them, which also joins its
        // writing thread when an ASSERT leaves the test early.
        std::unique_ptr<watchtest::ScriptedRecording> recording;
        if (c.then != Then::NOTHING) {
            // 12 s are 6,144 samples: a full w1 and 1,024 in w2, exactly the 2 s that the signal
            // rules look at. The state can thus be judged from the first look.
            recording = std::make_unique<watchtest::ScriptedRecording>(session, c.kind, 12.0);
        }
        watchtest::Watching watching = watchtest::startWatch(folder / "watch", {session.string(), "--port", "0"});
        const eegtest::ProgramGuard guard(watching.program);
        ASSERT_GT(watching.port, 0);
        if (c.then == Then::WRITES || c.then == Then::PAUSES) recording->start();
        // The thread sleeps 125 ms before its first block, so the pause normally comes before any
        // new sample. The window stays open for writing, and that alone separates "No signal" from
        // "Recorder stopped".
        if (c.then == Then::PAUSES) recording->pause();
        const bool silent = c.then == Then::PAUSES || c.then == Then::CLOSES;
        const fs::path picture = folder / (c.picture ? c.picture : "page.png");
        const fs::path report = folder / "report.json";
        const std::string command = "node \"" PAGE_STATE_SCRIPT "\" \"" + chromium.string() + "\" \"http://127.0.0.1:" +
                                    std::to_string(watching.port) + "/\" \"" + picture.string() + "\" " +
                                    (silent ? "4500" : "2500") + " >\"" + report.string() + "\" 2>\"" +
                                    (folder / "node.log").string() + "\"";
        // A script that fails ends the whole test here, later cases included; the EXPECTs below
        // let the remaining cases run.
        ASSERT_EQ(std::system(command.c_str()), 0) << eegtest::readFile(folder / "node.log");
        const std::string seen = eegtest::readFile(report);
        EXPECT_EQ(jsonText(seen, "kind"), c.kindClass) << seen;
        // rfind with position 0 looks only at the start, so 0 means that the words begin as
        // expected.
        EXPECT_EQ(jsonText(seen, "words").rfind(c.wordsStart, 0), 0u) << seen;
        EXPECT_NE(jsonText(seen, "reason"), "") << seen;
        EXPECT_NE(seen.find("\"exceptions\":[]"), std::string::npos) << seen;
        EXPECT_LE(jsonNumber(seen, "scrollHeight"), jsonNumber(seen, "innerHeight")) << seen;
        EXPECT_LE(jsonNumber(seen, "scrollWidth"), jsonNumber(seen, "innerWidth")) << seen;
        EXPECT_LE(jsonNumber(seen, "indexBottom"), jsonNumber(seen, "innerHeight")) << seen;
        // The page must not fit merely because this part was squeezed to almost nothing.
        EXPECT_GE(jsonNumber(seen, "indexHeight"), 120.0) << seen;
        if (c.then == Then::WRITES) {
            EXPECT_NE(seen.find("rest, eyes open"), std::string::npos) << seen;
        }
        // EEG_WATCH_PICTURES names a folder to keep the pictures in, to look at them.
        const char* keep = std::getenv("EEG_WATCH_PICTURES");
        if (c.picture != nullptr && keep != nullptr) {
            fs::create_directories(keep);
            // A second run finds the pictures of the first, and without overwrite_existing the
            // copy would throw.
            fs::copy_file(picture, fs::path(keep) / c.picture, fs::copy_options::overwrite_existing);
        }
    }
}

}  // namespace
