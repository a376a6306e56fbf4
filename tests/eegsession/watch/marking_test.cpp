// The marking's decisions, without a server: who may mark and who is
// refused with what, where a mark stands in the signal, the switch, the
// undo, the limit of ten a second, the file read back by a watch started
// anew, and a new recording in the same folder.
#include "watch/marking.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "full_disk.h"
#include "process_runner.h"
#include "session/marks_table.h"
#include "session_fixture.h"

namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;
using Steady = std::chrono::steady_clock;

const char* const SECRET = "0123456789abcdef0123456789abcdef";
const std::string HOST = "127.0.0.1:8750";

std::string samples(int count) {
    std::string text;
    for (int k = 0; k < count; ++k) text += "21.97\t0\n";
    return text;
}

fs::path sessionWith(int lines) {
    const fs::path session = eegtest::freshFolder();
    fs::create_directories(session / "window_files");
    if (lines > 0) eegtest::writeFile(session / "window_files" / "w1", samples(lines));
    return session;
}

MarkingSettings settingsOf(const fs::path& session, const std::string& token = "") {
    return MarkingSettings{session, parseConditions("eyes closed,eyes open,arithmetic"), 8750, token, SECRET};
}

MarkRequest post(const std::string& path) {
    MarkRequest request;
    request.method = "POST";
    request.path = path;
    request.host = HOST;
    request.origin = "http://" + HOST;
    request.secret = SECRET;
    return request;
}

struct Clock {
    Steady::time_point now = Steady::now();
    MarkReply send(Marking& marking, const MarkRequest& request) {
        now += milliseconds(200);
        return marking.answer(request, now, std::chrono::system_clock::now());
    }
};

std::string fileOf(const fs::path& session) {
    const fs::path file = session / MARKS_FILE_NAME;
    return fs::exists(file) ? eegtest::readFile(file) : std::string("(none)");
}

struct RefusedCase {
    const char* what;
    MarkRequest request;
    int status;
};

void PrintTo(const RefusedCase& c, std::ostream* out) { *out << c.what; }

MarkRequest changed(MarkRequest request, void (*change)(MarkRequest*)) {
    change(&request);
    return request;
}

class RefusedMarks : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(RefusedMarks, WriteNothing) {
    const fs::path session = sessionWith(600);
    Marking marking(settingsOf(session));
    Clock clock;
    const MarkReply reply = clock.send(marking, GetParam().request);
    EXPECT_EQ(reply.status, GetParam().status) << reply.body;
    EXPECT_EQ(fileOf(session), "(none)");
    if (reply.status == 405) {
        EXPECT_EQ(reply.allow, "GET, HEAD, POST");
    }
    EXPECT_EQ(clock.send(marking, post("/marks/start/1")).status, 200) << "the checks let a good one by";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RefusedMarks,
    ::testing::Values(
        RefusedCase{"no Origin", changed(post("/marks/start/1"), [](MarkRequest* r) { r->origin.clear(); }), 403},
        RefusedCase{"another site's Origin",
                    changed(post("/marks/start/1"), [](MarkRequest* r) { r->origin = "http://evil.example"; }), 403},
        RefusedCase{"the Origin of another loopback name",
                    changed(post("/marks/start/1"), [](MarkRequest* r) { r->origin = "http://localhost:8750"; }), 403},
        RefusedCase{"an https Origin",
                    changed(post("/marks/start/1"), [](MarkRequest* r) { r->origin = "https://" + HOST; }), 403},
        RefusedCase{"a null Origin", changed(post("/marks/start/1"), [](MarkRequest* r) { r->origin = "null"; }), 403},
        RefusedCase{"an Origin with a slash",
                    changed(post("/marks/start/1"), [](MarkRequest* r) { r->origin += "/"; }), 403},
        RefusedCase{"no secret", changed(post("/marks/start/1"), [](MarkRequest* r) { r->secret.clear(); }), 403},
        RefusedCase{"a wrong secret",
                    changed(post("/marks/start/1"), [](MarkRequest* r) { r->secret[5] = 'x'; }), 403},
        RefusedCase{"a foreign Host, its Origin to match",
                    changed(post("/marks/start/1"),
                            [](MarkRequest* r) {
                                r->host = "evil.example:8750";
                                r->origin = "http://evil.example:8750";
                            }),
                    403},
        RefusedCase{"a request the browser says is cross-site",
                    changed(post("/marks/start/1"), [](MarkRequest* r) { r->fetchSite = "cross-site"; }), 403},
        RefusedCase{"a request the browser says is same-site, not same-origin",
                    changed(post("/marks/start/1"), [](MarkRequest* r) { r->fetchSite = "same-site"; }), 403},
        RefusedCase{"a body", changed(post("/marks/start/1"), [](MarkRequest* r) { r->bodyLength = 1; }), 400},
        RefusedCase{"a query", changed(post("/marks/start/1"), [](MarkRequest* r) { r->query = "x=1"; }), 400},
        RefusedCase{"a condition beyond the list", post("/marks/start/4"), 404},
        RefusedCase{"condition 0", post("/marks/start/0"), 404},
        RefusedCase{"two digits", post("/marks/start/11"), 404},
        RefusedCase{"another path", post("/marks/stop"), 404},
        RefusedCase{"a path beyond", post("/marks/end/"), 404},
        RefusedCase{"OPTIONS", changed(post("/marks/start/1"), [](MarkRequest* r) { r->method = "OPTIONS"; }), 405},
        RefusedCase{"PUT", changed(post("/marks/start/1"), [](MarkRequest* r) { r->method = "PUT"; }), 405}));

