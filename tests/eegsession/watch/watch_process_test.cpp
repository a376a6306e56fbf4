// The watch verb as a program: it follows a recording that a script writes
// at 512 lines a second while it runs, serves only its own files to those
// who may look, keeps its event streams within their limits and ends on
// Ctrl+C with its streams open. Every connection goes to 127.0.0.1.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <regex>
#include <set>
#include <thread>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include "process_runner.h"
#include "program_guard.h"
#include "session_fixture.h"
#include "verb_cases.h"
#include "watch_client.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using watchtest::Reply;
using watchtest::request;

// Exactly 225/1024, so a double holds it and its product with any scripted count without rounding;
// that is why the signal can be compared with a tolerance of 0.
const double MICROVOLTS_PER_COUNT = 0.2197265625;

// A member of the state with a plain value, as text.
std::string member(const std::string& json, const std::string& name) {
    // A quoted value keeps its quotes in the result, so an error text starts with `"` while no
    // error reads `null`. Objects and arrays do not match and give `<missing>`, and the first
    // match in the text wins.
    const std::regex pattern("\"" + name + "\":(null|-?[0-9.e+-]+|\"[^\"]*\")");
    std::smatch match;
    return std::regex_search(json, match, pattern) ? match[1].str() : "<missing>";
}

// `null`, a quoted text and `<missing>` all come out as 0 here, so a check that must tell those
// apart from a real 0 uses member() instead.
long long number(const std::string& json, const std::string& name) {
    return std::atoll(member(json, name).c_str());
}

// The count of sample n of the scripted recording.
int scriptedCount(long long n) { return static_cast<int>((n * 37) % 601) - 300; }

std::string scriptedLine(long long n) { return eegtest::recorderText(scriptedCount(n)) + "\t0\n"; }

// Writes the recording the way the recorder does, at 512 lines a second in
// pieces cut anywhere (half lines included), a new window every 5,120
// lines and a marker for each window begun.
class ScriptedRecorder {
  public:
    ScriptedRecorder(fs::path session, long long startAt) : session_(std::move(session)), written_(startAt) {
        fs::create_directories(session_ / "window_files");
        std::string first;
        for (long long n = 0; n < startAt; ++n) first += scriptedLine(n);
        eegtest::appendFile(windowFile(0), first);
        if (startAt > 0) eegtest::appendFile(session_ / "markers.txt", "1 0.5\n");
    }
    // A failed ASSERT leaves a test before its own stop(), and a thread that is still joinable at
    // destruction would end the program.
    ~ScriptedRecorder() { stop(); }

    // For one call only: the flag set by stop() is not cleared again, and assigning to a thread
    // that still runs ends the program. The thread holds `this`, so the recorder must stay where
    // it is.
    void start() {
        thread_ = std::thread([this] { run(); });
    }
    // The flag is seen between pieces, so the piece under way is finished first. After the join
    // written() no longer changes, which lets a test compare it with the final state. A second
    // call finds nothing to join.
    void stop() {
        stopping_ = true;
        if (thread_.joinable()) thread_.join();
    }
    // Complete lines written, with when.
    long long written() const { return written_.load(); }

  private:
    fs::path windowFile(long long n) const {
        return session_ / "window_files" / ("w" + std::to_string(n / 5120 + 1));
    }

    // Works out from the clock how many lines are due and writes those that are missing, so a late
    // wake-up is caught up and the rate holds. After 40 ms 20 lines are due, after 400 ms 204,
    // however long the sleeps really took.
    void run() {
        const auto begun = std::chrono::steady_clock::now();
        const long long first = written_;
        std::string half;
        while (!stopping_) {
            std::this_thread::sleep_for(40ms);
            const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begun).count();
            const long long due = first + static_cast<long long>(seconds * 512);
            for (long long n = written_; n < due; ++n) {
                // The marker goes out before the first line of its window: at n = 5120 the text is
                // `2 0.5`.
                if (n % 5120 == 0) eegtest::appendFile(session_ / "markers.txt", std::to_string(n / 5120 + 1) + " 0.5\n");
                std::string line = scriptedLine(n);
                // Between the halves a reader meets a line without its end, which must not be
                // counted yet. The tail after the count is three characters by itself, so cutting
                // at 3 stays within the line whatever the count is.
                if (n + 1 == due) {  // the last line of the piece comes in two halves
                    eegtest::appendFile(windowFile(n), line.substr(0, 3));
                    std::this_thread::sleep_for(5ms);
                    line = line.substr(3);
                }
                eegtest::appendFile(windowFile(n), line);
                // Raised only after the line's last byte is appended, so written() counts no line
                // that is still incomplete in the file.
                written_ = n + 1;
            }
        }
    }

    fs::path session_;
    // Written by the recorder's thread and read by the test while both run, hence atomic, as is
    // the stop flag.
    std::atomic<long long> written_;
    std::atomic<bool> stopping_{false};
    std::thread thread_;
};

// Gives each test a new folder with the session in it. The programs' own output goes to `cli` or
// `watch` beside the session, so whatever turns up inside the session folder was put there by a
// test or by a program working on it.
class Watch : public ::testing::Test {
  protected:
    fs::path folder = eegtest::freshFolder();
    fs::path session = folder / "session";

    // window_files is left out on purpose of the tests: those that need it make it themselves, and
    // the first test depends on its absence.
    void SetUp() override {
        fs::create_directories(session);
        fs::create_directories(folder / "cli");
    }

