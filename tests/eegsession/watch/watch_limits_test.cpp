// The watch verb's server against clients that misbehave: heads too large,
// too many lines, trickled or never begun; a Host that is not one plain
// name; another site's page; more connections and streams than it takes;
// streams and answers that the client stops reading; and a stop while all
// of that goes on. Each client is a raw connection to 127.0.0.1.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "process_runner.h"
#include "program_guard.h"
#include "verb_cases.h"
#include "watch_client.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using watchtest::RawConnection;
using watchtest::request;
using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

class WatchLimits : public ::testing::Test {
  protected:
    fs::path folder = eegtest::freshFolder();
    fs::path session = folder / "session";

    void SetUp() override { fs::create_directories(session / "window_files"); }

    // A whole window makes every state about 40 KB, sent five times a second.
    void writeWholeWindow() { eegtest::appendFile(session / "window_files" / "w1", eegtest::windowLines(5120)); }

    watchtest::Watching start(const eegtest::Arguments& more = {}) {
        eegtest::Arguments arguments = {session.string(), "--port", "0"};
        arguments.insert(arguments.end(), more.begin(), more.end());
        return watchtest::startWatch(folder / "watch" / "console", arguments);
    }
};

std::string hostOf(int port) { return "127.0.0.1:" + std::to_string(port); }

// Sends `bytes`, in pieces of 500 with a pause between them when
// `trickled`, and reads one answer; then whether the server closed the
// connection after it.
watchtest::Reply sendRaw(int port, const std::string& bytes, bool trickled, bool* closed) {
    RawConnection connection(port);
    const std::size_t piece = trickled ? 500 : bytes.size();
    for (std::size_t at = 0; at < bytes.size(); at += piece) {
        if (!connection.send(bytes.substr(at, piece))) break;
        if (trickled) std::this_thread::sleep_for(5ms);
    }
    std::string answer;
    watchtest::Reply reply{-1, "", {}};
    const auto until = Clock::now() + 5s;
    while (reply.status < 0 && !connection.closedByServer() && Clock::now() < until) {
        answer += connection.receiveSome(500ms);
        reply = watchtest::parseReply(answer, false);
    }
    connection.receiveSome(1s);
    *closed = connection.closedByServer();
    return reply;
}

struct HeadCase {
    const char* what;
    std::string bytes;
    int status;
    bool closes;
};

TEST_F(WatchLimits, HeadsBeyondTheirBoundsAndHostsNotPlainAreRefused) {
    watchtest::Watching watching = start();
    const eegtest::ProgramGuard guard(watching.program);
    ASSERT_GT(watching.port, 0);
    const std::string host = "Host: " + hostOf(watching.port) + "\r\n";
    const std::string line = "GET /state.json HTTP/1.1\r\n";
    std::string fields64;
    for (int k = 1; k < 64; ++k) fields64 += "X-F" + std::to_string(k) + ": y\r\n";
    const std::string fill = "X-Fill: " + std::string(8192 - 300, 'a') + "\r\n";
    const HeadCase cases[] = {
        {"a head of 64 header lines", line + host + fields64 + "\r\n", 200, false},
        {"a head of 64 header lines, trickled", line + host + fields64 + "\r\n", 200, false},
        {"a head of 65 header lines", line + host + fields64 + "X-F64: y\r\n\r\n", 431, true},
        {"a head just under 8 KB", line + host + fill + "\r\n", 200, false},
        {"a head over 8 KB, trickled", line + host + fill + "X-More: " + std::string(400, 'b') + "\r\n\r\n", 431, true},
        {"a head over 8 KB", line + host + fill + "X-More: " + std::string(400, 'b') + "\r\n\r\n", 431, true},
        {"a header line that never ends", line + host + "X-Endless: " + std::string(20000, 'c'), 431, true},
        {"a request line over 8 KB", "GET /" + std::string(9000, 'd'), 414, true},
        {"two Host headers", line + host + host + "\r\n", 400, true},
        {"two Host headers that differ", line + host + "Host: zq9.example\r\n\r\n", 400, true},
        {"a Host with %", line + "Host: 127.0.0.1%3a" + std::to_string(watching.port) + "\r\n\r\n", 400, true},
        {"a Host with @", line + "Host: zq9@" + hostOf(watching.port) + "\r\n\r\n", 400, true},
        {"a Host with NUL", line + "Host: " + hostOf(watching.port) + std::string(1, '\0') + "x\r\n\r\n", 400, true},
        {"no Host", line + "\r\n", 400, true},
        {"no request at all", "HELLO\r\n\r\n", 400, true},
        {"a body over 4 KB", line + host + "Content-Length: 5000\r\n\r\n" + std::string(5000, 'e'), 413, true},
    };
    for (const HeadCase& c : cases) {
        bool closed = false;
        const bool trickled = std::string(c.what).find("trickled") != std::string::npos;
        const watchtest::Reply reply = sendRaw(watching.port, c.bytes, trickled, &closed);
        EXPECT_EQ(reply.status, c.status) << c.what;
        EXPECT_EQ(closed, c.closes) << c.what;
        const auto sniff = reply.headers.find("x-content-type-options");
        EXPECT_TRUE(sniff != reply.headers.end() && sniff->second == "nosniff") << c.what;
        EXPECT_EQ(reply.body.find("zq9"), std::string::npos) << c.what;
    }
    EXPECT_EQ(request(watching.port, "GET", "/state.json").status, 200);
}