TEST(Marking, WithListenTheTokensCookieIsNeededToo) {
    const fs::path session = sessionWith(600);
    const std::string token(64, 'a');
    Marking marking(settingsOf(session, token));
    Clock clock;
    MarkRequest request = post("/marks/start/1");
    request.host = "192.0.2.7:8750";
    request.origin = "http://192.0.2.7:8750";
    EXPECT_EQ(clock.send(marking, request).status, 403);
    request.cookies = "watch_token=" + std::string(64, 'b');
    EXPECT_EQ(clock.send(marking, request).status, 403);
    EXPECT_EQ(fileOf(session), "(none)");
    request.cookies = "watch_token=" + token;
    EXPECT_EQ(clock.send(marking, request).status, 200);
}

std::vector<MarkLine> linesOf(const fs::path& session) {
    return parseMarks(eegtest::readFile(session / MARKS_FILE_NAME), "marks.tsv").lines;
}

TEST(Marking, AMarkStandsAtTheSamplesTheWindowsHoldWhenItArrives) {
    const fs::path session = sessionWith(1000);
    Marking marking(settingsOf(session));
    Clock clock;
    ASSERT_EQ(clock.send(marking, post("/marks/start/1")).status, 200);
    eegtest::appendFile(session / "window_files" / "w1", samples(24));
    const MarkReply reply = clock.send(marking, post("/marks/start/2"));
    ASSERT_EQ(reply.status, 200) << reply.body;
    // A line without its line end is not a sample yet.
    eegtest::appendFile(session / "window_files" / "w1", samples(4120 - 24 - 1000) + "3.2");
    eegtest::appendFile(session / "window_files" / "w1", std::string("0\t0\n") + samples(1000 - 1));
    eegtest::writeFile(session / "window_files" / "w2", samples(30) + "1.5");
    ASSERT_EQ(clock.send(marking, post("/marks/end")).status, 200);
    const std::vector<MarkLine> lines = linesOf(session);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].sample, 1000);
    EXPECT_EQ(lines[0].condition, "eyes closed");
    EXPECT_EQ(lines[1].sample, 1024);
    EXPECT_EQ(lines[1].action, MarkAction::START);
    EXPECT_EQ(lines[1].condition, "eyes open");
    EXPECT_EQ(lines[2].sample, 5150);
    EXPECT_EQ(lines[2].action, MarkAction::END);
    EXPECT_EQ(lines[2].condition, "n/a");
    EXPECT_EQ(lines[0].recording, lines[2].recording);
    const std::string text = eegtest::readFile(session / MARKS_FILE_NAME);
    EXPECT_NE(text.find("\n1024\t2\t"), std::string::npos) << text;
    EXPECT_NE(text.find("\n5150\t10.05859375\t"), std::string::npos) << text;
}

