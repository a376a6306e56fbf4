// The recording's state as /state.json gives it, for a scripted recording of
// each kind while watch follows it: the program itself, with the writer a
// thread of this test that holds the window open as the recorder does. The
// same cases run for the Windows build under Wine, where the stopped
// recorder is told by the open that shares no writing. Last, the real
// recorder falls silent and is then stopped.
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

long long numberMember(const std::string& json, const std::string& name) {
    const std::size_t at = json.find("\"" + name + "\":");
    return at == std::string::npos ? -1 : std::atoll(json.c_str() + at + name.size() + 3);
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

// The real recorder (for the Windows build, sampler.exe under Wine) with the
// stand-in headset replaying 3 s of signal and then falling silent: while the
// recorder still holds its window the page says there is no signal, and once
// it is interrupted and has closed the window, that the recorder stopped.
TEST(WatchRecorder, NoSignalWhileTheRecorderRunsThenStopped) {
    const fs::path folder = eegtest::freshFolder();
    const fs::path session = folder / "session";
    fs::create_directories(session / "window_files");
    fs::copy_file(COMPANION_PROGRAM, session / fs::path(COMPANION_PROGRAM).filename());
    std::string replay;
    for (int n = 0; n < 3 * 512; ++n) replay += std::to_string((n * 37) % 301 - 150) + " 0\n";
    eegtest::writeFile(folder / "replay.txt", replay);
    eegtest::writeFile(folder / "recorder-input.txt", "");
    watchtest::Watching watching = watchtest::startWatch(folder / "watch", {session.string(), "--port", "0"});
    const eegtest::ProgramGuard guard(watching.program);
    ASSERT_GT(watching.port, 0) << watching.firstLine;
    eegtest::StartedProgram recorder =
        eegtest::startProgram(SAMPLER_PROGRAM, session, folder / "recorder-input.txt",
                              {{"THINKGEAR_SIM_REPLAY", (folder / "replay.txt").string()}});
    const eegtest::ProgramGuard recorderGuard(recorder);
    std::string json;
    const auto stateIs = [&](const std::string& wanted) {
        json = watchtest::request(watching.port, "GET", "/state.json").body;
        return textMember(json, "state") == wanted;
    };
    EXPECT_TRUE(eegtest::waitFor([&] { return stateIs("recording"); }, 20s)) << json.substr(0, 400);
    EXPECT_TRUE(eegtest::waitFor([&] { return stateIs("no_signal"); }, 10s)) << json.substr(0, 400);
    // The system tells that the recorder holds the window: no "cannot be told".
    EXPECT_EQ(textMember(json, "state_words").find("poor signal, or"), std::string::npos) << json.substr(0, 400);
    // The lines reach the disk at least 64 at a time: a headset that falls
    // silent with good signal may leave the last few to the window's close.
    EXPECT_GT(numberMember(json, "samples_total"), 1536 - 128) << json.substr(0, 400);
    eegtest::interruptProgram(recorder);
    eegtest::waitForProgram(recorder, 20s);
    EXPECT_TRUE(eegtest::waitFor([&] { return stateIs("stopped"); }, 5s)) << json.substr(0, 400);
    EXPECT_EQ(textMember(json, "state_words"), "Recorder stopped");
    // Port discovery takes the first packet; every later sample is on disk.
    EXPECT_GE(numberMember(json, "samples_total"), 1535) << json.substr(0, 400);
}

}  // namespace