    // Port 0 leaves the choice of a free port to the system, and the one chosen is read from
    // `port` in the result. The console folder is the same at every call, so a test that starts a
    // second watch names another folder itself.
    watchtest::Watching start(const eegtest::Arguments& more = {}) {
        eegtest::Arguments arguments = {session.string(), "--port", "0"};
        arguments.insert(arguments.end(), more.begin(), more.end());
        return watchtest::startWatch(folder / "watch" / "console", arguments);
    }

    std::string state(int port) { return request(port, "GET", "/state.json").body; }

    // watch --open with a stand-in for xdg-open that notes in opened.txt
    // what it was given.
    eegtest::StartedProgram startWithOpener(const eegtest::Arguments& more) {
        const fs::path opener = folder / "opener";
        fs::create_directories(opener);
        eegtest::writeFile(opener / "xdg-open",
                           "#!/bin/sh\necho \"$1\" > \"" + (folder / "opened.txt").string() + "\"\n");
        // Without the execute bit the search along PATH would pass over the script.
        fs::permissions(opener / "xdg-open", fs::perms::owner_all);
        const char* path = std::getenv("PATH");
        eegtest::writeFile(folder / "no-input.txt", "");
        eegtest::Arguments arguments = {"watch", session.string(), "--port", "0"};
        arguments.insert(arguments.end(), more.begin(), more.end());
        arguments.push_back("--open");
        return eegtest::startProgram(EEGSESSION_PROGRAM, folder / "cli", folder / "no-input.txt",
                                     {{"PATH", opener.string() + ":" + (path != nullptr ? path : "/usr/bin:/bin")}},
                                     arguments);
    }
};

// --- following ----------------------------------------------------------------

TEST_F(Watch, StartsBeforeTheRecorderAndWaits) {
    watchtest::Watching watching = start();
    const eegtest::ProgramGuard guard(watching.program);
    ASSERT_GT(watching.port, 0) << watching.firstLine;
    EXPECT_EQ(watching.firstLine,
              "Watching " + session.string() + " at http://127.0.0.1:" + std::to_string(watching.port) +
                  "/ (Ctrl+C to stop)");
    const std::string json = state(watching.port);
    EXPECT_EQ(member(json, "session"), "\"session\"");
    // Windows count from 1, so 0 says that none has begun; the time since the last sample is null
    // because there is no sample to measure from.
    EXPECT_EQ(member(json, "current_window"), "0");
    EXPECT_EQ(member(json, "samples_total"), "0");
    EXPECT_EQ(member(json, "seconds_since_sample"), "null");
    EXPECT_NE(json.find("\"spectrum\":null"), std::string::npos);
    EXPECT_EQ(request(watching.port, "GET", "/markers.json").body, "[]");
    EXPECT_EQ(request(watching.port, "GET", "/intervals.json").body, "[]");
    // The folder appears only now, so the watch has to find it while it is running and not just at
    // its start.
    fs::create_directories(session / "window_files");
    eegtest::appendFile(session / "window_files" / "w1", scriptedLine(0) + scriptedLine(1));
    EXPECT_TRUE(eegtest::waitFor([&] { return number(state(watching.port), "samples_total") == 2; }, 3s));
}

// The state follows the recording within a second, whole windows and
// markers included, and reaches the last line once the writing stops.
TEST_F(Watch, FollowsAGrowingRecordingWithinASecond) {
    ScriptedRecorder recorder(session, 4600);  // w2 begins within the first second
    watchtest::Watching watching = start();
    const eegtest::ProgramGuard guard(watching.program);
    ASSERT_GT(watching.port, 0);
    recorder.start();
    const auto until = std::chrono::steady_clock::now() + 3s;
    int checks = 0;
    // Each pass notes the writer's count, waits a second and then asks: the state must have
    // reached the noted count by then, and may not be ahead of what has been written since.
    while (std::chrono::steady_clock::now() < until) {
        const long long before = recorder.written();
        std::this_thread::sleep_for(1s);
        const std::string json = state(watching.port);
        const long long total = number(json, "samples_total");
        EXPECT_GE(total, before) << "a second behind the writer";
        EXPECT_LE(total, recorder.written());
        // The window changes with its first line, not when the one before is full: 5,120 samples
        // give (5120 - 1) / 5120 + 1 = 1, and 5,121 give 2.
        EXPECT_EQ(number(json, "current_window"), (total - 1) / 5120 + 1);
        // The same two totals give 5,120 samples in window 1 and 1 sample in window 2.
        EXPECT_EQ(number(json, "samples_in_current"), total - (number(json, "current_window") - 1) * 5120);
        ++checks;
    }
    EXPECT_GE(checks, 2);
    recorder.stop();
    const long long last = recorder.written();
    // Declared outside the wait, so that the checks below look at the very state that satisfied
    // it.
    std::string json;
    EXPECT_TRUE(eegtest::waitFor([&] { return number(json = state(watching.port), "samples_total") == last; }, 1500ms));
    EXPECT_EQ(number(json, "windows_complete"), last / 5120);
    EXPECT_EQ(member(json, "markers"), "2");
    EXPECT_NE(json.find("\"last_marker\":{\"window\":2,\"index\":0.5}"), std::string::npos);
    EXPECT_EQ(request(watching.port, "GET", "/markers.json").body, "[[1,0.5],[2,0.5]]");
    // The wide margin allows for lines that arrive in uneven pieces.
    EXPECT_NEAR(std::atof(member(json, "rate_hz").c_str()), 512.0, 80.0);
    // The signal holds the last 5,120 samples, each its count in uV.
    const std::size_t uv = json.find("\"signal\":{\"first_sample\":" + std::to_string(last - 5120) + ",\"uv\":[");
    ASSERT_NE(uv, std::string::npos);
    // The first bracket after the match opens the array, and the position moves one past it to the
    // first number.
    std::size_t at = json.find('[', uv) + 1;
    for (long long n = last - 5120; n < last; ++n) {
        // strtod stops at the comma or bracket after the number. ASSERT ends the test at the first
        // wrong sample, where EXPECT could report thousands.
        ASSERT_NEAR(std::strtod(json.c_str() + at, nullptr), scriptedCount(n) * MICROVOLTS_PER_COUNT, 0.0) << n;
        at = json.find_first_of(",]", at) + 1;
    }
}