TEST(Marking, RefusalsAndNothingChangedAreSaid) {
    const fs::path empty = sessionWith(0);
    Marking early(settingsOf(empty));
    Clock clock;
    MarkReply reply = clock.send(early, post("/marks/start/1"));
    EXPECT_EQ(reply.status, 409);
    EXPECT_NE(reply.body.find("\"message\":\"no signal yet\""), std::string::npos) << reply.body;
    EXPECT_EQ(fileOf(empty), "(none)");

    const fs::path session = sessionWith(600);
    Marking marking(settingsOf(session));
    reply = clock.send(marking, post("/marks/end"));
    EXPECT_EQ(reply.status, 409);
    EXPECT_NE(reply.body.find("no condition is running"), std::string::npos) << reply.body;
    reply = clock.send(marking, post("/marks/undo"));
    EXPECT_EQ(reply.status, 409);
    EXPECT_NE(reply.body.find("nothing to undo"), std::string::npos) << reply.body;
    EXPECT_EQ(fileOf(session), "(none)");
    ASSERT_EQ(clock.send(marking, post("/marks/start/3")).status, 200);
    const std::string once = fileOf(session);
    reply = clock.send(marking, post("/marks/start/3"));
    EXPECT_EQ(reply.status, 200);
    EXPECT_NE(reply.body.find("'arithmetic' is running already; nothing changed"), std::string::npos) << reply.body;
    EXPECT_EQ(fileOf(session), once);
}

TEST(Marking, UndoTakesBackOneMarkAtATime) {
    const fs::path session = sessionWith(600);
    Marking marking(settingsOf(session));
    Clock clock;
    for (const char* path : {"/marks/start/1", "/marks/start/2", "/marks/end", "/marks/undo"}) {
        ASSERT_EQ(clock.send(marking, post(path)).status, 200) << path;
    }
    std::string json = marking.marksJson();
    EXPECT_NE(json.find("\"running\":{\"condition\":\"eyes open\",\"key\":2,\"start\":600,"), std::string::npos)
        << json;
    EXPECT_NE(json.find("\"spans\":[{\"condition\":\"eyes closed\",\"key\":1,\"start\":600,\"end\":600,"),
              std::string::npos)
        << json;
    ASSERT_EQ(clock.send(marking, post("/marks/undo")).status, 200);
    ASSERT_EQ(clock.send(marking, post("/marks/undo")).status, 200);
    json = marking.marksJson();
    EXPECT_NE(json.find("\"running\":null"), std::string::npos) << json;
    EXPECT_NE(json.find("\"spans\":[]"), std::string::npos) << json;
    EXPECT_EQ(clock.send(marking, post("/marks/undo")).status, 409);
    EXPECT_EQ(linesOf(session).size(), 6u);
}

TEST(Marking, AtMostTenMarksASecond) {
    const fs::path session = sessionWith(600);
    Marking marking(settingsOf(session));
    const Steady::time_point start = Steady::now();
    int written = 0;
    int refused = 0;
    for (int k = 0; k < 100; ++k) {
        const MarkReply reply = marking.answer(post(k % 2 == 0 ? "/marks/start/1" : "/marks/start/2"),
                                               start + milliseconds(k * 9), std::chrono::system_clock::now());
        (reply.status == 200 ? written : refused) += 1;
        if (reply.status != 200) {
            EXPECT_EQ(reply.status, 429);
        }
    }
    EXPECT_EQ(written, 10);
    EXPECT_EQ(refused, 90);
    EXPECT_EQ(linesOf(session).size(), 10u);
    EXPECT_EQ(marking.answer(post("/marks/end"), start + milliseconds(2000), std::chrono::system_clock::now()).status,
              200);
}

TEST(Marking, AWatchStartedAnewGoesOnFromTheFile) {
    const fs::path session = sessionWith(600);
    {
        Marking marking(settingsOf(session));
        Clock clock;
        ASSERT_EQ(clock.send(marking, post("/marks/start/2")).status, 200);
    }
    eegtest::appendFile(session / "window_files" / "w1", samples(100));
    Marking again(settingsOf(session));
    EXPECT_NE(again.marksJson().find("\"running\":{\"condition\":\"eyes open\",\"key\":2,\"start\":600,"),
              std::string::npos)
        << again.marksJson();
    EXPECT_NE(again.marksJson().find("\"samples\":700,"), std::string::npos) << again.marksJson();
    Clock clock;
    ASSERT_EQ(clock.send(again, post("/marks/end")).status, 200);
    EXPECT_EQ(linesOf(session).size(), 2u);
}