struct FetchCase {
    const char* method;
    const char* path;
    const char* site;
    const char* mode;
    const char* dest;
    int status;
};

// Another site's page may link to the page, and do nothing else: neither
// take an event stream's place nor read the state.
TEST_F(WatchLimits, AnotherSitesRequestsAreRefusedButALinkToThePage) {
    watchtest::Watching watching = start();
    const eegtest::ProgramGuard guard(watching.program);
    ASSERT_GT(watching.port, 0);
    const FetchCase cases[] = {
        {"GET", "/", "cross-site", "navigate", "document", 200},
        {"GET", "/", "same-site", "navigate", "document", 200},
        {"GET", "/", "none", "navigate", "document", 200},
        {"GET", "/state.json", "same-origin", "cors", "empty", 200},
        {"GET", "/events", "cross-site", "no-cors", "empty", 403},
        {"GET", "/events", "same-site", "cors", "empty", 403},
        {"GET", "/state.json", "cross-site", "no-cors", "script", 403},
        {"GET", "/state.json", "cross-site", "navigate", "document", 403},
        {"GET", "/", "cross-site", "navigate", "iframe", 403},
        {"GET", "/", "cross-site", "no-cors", "document", 403},
        {"HEAD", "/", "cross-site", "navigate", "document", 403},
        {"GET", "/watch.js", "cross-site", "no-cors", "script", 403},
        {"GET", "/zq9", "Cross-Site", "no-cors", "empty", 403},
    };
    for (const FetchCase& c : cases) {
        const watchtest::Reply reply = request(
            watching.port, c.method, c.path,
            {{"Sec-Fetch-Site", c.site}, {"Sec-Fetch-Mode", c.mode}, {"Sec-Fetch-Dest", c.dest}});
        EXPECT_EQ(reply.status, c.status) << c.method << " " << c.path << " " << c.site << " " << c.mode << " " << c.dest;
    }
}

// One byte every 300 ms: closed about 2 s after the first, not after the
// 5 s an idle connection gets, and never answered.
TEST_F(WatchLimits, ATrickledHeadIsClosedTwoSecondsAfterItsFirstByte) {
    watchtest::Watching watching = start();
    const eegtest::ProgramGuard guard(watching.program);
    ASSERT_GT(watching.port, 0);
    RawConnection slow(watching.port);
    const std::string head = watchtest::requestText(watching.port, "GET", "/state.json");
    const auto first = Clock::now();
    std::string answer;
    for (std::size_t k = 0; k < head.size() && !slow.closedByServer(); ++k) {
        slow.send(head.substr(k, 1));
        answer += slow.receiveSome(300ms);
    }
    const double closedAfter = secondsSince(first);
    EXPECT_TRUE(slow.closedByServer());
    EXPECT_GT(closedAfter, 1.5);
    EXPECT_LT(closedAfter, 3.5);
    EXPECT_EQ(answer, "");
}