// Every name under `folder`, relative to it.
std::set<std::string> namesUnder(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        // generic_string gives forward slashes on every platform, which the pattern for the
        // recorder's files depends on.
        names.insert(fs::relative(entry.path(), folder).generic_string());
    }
    return names;
}

// The real recorder with the stand-in headset at its real pace and the
// stand-in companion, watch started first on a folder that still holds an
// earlier recording: the recorder empties window_files/ under it, watch
// starts over, and nothing of watch's is ever in the folder.
TEST_F(Watch, FollowsTheRealRecorderThatEmptiesTheFolderUnderIt) {
    fs::create_directories(session / "window_files");
    eegtest::appendFile(session / "window_files" / "w1", eegtest::windowLines(5120));
    eegtest::appendFile(session / "window_files" / "w2", eegtest::windowLines(100));
    eegtest::appendFile(session / "markers.txt", "1 0.5\n2 0.5\n");
    // Copied before the names are listed, so the companion counts as already there and not as
    // something new.
    fs::copy_file(COMPANION_PROGRAM, session / fs::path(COMPANION_PROGRAM).filename());
    const std::set<std::string> before = namesUnder(session);
    watchtest::Watching watching = start();
    const eegtest::ProgramGuard guard(watching.program);
    ASSERT_GT(watching.port, 0);
    // 5,120 lines of w1 and 100 of w2. Seeing them first proves that the watch had taken in the
    // earlier recording before the recorder empties the folder.
    EXPECT_TRUE(eegtest::waitFor([&] { return number(state(watching.port), "samples_total") == 5220; }, 3s));
    // Time for the watch to leave a file behind, if it wrote any, before the names are compared.
    std::this_thread::sleep_for(500ms);
    EXPECT_EQ(namesUnder(session), before);

    const fs::path input = folder / "recorder-input.txt";
    eegtest::writeFile(input, "");
    eegtest::StartedProgram recorder = eegtest::startProgram(SAMPLER_PROGRAM, session, input, {});
    const eegtest::ProgramGuard recorderGuard(recorder);
    std::string json;
    EXPECT_TRUE(eegtest::waitFor(
        [&] {
            json = state(watching.port);
            // The earlier recording cannot satisfy this, as it stood in window 2 with 5,220
            // samples. Only a watch that has started over shows window 1 with fewer than 5,120.
            return number(json, "current_window") == 1 && number(json, "samples_total") > 512 &&
                   number(json, "samples_total") < 5120;
        },
        15s))
        << json.substr(0, 300);
    EXPECT_EQ(member(json, "error"), "null");
    // More of the recording at its real pace, so that the rate and the spectrum have enough
    // samples to rest on.
    std::this_thread::sleep_for(2500ms);
    json = state(watching.port);
    const double rate = std::atof(member(json, "rate_hz").c_str());
    EXPECT_GT(rate, 350.0) << json.substr(0, 300);
    EXPECT_LT(rate, 700.0);
    EXPECT_GE(number(json, "markers"), 2);  // the earlier recording's stay
    EXPECT_NE(json.find("\"spectrum\":{"), std::string::npos);

    // Both programs have ended before the folder is listed, so no file can appear during the walk.
    eegtest::interruptProgram(recorder);
    eegtest::waitForProgram(recorder, 20s);
    eegtest::interruptProgram(watching.program);
    EXPECT_EQ(eegtest::waitForProgram(watching.program, 5s).status, 0);
    // What is new was written by the recorder, its headset library and companion.
    const std::regex theirs("window_files/w[0-9]+|streamLog\\.txt|dataLog\\.txt|com_port\\.txt");
    for (const std::string& name : namesUnder(session)) {
        // Names from before the start are skipped; a new one must match the pattern in full, so a
        // file of the watch's own would fail here.
        if (before.count(name) == 0) {
            EXPECT_TRUE(std::regex_match(name, theirs)) << name;
        }
    }
}

// --- files that are not what they should be -------------------------------------

