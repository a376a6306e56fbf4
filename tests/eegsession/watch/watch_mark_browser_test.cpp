// Marking in a real browser: headless Chromium, driven over its DevTools
// pipe by mark_page.js, marks with keys and a click while a recording
// grows; the page shows what the server wrote, the same after a reload, a
// refused mark in red with its reason; and a page of another origin that
// tries every way of posting to the server leaves marks.tsv as it was.
// Native only: the browser is Debian's.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <thread>

#include "../view/headless_chromium.h"
#include "process_runner.h"
#include "program_guard.h"
#include "session/marks_table.h"
#include "watch_client.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Eight bytes a line, so the growing window file holds whole lines after every append; a count of
// 0 gives an empty text.
std::string lines(int count) {
    std::string text;
    for (int k = 0; k < count; ++k) text += "21.97\t0\n";
    return text;
}

// Cuts the report from the quoted name up to the next `","`, so the piece holds the name as well
// as the value. For the last field that find gives npos, and the huge length makes substr take the
// rest. A name that is not there gives an empty string, in which the searches below find nothing
// and fail.
std::string field(const std::string& said, const std::string& name) {
    const std::size_t at = said.find("\"" + name + "\":");
    if (at == std::string::npos) return std::string();
    return said.substr(at, said.find("\",\"", at) - at);
}

TEST(WatchMarkBrowser, MarksWithKeysAndClicksAndRefusesOtherOrigins) {
    const fs::path chromium = eegtest::findChromium();
    if (chromium.empty()) GTEST_SKIP() << "no chromium on PATH";
    const fs::path folder = eegtest::freshFolder();
    const fs::path session = folder / "session";
    const fs::path marks = session / "marks.tsv";
    fs::create_directories(session / "window_files");
    eegtest::appendFile(session / "window_files" / "w1", lines(1000));
    watchtest::Watching watching = watchtest::startWatch(
        folder / "watch" / "console", {session.string(), "--port", "0", "--conditions", "eyes closed,eyes open"});
    const eegtest::ProgramGuard guard(watching.program);
    ASSERT_GT(watching.port, 0);
    std::atomic<bool> writing{true};
    // About 510 lines a second. The recording has to grow while the browser marks, or the marks
    // would share a sample and the strict rise checked below would fail.
    std::thread writer([&] {
        while (writing) {
            std::this_thread::sleep_for(100ms);
            eegtest::appendFile(session / "window_files" / "w1", lines(51));
        }
    });
    const fs::path look = folder / "browser";
    fs::create_directories(look);
    const fs::path report = look / "report.json";
    const std::string command = "node \"" MARK_PAGE_SCRIPT "\" \"" + chromium.string() + "\" \"http://127.0.0.1:" +
                                std::to_string(watching.port) + "/\" \"" + look.string() + "\" >\"" +
                                report.string() + "\" 2>\"" + (look / "node.log").string() + "\"";
    std::atomic<int> status{-1};
    // std::system blocks until node ends, so it gets a thread of its own, while this one trades
    // files in `look` with the script: break-file, file-broken, attack, file-mended.
    std::thread browser([&] { status = std::system(command.c_str()); });
    // A folder in the file's place: the next mark cannot be written.
    const bool broke = eegtest::waitFor([&] { return fs::exists(look / "break-file"); }, 60s);
    if (broke) {
        fs::rename(marks, session / "marks.kept");
        fs::create_directory(marks);
    }
    // Written even after a wait that timed out, since the script's thread is joined further down
    // in either case.
    eegtest::writeFile(look / "file-broken", "");
    const bool attacking = eegtest::waitFor([&] { return fs::exists(look / "attack"); }, 60s);
    // The empty folder goes and the kept file returns before `before` is read, and file-mended is
    // written only then, so `before` holds the marks as they stood ahead of the other origin's
    // posts.
    fs::remove(marks);
    if (fs::exists(session / "marks.kept")) fs::rename(session / "marks.kept", marks);
    const std::string before = fs::exists(marks) ? eegtest::readFile(marks) : std::string();
    eegtest::writeFile(look / "file-mended", "");
    browser.join();
    writing = false;
    writer.join();
    // Checked only after both joins: an ASSERT returns from the test, and destroying a thread that
    // is still joinable ends the whole program.
    ASSERT_TRUE(broke && attacking);
    ASSERT_EQ(status.load(), 0) << eegtest::readFile(look / "node.log");
    const std::string said = eegtest::readFile(report);

    // Two starts, an end and an undo make four lines; the mark refused while the folder stood
    // there adds none.
    const std::vector<MarkLine> written = parseMarks(before, "marks.tsv").lines;
    ASSERT_EQ(written.size(), 4u) << before;
    EXPECT_EQ(written[0].condition, "eyes closed");
    EXPECT_EQ(written[1].condition, "eyes open");
    EXPECT_EQ(written[2].action, MarkAction::END);
    EXPECT_EQ(written[3].action, MarkAction::UNDO);
    for (std::size_t k = 1; k < written.size(); ++k) EXPECT_GT(written[k].sample, written[k - 1].sample);
    EXPECT_EQ(eegtest::readFile(marks), before) << "the other origin marked";

    EXPECT_NE(field(said, "marked").find("2 eyes open: since"), std::string::npos) << said;
    EXPECT_NE(field(said, "marked").find("eyes closed"), std::string::npos) << said;
    EXPECT_NE(field(said, "reloaded").find("2 eyes open: since"), std::string::npos) << said;
    EXPECT_NE(field(said, "refused").find("Not marked: not marked: "), std::string::npos) << said;
    EXPECT_NE(field(said, "refused").find("Is a directory"), std::string::npos) << said;
    // The refusal stands beside the running condition and does not replace it.
    EXPECT_NE(field(said, "refused").find("2 eyes open: since"), std::string::npos) << said;
    EXPECT_NE(said.find("\"violations\":[]"), std::string::npos) << said;
    EXPECT_EQ(said.find("exception:"), std::string::npos) << said;
}

}  // namespace
