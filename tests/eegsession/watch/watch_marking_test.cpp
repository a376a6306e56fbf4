// A marking watch run as a program and talked to over HTTP: the page
// carries the secret, a mark with every check passed is on the disk when it
// is answered, every other is refused and leaves the file as it was, and a
// kill right after an answer never loses a mark or leaves half a line.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "program_guard.h"
#include "process_runner.h"
#include "watch_client.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using watchtest::Reply;
using watchtest::request;
using Headers = std::vector<std::pair<std::string, std::string>>;

class MarkingWatch : public ::testing::Test {
  protected:
    fs::path folder = eegtest::freshFolder();
    fs::path session = folder / "session";
    fs::path marks = session / "marks.tsv";

    void SetUp() override {
        fs::create_directories(session / "window_files");
        std::string lines;
        for (int k = 0; k < 700; ++k) lines += "21.97\t0\n";
        eegtest::writeFile(session / "window_files" / "w1", lines);
    }

    // Each start in a console folder of its own, so that its first line is its own.
    watchtest::Watching start(int round = 0) {
        return watchtest::startWatch(folder / ("watch" + std::to_string(round)) / "console",
                                     {session.string(), "--port", "0", "--conditions", "eyes closed,eyes open"});
    }

    static std::string secretOf(int port) {
        const std::string page = request(port, "GET", "/").body;
        const std::string meta = "<meta name=\"watch-mark\" content=\"";
        const std::size_t at = page.find(meta);
        if (at == std::string::npos) return std::string();
        return page.substr(at + meta.size(), page.find('"', at + meta.size()) - at - meta.size());
    }

    static Headers good(int port, const std::string& secret) {
        return {{"Origin", "http://127.0.0.1:" + std::to_string(port)}, {"X-Watch-Mark", secret}};
    }

    std::string file() const { return fs::exists(marks) ? eegtest::readFile(marks) : std::string("(none)"); }
};

TEST_F(MarkingWatch, MarksOnlyWithEveryCheckPassed) {
    watchtest::Watching watching = start();
    const eegtest::ProgramGuard guard(watching.program);
    ASSERT_GT(watching.port, 0) << watching.firstLine;
    const int port = watching.port;
    EXPECT_TRUE(eegtest::waitFor(
        [&] {
            return eegtest::readFile(watching.program.output).find("Marking 2 conditions into " + marks.string() +
                                                                   eegtest::kLineEnd) !=
                   std::string::npos;
        },
        2s));
    const std::string secret = secretOf(port);
    ASSERT_EQ(secret.size(), 64u);
    const std::string host = "127.0.0.1:" + std::to_string(port);
    const struct {
        const char* what;
        std::string method;
        std::string path;
        Headers headers;
        int status;
    } refused[] = {
        {"no Origin", "POST", "/marks/start/1", {{"X-Watch-Mark", secret}}, 403},
        {"a wrong Origin", "POST", "/marks/start/1", {{"Origin", "http://evil.example"}, {"X-Watch-Mark", secret}}, 403},
        {"no secret", "POST", "/marks/start/1", {{"Origin", "http://" + host}}, 403},
        {"a wrong secret", "POST", "/marks/start/1", {{"Origin", "http://" + host}, {"X-Watch-Mark", std::string(64, '0')}}, 403},
        {"a foreign Host", "POST", "/marks/start/1",
         {{"Host", "evil.example:" + std::to_string(port)}, {"Origin", "http://evil.example:" + std::to_string(port)},
          {"X-Watch-Mark", secret}},
         403},
        {"cross-site by Fetch Metadata", "POST", "/marks/start/1",
         {{"Origin", "http://" + host}, {"X-Watch-Mark", secret}, {"Sec-Fetch-Site", "cross-site"}}, 403},
        {"a query", "POST", "/marks/start/1?x=1", good(port, secret), 400},
        {"a condition beyond the list", "POST", "/marks/start/3", good(port, secret), 404},
        {"OPTIONS", "OPTIONS", "/marks/start/1", good(port, secret), 405},
    };
    for (const auto& c : refused) {
        const Reply reply = request(port, c.method, c.path, c.headers);
        EXPECT_EQ(reply.status, c.status) << c.what << ": " << reply.body;
        EXPECT_EQ(reply.headers.count("access-control-allow-origin"), 0u) << c.what;
        EXPECT_EQ(file(), "(none)") << c.what;
    }
    Reply reply = request(port, "POST", "/marks/start/2", good(port, secret));
    ASSERT_EQ(reply.status, 200) << reply.body;
    EXPECT_NE(reply.body.find("\"running\":{\"condition\":\"eyes open\",\"key\":2,\"start\":700,"), std::string::npos)
        << reply.body;
    const std::string once = file();
    EXPECT_NE(once.find("\n700\t1.3671875\t"), std::string::npos) << once;
    EXPECT_NE(once.find("\tstart\teyes open\tw1 "), std::string::npos) << once;
    EXPECT_EQ(request(port, "GET", "/marks.json").body, reply.body);
}