// A FIFO in every role, then a window far larger than any the recorder
// writes and an intervals file of 200 MB: each is named on the state at once,
// nothing hangs, and a stop ends the program within a second.
TEST_F(Watch, FilesThatAreNoSessionFilesAreNamedAndNeverHoldItUp) {
    fs::create_directories(session / "window_files");
    const fs::path w1 = session / "window_files" / "w1";
#ifndef _WIN32
    // Opening a FIFO to read normally blocks until someone opens it to write, and nobody does
    // here, so a plain open in any of these roles would hang the watch.
    for (const fs::path& path : {w1, session / "markers.txt", session / "intervals.txt"}) {
        ASSERT_EQ(mkfifo(path.c_str(), 0600), 0) << path;
    }
    {
        watchtest::Watching watching = start();
        const eegtest::ProgramGuard guard(watching.program);
        ASSERT_GT(watching.port, 0);
        std::string json;
        // An error is a quoted text and no error is null, so the first character tells them apart.
        // member() gives at least one character in each case, which keeps front() valid.
        EXPECT_TRUE(eegtest::waitFor([&] { return member(json = state(watching.port), "error").front() == '"'; }, 3s));
        EXPECT_NE(json.find("a FIFO, not a regular file"), std::string::npos) << member(json, "error");
        // The state names one error at a time. Removing the file it names brings up the next: the
        // window, then the markers, then the intervals.
        fs::remove(w1);
        EXPECT_TRUE(eegtest::waitFor(
            [&] { return (json = state(watching.port)).find("markers.txt: a FIFO") != std::string::npos; }, 3s))
            << member(json, "error");
        fs::remove(session / "markers.txt");
        EXPECT_TRUE(eegtest::waitFor(
            [&] { return (json = state(watching.port)).find("intervals.txt: a FIFO") != std::string::npos; }, 3s))
            << member(json, "error");
        const auto stopped = std::chrono::steady_clock::now();
        eegtest::terminateProgram(watching.program);
        EXPECT_EQ(eegtest::waitForProgram(watching.program, 5s).status, 0);
        EXPECT_LT(std::chrono::steady_clock::now() - stopped, 1500ms);
        // The name must be free again, since the second half writes a regular file there.
        fs::remove(session / "intervals.txt");
    }
#endif
    eegtest::appendFile(w1, scriptedLine(0));
    // Only the length grows: the added bytes read as zeros, and a file system with sparse files
    // stores next to nothing for them.
    fs::resize_file(w1, 10LL * 1024 * 1024 * 1024);
    // A valid line in front of the zeros, so the empty list below shows that the file is refused
    // whole and not read as far as it makes sense.
    eegtest::appendFile(session / "intervals.txt", "0 30 0 0 0 0 rest\n");
    fs::resize_file(session / "intervals.txt", 200LL * 1024 * 1024);
    watchtest::Watching watching =
        watchtest::startWatch(folder / "again" / "console", {session.string(), "--port", "0"});
    const eegtest::ProgramGuard guard(watching.program);
    ASSERT_GT(watching.port, 0);
    std::string json;
    EXPECT_TRUE(eegtest::waitFor([&] { return member(json = state(watching.port), "error").front() == '"'; }, 3s));
    EXPECT_NE(json.find("w1: not a window file"), std::string::npos) << member(json, "error");
    // The first line of w1 is a good sample, yet it does not count: an oversized window adds
    // nothing.
    EXPECT_EQ(number(json, "samples_total"), 0);
    EXPECT_EQ(request(watching.port, "GET", "/intervals.json").body, "[]");
    fs::remove(w1);
    EXPECT_TRUE(eegtest::waitFor(
        [&] { return (json = state(watching.port)).find("larger than 64 KB") != std::string::npos; }, 3s))
        << member(json, "error");
    // The first half stopped the program with terminateProgram, this one uses the interrupt; both
    // must end it with status 0 in the same time.
    const auto stopped = std::chrono::steady_clock::now();
    eegtest::interruptProgram(watching.program);
    EXPECT_EQ(eegtest::waitForProgram(watching.program, 5s).status, 0);
    EXPECT_LT(std::chrono::steady_clock::now() - stopped, 1500ms);
}

// --- what is served, and to whom ----------------------------------------------

void expectGuardHeaders(const Reply& reply, const std::string& what) {
    // Puts the request's name on each failure below. An ASSERT here returns from this function
    // only, so the caller goes on with its remaining requests.
    SCOPED_TRACE(what);
    const auto policy = reply.headers.find("content-security-policy");
    ASSERT_NE(policy, reply.headers.end());
    EXPECT_NE(policy->second.find("script-src 'self'"), std::string::npos);
    EXPECT_EQ(policy->second.find("unsafe-inline"), std::string::npos);
    EXPECT_EQ(policy->second.find("unsafe-eval"), std::string::npos);
    const auto sniff = reply.headers.find("x-content-type-options");
    ASSERT_NE(sniff, reply.headers.end());
    EXPECT_EQ(sniff->second, "nosniff");
    for (const auto& [name, value] : reply.headers) {
        // rfind with position 0 gives 0 only if the name begins with the prefix, so this rules out
        // the whole family of headers that would let another origin read a reply.
        EXPECT_NE(name.rfind("access-control-", 0), 0u) << name;
        // The requests carry zq9 in paths, hosts, origins and a header of their own; finding it in
        // a reply would mean that the server echoes what it was sent.
        EXPECT_EQ(value.find("zq9"), std::string::npos) << name << ": " << value;
    }
    EXPECT_EQ(reply.body.find("zq9"), std::string::npos);
}

// One request and the status it must be answered with; the headers are sent in addition to the
// method and path.
struct Asked {
    const char* method;
    const char* path;
    std::vector<std::pair<std::string, std::string>> headers;
    int status;
};

