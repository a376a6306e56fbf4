// The recording's state as /state.json gives it, for a scripted recording of
// each kind while watch follows it: the program itself, with the writer a
// thread of this test that holds the window open as the recorder does. The
// same cases run for the Windows build under Wine, where the stopped
// recorder is told by the open that shares no writing.
#include <gtest/gtest.h>

#include <memory>
#include <regex>

#include "../../bandstats/case_name.h"
#include "program_guard.h"
#include "scripted_recording.h"
#include "watch_client.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using watchtest::ScriptedRecording;
using watchtest::SignalKind;

std::string textMember(const std::string& json, const std::string& name) {
    const std::regex pattern("\"" + name + "\":\"([^\"]*)\"");
    std::smatch match;
    return std::regex_search(json, match, pattern) ? match[1].str() : "<missing>";
}

enum class Then { WRITES, PAUSES, CLOSES, NOTHING };

struct StateCase {
    const char* what;
    SignalKind kind;
    Then then;
    const char* state;
    const char* wordsStart;
};

const StateCase STATE_CASES[] = {
    {"no recorder yet", SignalKind::GOOD, Then::NOTHING, "waiting", "Waiting for the recorder"},
    {"a good signal", SignalKind::GOOD, Then::WRITES, "recording", "Recording"},
    {"a flat line", SignalKind::FLAT, Then::WRITES, "flat", "Flat signal"},
    {"a saturated stretch", SignalKind::SATURATED, Then::WRITES, "saturated", "Saturated"},
    {"60 uV of 50 Hz", SignalKind::MAINS, Then::WRITES, "mains", "Strong mains"},
    {"300 uV blinks", SignalKind::BLINKS, Then::WRITES, "artefacts", "Large artefacts"},
    {"no samples while the writer holds the file", SignalKind::GOOD, Then::PAUSES, "no_signal", "No signal for "},
    {"the writer closed", SignalKind::GOOD, Then::CLOSES, "stopped", "Recorder stopped"},
};

void PrintTo(const StateCase& c, std::ostream* out) { *out << c.what; }

class WatchStates : public ::testing::TestWithParam<StateCase> {};

TEST_P(WatchStates, StateJsonNamesTheState) {
    const StateCase& c = GetParam();
    const fs::path folder = eegtest::freshFolder();
    const fs::path session = folder / "session";
    fs::create_directories(session);
    std::unique_ptr<ScriptedRecording> recording;
    if (c.then != Then::NOTHING) recording = std::make_unique<ScriptedRecording>(session, c.kind, 12.0);
    watchtest::Watching watching = watchtest::startWatch(folder / "watch", {session.string(), "--port", "0"});
    const eegtest::ProgramGuard guard(watching.program);
    ASSERT_GT(watching.port, 0) << watching.firstLine;
    if (c.then == Then::WRITES || c.then == Then::PAUSES) recording->start();
    if (c.then == Then::PAUSES) recording->pause();
    std::string json;
    const bool reached = eegtest::waitFor(
        [&] {
            json = watchtest::request(watching.port, "GET", "/state.json").body;
            return textMember(json, "state") == c.state;
        },
        8s);
    EXPECT_TRUE(reached) << json.substr(0, 400);
    EXPECT_EQ(textMember(json, "state_words").rfind(c.wordsStart, 0), 0u) << textMember(json, "state_words");
    EXPECT_NE(textMember(json, "reason"), "<missing>");
    EXPECT_NE(textMember(json, "reason"), "");
}

INSTANTIATE_TEST_SUITE_P(Cases, WatchStates, ::testing::ValuesIn(STATE_CASES), NameByWhat());

}  // namespace