TEST(Marking, ANewRecordingHasMarksOfItsOwn) {
    const fs::path session = sessionWith(600);
    Marking marking(settingsOf(session));
    Clock clock;
    ASSERT_EQ(clock.send(marking, post("/marks/start/1")).status, 200);
    fs::remove_all(session / "window_files");
    EXPECT_NE(marking.marksJson().find("\"running\":null"), std::string::npos);
    EXPECT_EQ(clock.send(marking, post("/marks/end")).status, 409);
    fs::create_directories(session / "window_files");
    eegtest::writeFile(session / "window_files" / "w1", "-5.05\t0\n" + samples(40));
    EXPECT_EQ(clock.send(marking, post("/marks/end")).status, 409) << "nothing runs in the new one";
    ASSERT_EQ(clock.send(marking, post("/marks/start/3")).status, 200);
    const std::vector<MarkLine> lines = linesOf(session);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].recording, lines[1].recording);
    EXPECT_EQ(lines[1].sample, 41);
}

TEST(Marking, AFailedWriteIsToldAndNoMarkShown) {
    EEG_SKIP_WITHOUT_FULL_DISK();
    const fs::path session = sessionWith(600);
    Marking marking(settingsOf(session));
    ASSERT_TRUE(eegtest::placeOnFullDisk(session / MARKS_FILE_NAME));
    Clock clock;
    const MarkReply reply = clock.send(marking, post("/marks/start/1"));
    EXPECT_EQ(reply.status, 500);
    EXPECT_NE(reply.body.find("not marked: "), std::string::npos) << reply.body;
    EXPECT_NE(reply.body.find("No space left on device"), std::string::npos) << reply.body;
    EXPECT_NE(reply.body.find("\"running\":null"), std::string::npos) << reply.body;
    EXPECT_NE(marking.marksJson().find("\"marks\":0,"), std::string::npos);
}

TEST(Marking, TheServedPageCarriesTheSecretAndMarksJsonTheConditions) {
    const std::string page = "<head>\n<meta name=\"watch-mark\" content=\"\">\n</head>";
    EXPECT_EQ(pageWithSecret(page, SECRET),
              std::string("<head>\n<meta name=\"watch-mark\" content=\"") + SECRET + "\">\n</head>");
    const std::string secret = makeMarkSecret();
    EXPECT_GE(secret.size() * 4, 128u);
    EXPECT_NE(secret, makeMarkSecret());
    const fs::path session = sessionWith(10);
    Marking marking(MarkingSettings{session, parseConditions("a<b,eyes closed 1,eyes closed 2"), 8750, "", SECRET});
    const std::string json = marking.marksJson();
    EXPECT_NE(json.find("\"conditions\":[\"a\\u003cb\",\"eyes closed 1\",\"eyes closed 2\"]"), std::string::npos)
        << json;
    EXPECT_NE(json.find("\"warnings\":[\"'eyes closed 1' and 'eyes closed 2' begin"), std::string::npos) << json;
    EXPECT_EQ(json.find(SECRET), std::string::npos);
}

// Two tabs marking at once: each mark is taken whole, one at a time, and the
// file holds exactly the marks answered as written.
TEST(Marking, TwoTabsMarkingAtOnceLoseNothing) {
    const fs::path session = sessionWith(600);
    Marking marking(settingsOf(session));
    std::atomic<int> written{0};
    const auto tab = [&](int first) {
        for (int k = 0; k < 8; ++k) {
            const MarkReply reply = marking.answer(post("/marks/start/" + std::to_string((first + k) % 3 + 1)),
                                                   Steady::now(), std::chrono::system_clock::now());
            EXPECT_TRUE(reply.status == 200 || reply.status == 429) << reply.body;
            if (reply.status == 200 && reply.body.find("nothing changed") == std::string::npos) ++written;
            std::this_thread::sleep_for(milliseconds(260));
        }
    };
    std::thread one(tab, 0);
    std::thread two(tab, 1);
    one.join();
    two.join();
    EXPECT_GE(written.load(), 8);
    EXPECT_EQ(linesOf(session).size(), static_cast<std::size_t>(written.load()));
    EXPECT_EQ(eegtest::readFile(session / MARKS_FILE_NAME).back(), '\n');
}

TEST(Marking, KeptSamplesCountFullWindowsAndWholeLines) {
    const fs::path session = sessionWith(5120);
    EXPECT_EQ(keptSamplesNow(session), 5120);
    eegtest::writeFile(session / "window_files" / "w2", samples(7) + "2.");
    EXPECT_EQ(keptSamplesNow(session), 5127);
    EXPECT_EQ(keptSamplesNow(sessionWith(0)), 0);
}

}  // namespace