TEST_F(Watch, ServesItsOwnFilesOnlyAndToLoopbackNamesOnly) {
    // The files exist, so the 404s for their names below mean that they are not served, not that
    // they are absent.
    fs::create_directories(session / "window_files");
    eegtest::appendFile(session / "window_files" / "w1", scriptedLine(0));
    eegtest::appendFile(session / "markers.txt", "1 0.5\n");
    eegtest::appendFile(session / "intervals.txt", "0 30 0 0 0 0 eyes closed\n");
    watchtest::Watching watching = start();
    const eegtest::ProgramGuard guard(watching.program);
    ASSERT_GT(watching.port, 0);
    const std::string port = std::to_string(watching.port);
    const Asked asked[] = {
        {"GET", "/", {}, 200},
        {"HEAD", "/", {}, 200},
        {"GET", "/watch.js", {}, 200},
        {"GET", "/watch.css", {}, 200},
        {"GET", "/state.json", {}, 200},
        {"HEAD", "/state.json", {}, 200},
        {"GET", "/markers.json", {}, 200},
        {"GET", "/intervals.json", {}, 200},
        {"HEAD", "/events", {}, 200},
        {"GET", "/", {{"Host", "localhost:" + port}}, 200},
        {"GET", "/", {{"Host", "[::1]:" + port}}, 200},
        {"GET", "/zq9", {}, 404},
        {"GET", "/window_files/w1", {}, 404},
        {"GET", "/markers.txt", {}, 404},
        {"GET", "/../markers.txt", {}, 404},
        {"GET", "/state.json/zq9", {}, 404},
        {"POST", "/state.json", {}, 405},
        {"PUT", "/zq9", {}, 405},
        {"DELETE", "/", {}, 405},
        {"OPTIONS", "/events", {{"Origin", "http://zq9.example"}}, 405},
        {"PATCH", "/", {}, 405},
        {"GET", "/", {{"Host", "zq9.example:" + port}}, 403},
        {"GET", "/state.json", {{"Host", "127.0.0.1"}}, 403},
        {"GET", "/state.json", {{"Host", "127.0.0.1:1"}}, 403},
        {"GET", "/state.json", {{"Host", "localhost.zq9:" + port}}, 403},
        {"POST", "/", {{"Host", "zq9.example:" + port}}, 403},
        {"GET", "/zq9", {{"Host", "zq9.example:" + port}}, 403},
        {"GET", "/state.json", {{"Origin", "http://zq9.example"}, {"X-Zq9", "zq9"}}, 200},
    };
    for (const Asked& a : asked) {
        const Reply reply = request(watching.port, a.method, a.path, a.headers);
        const std::string what = std::string(a.method) + " " + a.path;
        EXPECT_EQ(reply.status, a.status) << what;
        // Run for refusals too: an error reply must carry the same policy headers as a page.
        expectGuardHeaders(reply, what);
        if (a.status == 405) {
            const auto allow = reply.headers.find("allow");
            EXPECT_TRUE(allow != reply.headers.end() && allow->second == "GET, HEAD") << what;
        }
    }
    const Reply page = request(watching.port, "GET", "/");
    // The policy without unsafe-inline blocks inline scripts and handler attributes, so the page
    // must load its script from a file and have neither `<script>` blocks nor attributes such as
    // onclick=.
    EXPECT_NE(page.body.find("<script src=\"/watch.js\""), std::string::npos);
    EXPECT_EQ(page.body.find("<script>"), std::string::npos);
    EXPECT_FALSE(std::regex_search(page.body, std::regex("\\son[a-z]+\\s*=", std::regex::icase)));
    const Reply json = request(watching.port, "GET", "/state.json");
    EXPECT_EQ(json.headers.find("cache-control")->second, "no-store");
    // Of the line `0 30 0 0 0 0 eyes closed` the list keeps the first two numbers and the name,
    // which may hold a space; the four numbers between are dropped.
    EXPECT_EQ(request(watching.port, "GET", "/intervals.json").body, "[[0,30,\"eyes closed\"]]");
    EXPECT_EQ(request(watching.port, "GET", "/markers.json").body, "[[1,0.5]]");
}