// Each round starts the watch, makes a few marks and kills it with SIGKILL
// (TerminateProcess on Windows) right after the last answer; the file then
// holds exactly the acknowledged lines, each whole.
TEST_F(MarkingWatch, AKillRightAfterAnAnswerKeepsEveryMark) {
    std::mt19937 random(28);
    std::size_t acknowledged = 0;
    for (int round = 0; round < 12; ++round) {
        watchtest::Watching watching = start(round);
        eegtest::ProgramGuard guard(watching.program);
        ASSERT_GT(watching.port, 0) << watching.firstLine;
        const std::string secret = secretOf(watching.port);
        const int count = 1 + static_cast<int>(random() % 4);
        for (int k = 0; k < count; ++k) {
            const std::string path = (acknowledged + static_cast<std::size_t>(k)) % 2 == 0 ? "/marks/start/1" : "/marks/start/2";
            const Reply reply = request(watching.port, "POST", path, good(watching.port, secret));
            ASSERT_EQ(reply.status, 200) << "round " << round << ", mark " << k << ": " << reply.body;
        }
        acknowledged += static_cast<std::size_t>(count);
        eegtest::endProgramAndItsChildren(watching.program);
        const std::string text = file();
        ASSERT_FALSE(text.empty());
        EXPECT_EQ(text.back(), '\n') << "round " << round;
        EXPECT_EQ(eegtest::splitLines(text).size(), acknowledged + 1) << "round " << round << ":\n" << text;
    }
}

// The whole lines of marks.tsv, and whether each has the header's six fields.
std::vector<std::string> wholeLines(const std::string& text, bool* wellFormed) {
    std::vector<std::string> lines = eegtest::splitLines(text.substr(0, text.rfind('\n') + 1));
    *wellFormed = true;
    for (const std::string& line : lines) *wellFormed = *wellFormed && std::count(line.begin(), line.end(), '\t') == 5;
    return lines;
}

// The key of the running condition in a /marks.json text, 0 without one,
// and the count of marks it says are on the disk.
int runningKey(const std::string& json) {
    const std::size_t running = json.find("\"running\":{");
    if (running == std::string::npos) return 0;
    const std::size_t key = json.find("\"key\":", running);
    return key == std::string::npos ? 0 : std::atoi(json.c_str() + key + 6);
}

std::size_t marksOnDisk(const std::string& json) {
    const std::size_t at = json.find("\"marks\":");
    return at == std::string::npos ? 0 : static_cast<std::size_t>(std::atoll(json.c_str() + at + 8));
}