TEST_F(WatchLimits, AnIdleConnectionIsClosedAfterFiveSeconds) {
    watchtest::Watching watching = start();
    const eegtest::ProgramGuard guard(watching.program);
    ASSERT_GT(watching.port, 0);
    RawConnection silent(watching.port);
    RawConnection kept(watching.port);
    const auto begun = Clock::now();
    // A request that keeps its connection: answered, then idle.
    ASSERT_TRUE(kept.send("GET /state.json HTTP/1.1\r\nHost: " + hostOf(watching.port) + "\r\n\r\n"));
    const std::string first = kept.receiveSome(3s);
    EXPECT_EQ(first.rfind("HTTP/1.1 200", 0), 0u) << first.substr(0, 100);
    silent.receiveAll(8s);
    const double silentFor = secondsSince(begun);
    kept.receiveAll(2s);
    EXPECT_TRUE(silent.closedByServer());
    EXPECT_TRUE(kept.closedByServer());
    EXPECT_GT(silentFor, 4.0);
    EXPECT_LT(silentFor, 7.0);
}

// Opens `count` connections that each send half a head and then a byte
// every 400 ms, reopening when the server closes one; on a thread of its own
// until the object goes.
class SlowHeads {
  public:
    SlowHeads(int port, int count) {
        thread_ = std::thread([this, port, count] {
            std::vector<std::unique_ptr<RawConnection>> open;
            while (!stopping_) {
                for (auto& connection : open) {
                    if (connection->closedByServer() || !connection->connected()) connection.reset();
                }
                open.erase(std::remove(open.begin(), open.end(), nullptr), open.end());
                while (static_cast<int>(open.size()) < count && !stopping_) {
                    open.push_back(std::make_unique<RawConnection>(port));
                    open.back()->send("GET /state.json HTTP/1.1\r\nX-Slow: ");
                    ++opened_;
                }
                for (auto& connection : open) {
                    connection->send("a", 50ms);
                    connection->receiveSome(1ms);
                }
                std::this_thread::sleep_for(400ms);
            }
        });
    }
    ~SlowHeads() {
        stopping_ = true;
        thread_.join();
    }
    int opened() const { return opened_; }

  private:
    std::atomic<bool> stopping_{false};
    std::atomic<int> opened_{0};
    std::thread thread_;
};

// Every place taken, 16 by event streams and the rest by slow heads that
// keep coming: the state is still answered, and the streams go on.
TEST_F(WatchLimits, WithEveryPlaceTakenACompleteHeadIsStillAnswered) {
    writeWholeWindow();
    watchtest::Watching watching = start();
    const eegtest::ProgramGuard guard(watching.program);
    ASSERT_GT(watching.port, 0);
    std::vector<std::unique_ptr<watchtest::EventStream>> streams;
    for (int k = 0; k < 16; ++k) streams.push_back(std::make_unique<watchtest::EventStream>(watching.port));
    for (auto& stream : streams) ASSERT_TRUE(eegtest::waitFor([&] { return stream->events() >= 1; }, 5s));
    SlowHeads slow(watching.port, 64);
    EXPECT_TRUE(eegtest::waitFor([&] { return slow.opened() >= 64; }, 5s));
    for (int k = 0; k < 10; ++k) {
        const auto asked = Clock::now();
        const watchtest::Reply reply = request(watching.port, "GET", "/state.json");
        EXPECT_EQ(reply.status, 200) << k;
        EXPECT_LT(secondsSince(asked), 2.0) << k;
        std::this_thread::sleep_for(300ms);
    }
    // A connection that waits a moment before its head is not the one that
    // gives way to one that comes after it: the one that waited longest does.
    std::vector<std::unique_ptr<RawConnection>> filling;
    for (int k = 0; k < 64; ++k) {
        filling.push_back(std::make_unique<RawConnection>(watching.port));
        filling.back()->send("GET / HTTP/1.1\r\nX-Slow: ");
    }
    RawConnection late(watching.port);
    RawConnection newer(watching.port);
    newer.send("GET / HTTP/1.1\r\nX-Slow: ");
    std::this_thread::sleep_for(100ms);
    ASSERT_TRUE(late.send(watchtest::requestText(watching.port, "GET", "/state.json")));
    const watchtest::Reply lateReply = watchtest::parseReply(late.receiveAll(3s), false);
    EXPECT_EQ(lateReply.status, 200);
    std::vector<int> before;
    for (auto& stream : streams) before.push_back(stream->events());
    std::this_thread::sleep_for(1s);
    for (std::size_t k = 0; k < streams.size(); ++k) {
        EXPECT_FALSE(streams[k]->ended()) << k;
        EXPECT_GT(streams[k]->events(), before[k]) << k;
    }
    const auto stopped = Clock::now();
    eegtest::interruptProgram(watching.program);
    EXPECT_EQ(eegtest::waitForProgram(watching.program, 5s).status, 0);
    EXPECT_LT(secondsSince(stopped), 1.5);
}