TEST_F(Watch, ListeningElsewhereEveryRequestCarriesTheToken) {
    // Still a loopback address: giving --listen is what turns the token on, so the test need not
    // open a port to the network.
    watchtest::Watching watching = start({"--listen", "127.0.0.1"});
    const eegtest::ProgramGuard guard(watching.program);
    ASSERT_GT(watching.port, 0) << watching.firstLine;
    const std::regex line("Watching .* at http://127\\.0\\.0\\.1:[0-9]+/\\?token=([0-9a-f]{32,}) \\(Ctrl\\+C to stop\\)");
    std::smatch match;
    ASSERT_TRUE(std::regex_match(watching.firstLine, match, line)) << watching.firstLine;
    const std::string token = match[1].str();
    // As long as the real token but made of a single letter that differs from the token's first
    // character, so it cannot be equal to it and its length does not give it away.
    const std::string wrong = std::string(token.size(), token[0] == 'a' ? 'b' : 'a');
    const std::string foreign = "zq9.example:" + std::to_string(watching.port);
    EXPECT_EQ(request(watching.port, "GET", "/state.json").status, 403);
    EXPECT_EQ(request(watching.port, "GET", "/state.json?token=" + wrong).status, 403);
    // One character short: the end of the right token is not enough.
    EXPECT_EQ(request(watching.port, "GET", "/state.json?token=" + token.substr(1)).status, 403);
    EXPECT_EQ(request(watching.port, "GET", "/?token=").status, 403);
    EXPECT_EQ(request(watching.port, "GET", "/", {{"Cookie", "watch_token=" + wrong}}).status, 403);
    // With the right token a Host that would otherwise be refused is accepted, as a listener on
    // another address may be reached under any name.
    const Reply good = request(watching.port, "GET", "/?token=" + token, {{"Host", foreign}});
    EXPECT_EQ(good.status, 200);
    const auto cookie = good.headers.find("set-cookie");
    ASSERT_NE(cookie, good.headers.end());
    // Position 0 and the semicolon together require the cookie to come first and to hold exactly
    // the token.
    EXPECT_EQ(cookie->second.rfind("watch_token=" + token + ";", 0), 0u);
    EXPECT_NE(cookie->second.find("HttpOnly"), std::string::npos);
    EXPECT_NE(cookie->second.find("SameSite=Strict"), std::string::npos);
    // The cookie alone is now enough, even behind another one, so the page's later requests need
    // no token in their address.
    EXPECT_EQ(request(watching.port, "GET", "/state.json", {{"Cookie", "a=1; watch_token=" + token}}).status, 200);
    // 404 and not 403: the token was accepted, and only then was the path found to be unknown.
    EXPECT_EQ(request(watching.port, "GET", "/zq9", {{"Cookie", "watch_token=" + token}}).status, 404);
    watchtest::EventStream stream(watching.port, "watch_token=" + token);
    EXPECT_TRUE(eegtest::waitFor([&] { return stream.events() >= 1; }, 5s));
    stream.close();
    eegtest::interruptProgram(watching.program);
    const eegtest::RunResult result = eegtest::waitForProgram(watching.program, 10s);
    EXPECT_EQ(result.status, 0);
    // The token is printed once, in the first line, and nowhere else.
    const std::size_t first = result.output.find(token);
    EXPECT_EQ(result.output.find(token, first + 1), std::string::npos);
    EXPECT_EQ(eegtest::standardErrorOf(watching.console).find(token), std::string::npos);
}

// --- event streams --------------------------------------------------------------

TEST_F(Watch, SixteenStreamsAtOnceAndTheSeventeenthRefused) {
    ScriptedRecorder recorder(session, 100);
    watchtest::Watching watching = start();
    const eegtest::ProgramGuard guard(watching.program);
    ASSERT_GT(watching.port, 0);
    recorder.start();
    std::vector<std::unique_ptr<watchtest::EventStream>> streams;
    for (int k = 0; k < 16; ++k) streams.push_back(std::make_unique<watchtest::EventStream>(watching.port));
    // Two events on every stream prove that all sixteen are open and counted before the next one
    // asks for a place.
    for (auto& stream : streams) {
        EXPECT_TRUE(eegtest::waitFor([&] { return stream->events() >= 2; }, 5s));
        EXPECT_EQ(stream->status(), 200);
    }
    watchtest::EventStream seventeenth(watching.port);
    EXPECT_TRUE(eegtest::waitFor([&] { return seventeenth.ended(); }, 3s));
    EXPECT_EQ(seventeenth.status(), 503);
    EXPECT_EQ(seventeenth.events(), 0);
    // The limit concerns event streams only; ordinary requests are still answered.
    EXPECT_EQ(request(watching.port, "GET", "/").status, 200);
    EXPECT_EQ(request(watching.port, "GET", "/state.json").status, 200);
    // At most 5 events a second, and the newest state in each.
    const int before = streams[0]->events();
    std::this_thread::sleep_for(2s);
    const int sent = streams[0]->events() - before;
    // Five a second for two seconds make ten; the eleventh allows for one that falls on the edge
    // of the interval. The lower bound is loose for a slow machine.
    EXPECT_GE(sent, 4);
    EXPECT_LE(sent, 11);
    const long long streamed = number(streams[0]->lastData(), "samples_total");
    // 512 lines are one second of recording, so the last event may be at most that far behind the
    // writer.
    EXPECT_GE(streamed, recorder.written() - 512);
    // A closed stream frees its place once the server's next event finds it
    // gone.
    streams[15]->close();
    streams[15].reset();
    // A refused stream stays refused, so each try opens a new one. Status 0 means that no answer
    // has come yet, which is why the inner wait runs until it changes. The stream that got 200 is
    // kept for the check below.
    std::unique_ptr<watchtest::EventStream> again;
    EXPECT_TRUE(eegtest::waitFor(
        [&] {
            again = std::make_unique<watchtest::EventStream>(watching.port);
            eegtest::waitFor([&] { return again->status() != 0; }, 3s);
            return again->status() == 200;
        },
        5s));
    EXPECT_TRUE(eegtest::waitFor([&] { return again->events() >= 1; }, 5s));
}