// Each round starts the watch, marks from a second thread as fast as it is
// answered, and kills the watch with SIGKILL (TerminateProcess on Windows) at
// a random moment, most often with a mark in flight. Every mark an answer
// said was on the disk is then in the file as a whole line; at most the one
// in flight is there unacknowledged, and a line it left half written is gone
// before the next round's first append.
TEST_F(MarkingWatch, AKillAtAnyMomentKeepsEveryAcknowledgedMark) {
    std::mt19937 random(28);
    std::size_t linesBefore = 1;  // the header, once the first mark is made
    for (int round = 0; round < 50; ++round) {
        watchtest::Watching watching = start(round);
        eegtest::ProgramGuard guard(watching.program);
        ASSERT_GT(watching.port, 0) << watching.firstLine;
        const std::string secret = secretOf(watching.port);
        std::atomic<std::size_t> acknowledged{marksOnDisk(request(watching.port, "GET", "/marks.json").body)};
        std::atomic<int> answers{0};
        std::atomic<bool> stop{false};
        std::thread marker([&] {
            int running = runningKey(request(watching.port, "GET", "/marks.json").body);
            while (!stop) {
                // Always the other condition, so that every mark is a line.
                const Reply reply = request(watching.port, "POST", running == 1 ? "/marks/start/2" : "/marks/start/1",
                                            good(watching.port, secret));
                if (reply.status == -1) return;
                if (reply.status != 200) continue;
                running = runningKey(reply.body);
                acknowledged = std::max<std::size_t>(acknowledged, marksOnDisk(reply.body));
                ++answers;
            }
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(5 + random() % 60));
        eegtest::endProgramAndItsChildren(watching.program);
        stop = true;
        marker.join();
        bool wellFormed = false;
        const std::size_t lines = wholeLines(file(), &wellFormed).size();
        EXPECT_TRUE(wellFormed) << "round " << round << ":\n" << file();
        const std::size_t needed = acknowledged == 0 ? 0 : acknowledged + 1;  // and the header, once there is one
        EXPECT_GE(lines, needed) << "round " << round << ": an acknowledged mark is missing";
        EXPECT_LE(lines, linesBefore + static_cast<std::size_t>(answers) + 1) << "round " << round;
        linesBefore = std::max<std::size_t>(lines, 1);
    }
}

TEST_F(MarkingWatch, WithoutConditionsNothingMarks) {
    watchtest::Watching watching =
        watchtest::startWatch(folder / "plain" / "console", {session.string(), "--port", "0"});
    const eegtest::ProgramGuard guard(watching.program);
    ASSERT_GT(watching.port, 0) << watching.firstLine;
    EXPECT_NE(request(watching.port, "GET", "/").body.find("<meta name=\"watch-mark\" content=\"\">"),
              std::string::npos);
    const Reply reply = request(watching.port, "POST", "/marks/start/1",
                                {{"Origin", "http://127.0.0.1:" + std::to_string(watching.port)}});
    EXPECT_EQ(reply.status, 405);
    EXPECT_EQ(request(watching.port, "GET", "/marks.json").status, 404);
    EXPECT_EQ(file(), "(none)");
}

TEST_F(MarkingWatch, ConditionsThatBreakARuleEndWithTwo) {
    const struct {
        std::string list;
        std::string message;
    } cases[] = {
        {"a,,b", "eegsession: --conditions: '' is empty: give every condition a name\nTry 'eegsession watch --help'.\n"},
        {"rest,rest", "eegsession: --conditions: 'rest' is given twice; every condition needs a name of its own\n"
                      "Try 'eegsession watch --help'.\n"},
    };
    for (const auto& c : cases) {
        const eegtest::RunResult run = eegtest::runProgram(EEGSESSION_PROGRAM, folder, "",
                                                           {"watch", session.string(), "--conditions", c.list});
        EXPECT_EQ(run.status, 2) << c.list;
        EXPECT_EQ(eegtest::standardErrorOf(folder), eegtest::textMode(c.message));
        EXPECT_EQ(run.output, "");
    }
    EXPECT_EQ(file(), "(none)");
}

}  // namespace