// A stream read at a tenth of the pace it is sent: it keeps being read, so
// it is not stalled, but what waits for it grows, and it is dropped.
TEST_F(WatchLimits, AStreamReadTooSlowlyIsDropped) {
    writeWholeWindow();
    watchtest::Watching watching = start();
    const eegtest::ProgramGuard guard(watching.program);
    ASSERT_GT(watching.port, 0);
    RawConnection slow(watching.port, 4096);
    ASSERT_TRUE(slow.send(watchtest::requestText(watching.port, "GET", "/events")));
    const auto begun = Clock::now();
    std::size_t got = 0;
    while (!slow.closedByServer() && secondsSince(begun) < 20) {
        got += slow.receiveSome(100ms, 2048).size();
        std::this_thread::sleep_for(100ms);
    }
    EXPECT_TRUE(slow.closedByServer()) << got << " bytes read in 20 s";
    watchtest::EventStream reader(watching.port);
    EXPECT_TRUE(eegtest::waitFor([&] { return reader.events() >= 2; }, 5s));
}

// Answers asked for and never read: the client takes nothing once the
// buffers are full, and is dropped 2 s after; a stop while another such
// client stalls ends the program at once.
TEST_F(WatchLimits, AClientThatStopsReadingAnswersIsDroppedAndNeverHoldsAStop) {
    writeWholeWindow();
    watchtest::Watching watching = start();
    const eegtest::ProgramGuard guard(watching.program);
    ASSERT_GT(watching.port, 0);
    std::string asks;
    for (int k = 0; k < 12; ++k) {
        asks += "GET /state.json HTTP/1.1\r\nHost: " + hostOf(watching.port) + "\r\n\r\n";
    }
    RawConnection stalled(watching.port, 4096);
    ASSERT_TRUE(stalled.send(asks));
    std::this_thread::sleep_for(4s);
    const std::string got = stalled.receiveAll(2s);
    EXPECT_TRUE(stalled.closedByServer()) << got.size() << " bytes";
    EXPECT_LT(got.size(), 12 * 40000u);

    RawConnection another(watching.port, 4096);
    ASSERT_TRUE(another.send(asks));
    std::this_thread::sleep_for(1s);
    const auto stopped = Clock::now();
    eegtest::interruptProgram(watching.program);
    EXPECT_EQ(eegtest::waitForProgram(watching.program, 5s).status, 0);
    EXPECT_LT(secondsSince(stopped), 1.5);
}

// Header lines that never end, on every connection at once and as fast as
// they go: each gets 431 and its close, and the state is still answered.
TEST_F(WatchLimits, AFloodOfEndlessHeadersIsRefusedOnEveryConnection) {
    watchtest::Watching watching = start();
    const eegtest::ProgramGuard guard(watching.program);
    ASSERT_GT(watching.port, 0);
    std::atomic<int> refused{0};
    std::vector<std::thread> floods;
    for (int k = 0; k < 64; ++k) {
        floods.emplace_back([&, port = watching.port] {
            RawConnection flood(port);
            flood.send("GET / HTTP/1.1\r\nX-Endless: ");
            const std::string piece(64 * 1024, 'f');
            for (int n = 0; n < 32 && flood.send(piece, 200ms); ++n) {
            }
            const std::string answer = flood.receiveAll(3s);
            if (answer.rfind("HTTP/1.1 431", 0) == 0 && flood.closedByServer()) ++refused;
        });
    }
    for (int k = 0; k < 5; ++k) {
        EXPECT_EQ(request(watching.port, "GET", "/state.json").status, 200) << k;
    }
    for (std::thread& flood : floods) flood.join();
    EXPECT_EQ(refused.load(), 64);
    const auto stopped = Clock::now();
    eegtest::terminateProgram(watching.program);
    EXPECT_EQ(eegtest::waitForProgram(watching.program, 5s).status, 0);
    EXPECT_LT(secondsSince(stopped), 1.5);
}

}  // namespace