// A client that sends its request and never reads fills the socket; it is
// dropped, and meanwhile the others get their states as before.
TEST_F(Watch, AClientThatNeverReadsIsDroppedWithoutStallingTheOthers) {
    ScriptedRecorder recorder(session, 5000);
    watchtest::Watching watching = start();
    const eegtest::ProgramGuard guard(watching.program);
    ASSERT_GT(watching.port, 0);
    recorder.start();
    watchtest::SilentClient silent(watching.port);
    watchtest::EventStream reader(watching.port);
    // Shorter than the ten seconds after which the silent client is dropped, so the others are
    // measured while it still clogs its socket.
    const auto until = std::chrono::steady_clock::now() + 8s;
    while (std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(1s);
        // Read before the state is asked for, so the limits are measured against lines that were
        // already in the file. A direct request may lag one second, 512 lines; the stream may lag
        // two.
        const long long written = recorder.written();
        EXPECT_GE(number(state(watching.port), "samples_total"), written - 512);
        EXPECT_GE(number(reader.lastData(), "samples_total"), written - 1024);
    }
    EXPECT_TRUE(silent.closedByServerWithin(2));  // 10 s after it stopped reading
}

// --- ending -------------------------------------------------------------------

TEST_F(Watch, CtrlCEndsItWithItsStreamsOpen) {
    ScriptedRecorder recorder(session, 2000);
    watchtest::Watching watching = start();
    const eegtest::ProgramGuard guard(watching.program);
    ASSERT_GT(watching.port, 0);
    std::vector<std::unique_ptr<watchtest::EventStream>> streams;
    for (int k = 0; k < 3; ++k) streams.push_back(std::make_unique<watchtest::EventStream>(watching.port));
    for (auto& stream : streams) EXPECT_TRUE(eegtest::waitFor([&] { return stream->events() >= 1; }, 5s));
    // A client that does not read is the hard case for stopping, as data for it may still be
    // waiting to go out.
    watchtest::SilentClient silent(watching.port);
    // Time for the silent client's request to reach the server before the interrupt does.
    std::this_thread::sleep_for(300ms);
    eegtest::interruptProgram(watching.program);
    const eegtest::RunResult result = eegtest::waitForProgram(watching.program, 5s);
    EXPECT_EQ(result.status, 0);
    // The whole output is compared, so nothing may be printed between the first line and the last.
    EXPECT_EQ(result.output, eegtest::textMode(watching.firstLine + "\nStopped watching " + session.string() + "\n"));
    // The clients must see their streams end, not merely the program go.
    for (auto& stream : streams) EXPECT_TRUE(eegtest::waitFor([&] { return stream->ended(); }, 3s));
}

TEST_F(Watch, SigtermEndsItToo) {
    watchtest::Watching watching = start();
    const eegtest::ProgramGuard guard(watching.program);
    ASSERT_GT(watching.port, 0);
    watchtest::EventStream stream(watching.port);
    // An event has to arrive first, so that the signal meets a stream that is really open.
    EXPECT_TRUE(eegtest::waitFor([&] { return stream.events() >= 1; }, 5s));
    eegtest::terminateProgram(watching.program);
    const eegtest::RunResult result = eegtest::waitForProgram(watching.program, 5s);
    EXPECT_EQ(result.status, 0);
    EXPECT_NE(result.output.find("Stopped watching"), std::string::npos);
}

// --- the command line ------------------------------------------------------------

// --open hands the page's address to the system's opener (here a stand-in
// for xdg-open that notes what it was given). POSIX only: Windows opens it
// through the shell, which a test cannot stand in for.
TEST_F(Watch, OpenHandsThePageToTheBrowser) {
    // The line ending serves as the test for Windows here.
    if (std::string(eegtest::kLineEnd) == "\r\n") GTEST_SKIP() << "the shell opens it on Windows";
    eegtest::StartedProgram program = startWithOpener({});
    const eegtest::ProgramGuard guard(program);
    std::string opened;
    EXPECT_TRUE(eegtest::waitFor([&] { return !(opened = eegtest::readFile(folder / "opened.txt")).empty(); }, 10s));
    const std::string first = eegtest::readFile(program.output);
    const std::size_t at = first.find("http://");
    ASSERT_NE(at, std::string::npos) << first;
    EXPECT_EQ(opened, first.substr(at, first.find(' ', at) - at) + "\n");
}

// With a token, the opener is handed a file that only this user may read,
// which sends the browser on to the address with the token; the command
// line shows only the file's path, and the file goes after 30 s.
TEST_F(Watch, WithATokenOpenHandsTheBrowserAPrivateFileInstead) {
    if (std::string(eegtest::kLineEnd) == "\r\n") GTEST_SKIP() << "the shell opens it on Windows";
    eegtest::StartedProgram program = startWithOpener({"--listen", "127.0.0.1"});
    const eegtest::ProgramGuard guard(program);
    std::string opened;
    EXPECT_TRUE(eegtest::waitFor([&] { return !(opened = eegtest::readFile(folder / "opened.txt")).empty(); }, 10s));
    const std::string first = eegtest::readFile(program.output);
    const std::size_t at = first.find("http://");
    ASSERT_NE(at, std::string::npos) << first;
    const std::string url = first.substr(at, first.find(' ', at) - at);
    // Six is the length of `token=`; the token is the last thing in the address, so the rest of
    // the string is all of it.
    const std::string token = url.substr(url.find("token=") + 6);
    ASSERT_EQ(token.size(), 64u) << url;
    ASSERT_FALSE(opened.empty());
    // Drops the line feed that echo added to the path.
    const fs::path file = opened.substr(0, opened.size() - 1);
    EXPECT_EQ(opened.find(token), std::string::npos) << opened;
    EXPECT_EQ(file.extension(), ".html");
    ASSERT_TRUE(fs::is_regular_file(file)) << file;
    // Masked with all the permission bits and compared for equality, so any right for group or
    // others, or an execute bit, fails.
    EXPECT_EQ(fs::status(file).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
    const std::string page = eegtest::readFile(file);
    EXPECT_NE(page.find("http-equiv=\"refresh\" content=\"0; url=" + url + "\""), std::string::npos) << page;
    // The clock starts after the file was seen, somewhat later than the file was made, so the
    // lower limit is 25 s and not the full 30.
    const auto opening = std::chrono::steady_clock::now();
    EXPECT_TRUE(eegtest::waitFor([&] { return !fs::exists(file); }, 40s));
    EXPECT_GT(std::chrono::steady_clock::now() - opening, 25s);
    eegtest::interruptProgram(program);
    EXPECT_EQ(eegtest::waitForProgram(program, 5s).status, 0);
}

TEST_F(Watch, APortInUseIsRefusedWithItsNumber) {
    watchtest::Watching first = start();
    const eegtest::ProgramGuard guard(first.program);
    ASSERT_GT(first.port, 0);
    const std::string port = std::to_string(first.port);
    const eegtest::RunResult second =
        eegtest::runProgram(EEGSESSION_PROGRAM, folder / "cli", "", {"watch", session.string(), "--port", port});
    // Status 1, not 2: the command line is well formed and it is the port that cannot be had.
    // Status 2 is kept for wrong arguments.
    EXPECT_EQ(second.status, 1);
    EXPECT_EQ(second.output, "");
    const std::string err = eegtest::standardErrorOf(folder / "cli");
    EXPECT_NE(err.find("port " + port), std::string::npos) << err;
    EXPECT_NE(err.find("--port"), std::string::npos) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    // The first watch must go on serving after the second has failed on its port.
    EXPECT_EQ(request(first.port, "GET", "/").status, 200);
}

// The index chart's threshold lines: the analyser's defaults, or those given.
TEST_F(Watch, TheThresholdsAreTheAnalysersOrThoseGiven) {
    // A third and two thirds appear as the shortest text of a float. Giving one threshold leaves
    // the other at its default, and 0, 1 and two equal values are all allowed.
    const std::pair<eegtest::Arguments, std::string> cases[] = {
        {{}, "\"thresholds\":{\"low\":0.33333334,\"high\":0.6666667}"},
        {{"--low", "0.25", "--high", "0.75"}, "\"thresholds\":{\"low\":0.25,\"high\":0.75}"},
        {{"--low", "0.5", "--high", "0.5"}, "\"thresholds\":{\"low\":0.5,\"high\":0.5}"},
        {{"--high", "1"}, "\"thresholds\":{\"low\":0.33333334,\"high\":1}"},
        {{"--low", "0"}, "\"thresholds\":{\"low\":0,\"high\":0.6666667}"},
    };
    // Numbers the console folders, so that each watch's first line is read from a file of its own.
    int run = 0;
    for (const auto& given : cases) {
        const std::string& expected = given.second;  // a lambda may not capture a structured binding
        eegtest::Arguments arguments = {session.string(), "--port", "0"};
        arguments.insert(arguments.end(), given.first.begin(), given.first.end());
        watchtest::Watching watching =
            watchtest::startWatch(folder / ("watch-" + std::to_string(++run)) / "console", arguments);
        const eegtest::ProgramGuard guard(watching.program);
        ASSERT_GT(watching.port, 0) << watching.firstLine;
        std::string json;
        EXPECT_TRUE(eegtest::waitFor(
            [&] {
                json = state(watching.port);
                return json.find(expected) != std::string::npos;
            },
            3s))
            << expected << " in " << json.substr(0, 300);
    }
}

TEST_F(Watch, AWrongCommandLineEndsWithTwo) {
    // 65536 is one above the highest port, and the twenty digits overflow an integer of 64 bits.
    // `--high 0.2` is wrong even alone, as it lies below the default low of 0.33333334. Options
    // that end the line lack their value.
    const eegtest::Arguments wrong[] = {
        {"--port", "65536"}, {"--port", "-1"}, {"--port", "http"}, {"--port", "80x"},
        {"--port", "99999999999999999999"}, {"--port"}, {"--open=yes"}, {"--listen"},
        {"--low", "1.5"}, {"--low", "-0.1"}, {"--high", "x"}, {"--high", ""}, {"--low", "0.5x"},
        {"--low", "nan"}, {"--low", "0.8", "--high", "0.7"}, {"--high", "0.2"}, {"--low"}};
    for (const eegtest::Arguments& more : wrong) {
        eegtest::Arguments arguments = {"watch", session.string()};
        arguments.insert(arguments.end(), more.begin(), more.end());
        const eegtest::RunResult result = eegtest::runProgram(EEGSESSION_PROGRAM, folder / "cli", "", arguments);
        EXPECT_EQ(result.status, 2) << more[0];
        const std::string err = eegtest::standardErrorOf(folder / "cli");
        EXPECT_NE(err.find("Try 'eegsession"), std::string::npos) << err;
    }
    // A folder that does not exist is a failure at run time and gives 1; the arguments themselves
    // are in order.
    const eegtest::RunResult missing =
        eegtest::runProgram(EEGSESSION_PROGRAM, folder / "cli", "", {"watch", (folder / "nowhere").string()});
    EXPECT_EQ(missing.status, 1);
}

}  // namespace
