// The built recorder, run as a user runs it: in a folder of its own with the
// companion TAV beside it, the stand-in headset library configured through
// its environment variables, and ended by Ctrl+C or a shutdown signal.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "full_disk.h"
#include "process_runner.h"
#include "program_guard.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using eegtest::Environment;
using eegtest::RunResult;
using eegtest::StartedProgram;
using eegtest::textMode;

// At the 512 samples a second that the paced replay below counts on, a window spans 10 s.
// expectedWindows() cuts and the Ctrl+C test counts by this number, so it has to equal the
// recorder's own window length.
constexpr int WINDOW_SAMPLES = 5120;

// The path is relative to the recorder's folder, so file checks join it to `folder`. It also
// stands in an expected error message, which is why it uses the platform's separator. Windows are
// numbered from 1.
std::string windowPath(int window) {
    return std::string("window_files") + eegtest::kPathSeparator + "w" + std::to_string(window);
}

// The companion shares the console; its lines are left out of the recorder's,
// which keep their line ends.
std::string recorderLines(const std::string& output) {
    std::istringstream in(output);
    std::string line;
    std::string kept;
    // getline takes off the '\n' alone, so a '\r' before it stays in `line` and the "\n" added
    // below restores the original line end. A last line without a line end would gain one.
    while (std::getline(in, line)) {
        if (line.rfind("TAV: ", 0) != 0) kept += line + "\n";
    }
    return kept;
}

using eegtest::splitLines;

// Gives a test a folder of its own and the steps to run the recorder there. The usual order is to
// prepare files, place the companion, start, guard the process, wait for the headset to fall
// silent, stop the recorder, and then read what it left.
class Recorder : public ::testing::Test {
protected:
    fs::path folder;

    void SetUp() override {
        folder = eegtest::freshFolder();
        fs::create_directory(folder / "window_files");
    }

    // Not part of SetUp(), because one start-up case needs the companion to be absent. copy_file
    // throws if the target exists, so call this once per folder, outside any loop over runs.
    void placeCompanion() {
        fs::copy_file(COMPANION_PROGRAM, folder / fs::path(COMPANION_PROGRAM).filename());
    }

    // A "\n" answers the pause after a failure; an empty text serves runs that a signal ends. The
    // file lies outside the recorder's folder, and a later call overwrites it, so runs in one test
    // must follow one another.
    fs::path typed(const std::string& text) {
        const fs::path input = folder.parent_path() / "io" / "typed.txt";
        eegtest::writeFile(input, text);
        return input;
    }

    // Returns while the recorder is still running. Put a ProgramGuard on the result straight away:
    // a failing ASSERT leaves the test early, and the guard then ends the processes.
    StartedProgram start(const fs::path& input, const Environment& environment) {
        return eegtest::startProgram(SAMPLER_PROGRAM, folder, input, environment);
    }

    std::string file(const std::string& name) {
        return eegtest::readFile(folder / name);
    }

    // Waits until the stand-in headset has delivered every sample it will.
    bool headsetFellSilent() {
        // The data log is polled for up to 60 s. A dataLog.txt left by an earlier run in the same
        // folder would satisfy this at once, so a test that starts the recorder repeatedly has to
        // delete it between runs.
        return eegtest::waitFor(
            [&] { return file("dataLog.txt").find("silent after") != std::string::npos; }, 60s);
    }

    // Reads the shared console file afresh on each poll, because the companion can write this line
    // after the recorder has ended and its RunResult was taken.
    bool companionEnded(StartedProgram& recorder) {
        return eegtest::waitFor(
            [&] { return eegtest::readFile(recorder.output).find("TAV: recorder ended") !=
                         std::string::npos; },
            20s);
    }
};

// --- start-up failures --------------------------------------------------------

struct StartupCase {
    const char* name;
    bool companion;
    Environment environment;
    // What follows the loading line, written with plain '\n'; the test converts the line ends with
    // textMode().
    std::string console;
    const char* onFullDisk = nullptr;  // a file the recorder writes, placed on a full disk
};

// The texts are compared whole, so they must match the recorder's messages letter for letter. Port
// 0 leaves the headset unreachable because the scan starts at 1, while the full-disk case needs a
// port that answers, as com_port.txt is written only after one is found.
const StartupCase startupCases[] = {
    {"NegativeConnectionId", true, {{"THINKGEAR_SIM_CONNECTION_ID", "-5"}},
     "Sampler: TG_GetNewConnectionID() returined -5.\n"},
    {"StreamLogRefused", true, {{"THINKGEAR_SIM_STREAM_LOG_RESULT", "-3"}},
     "Sampler: TG_SetStreamLog() returned -3.\n"},
    {"DataLogRefused", true, {{"THINKGEAR_SIM_DATA_LOG_RESULT", "-4"}},
     "Sampler: TG_SetDataLog() returined -4.\n"},
    {"NoHeadsetOnAnyPort", true, {{"THINKGEAR_SIM_PORT", "0"}},
     "Sampler: could not connect to a device.\n"},
    {"CompanionMissing", false, {}, "Sampler: Unable to run subprocess\n"},
    {"PortFileOnAFullDisk", true, {{"THINKGEAR_SIM_PORT", "2"}},
     "Sampler: Unable to close com port file com_port.txt after writing.\n", "com_port.txt"},
};

// GoogleTest finds this overload through the type's namespace and prints the case name in failure
// messages instead of the bytes of the struct.
void PrintTo(const StartupCase& c, std::ostream* out) {
    *out << c.name;
}

// WithParamInterface adds the parameter without a second ::testing::Test base, which TestWithParam
// would bring in beside the one Recorder already has.
class RecorderStartup : public Recorder, public ::testing::WithParamInterface<StartupCase> {};

TEST_P(RecorderStartup, FailureIsReportedThenPausesAndEndsWithMinusOne) {
    const StartupCase& c = GetParam();
    if (c.onFullDisk != nullptr) {
        EEG_SKIP_WITHOUT_FULL_DISK();
        ASSERT_TRUE(eegtest::placeOnFullDisk(folder / c.onFullDisk));
    }
    if (c.companion) placeCompanion();
    // Its absence at the end shows that the folder had been emptied before the failure, whichever
    // case ran.
    eegtest::writeFile(folder / "window_files" / "stale.txt", "old");
    // Held input stays open with nothing typed, so the pause can be observed. An input file with a
    // line end in it would answer the pause at once.
    eegtest::HeldInput input = eegtest::holdInput(folder);
    StartedProgram recorder = start(input.path, c.environment);
    const eegtest::ProgramGuard guard(recorder);

    // The pause: the recorder waits for Enter after its message.
    const std::string expected = textMode("Loading application ....\n" + c.console);
    EXPECT_TRUE(eegtest::waitFor(
        [&] { return recorderLines(eegtest::readFile(recorder.output)) == expected; }, 20s));
    // The message alone does not prove a pause, since it is printed first. A recorder that did not
    // wait for Enter has these 300 ms to end, and the isRunning() check would then fail.
    std::this_thread::sleep_for(300ms);
    EXPECT_TRUE(eegtest::isRunning(recorder));
    eegtest::typeInput(input, "\n");
    const RunResult result = eegtest::waitForProgram(recorder, 20s);
    eegtest::releaseInput(input);

    EXPECT_EQ(result.status, -1);
    EXPECT_EQ(recorderLines(result.output), expected);
    EXPECT_FALSE(fs::exists(folder / "window_files" / "stale.txt"));
    EXPECT_FALSE(fs::exists(folder / windowPath(1)));
    // The companion is started before the headset library's logs are set up, so a failed start
    // leaves no stream log behind.
    if (!c.companion) {
        EXPECT_FALSE(fs::exists(folder / "streamLog.txt"));
    }
}

// The case name becomes part of the test name, so it must be unique in the table and made of
// letters and digits.
INSTANTIATE_TEST_SUITE_P(Cases, RecorderStartup, ::testing::ValuesIn(startupCases),
                         [](const auto& test) { return std::string(test.param.name); });

TEST_F(Recorder, WindowFolderThatCannotBeEmptiedIsReported) {
    placeCompanion();
    const Environment unclearable = eegtest::makeWindowFolderUnclearable(folder);
    StartedProgram recorder = start(typed("\n"), unclearable);
    const eegtest::ProgramGuard guard(recorder);
    const RunResult result = eegtest::waitForProgram(recorder, 20s);
    EXPECT_EQ(result.status, -1);
    // Compared without recorderLines(), so a line from the companion would fail this too: it must
    // not have been started, although it is in place.
    EXPECT_EQ(result.output,
              textMode("Loading application ....\n"
                       "Sampler: Unable to initialize window_files directory\n"));
}

// Emptying a missing folder succeeds (del, too, reports success), and the
// first window then names the path it could not open.
TEST_F(Recorder, MissingWindowFolderIsLeftForTheFirstWindowToReport) {
    placeCompanion();
    fs::remove(folder / "window_files");
    StartedProgram recorder = start(typed("\n"), {{"THINKGEAR_SIM_SPEED", "max"}});
    const eegtest::ProgramGuard guard(recorder);
    const RunResult result = eegtest::waitForProgram(recorder, 20s);
    EXPECT_EQ(result.status, -1);
    EXPECT_EQ(recorderLines(result.output),
              textMode("Loading application ....\n"
                       "Sampler: Unable to open window file " + windowPath(1) +
                       " for writing.\n"));
    // The recorder must not create the missing folder on its own.
    EXPECT_FALSE(fs::exists(folder / "window_files"));
}

TEST_F(Recorder, NoHeadsetMeansEveryPortTriedInOrder) {
    placeCompanion();
    StartedProgram recorder = start(typed("\n"), {{"THINKGEAR_SIM_PORT", "0"}});
    const eegtest::ProgramGuard guard(recorder);
    const RunResult result = eegtest::waitForProgram(recorder, 30s);
    EXPECT_EQ(result.status, -1);
    EXPECT_EQ(recorderLines(result.output),
              textMode("Loading application ....\nSampler: could not connect to a device.\n"));
    std::string expected;
    // The escapes spell \\.\COM1 to \\.\COM256, the Windows device form, which port numbers above
    // 9 need. The result -2 is a refused connection; a port that opens logs 0.
    for (int port = 1; port <= 256; ++port) expected += "connect \\\\.\\COM" + std::to_string(port) + " -2\n";
    EXPECT_EQ(file("streamLog.txt"), textMode(expected));
    EXPECT_FALSE(fs::exists(folder / "com_port.txt"));
}

// --- recording ----------------------------------------------------------------

struct Sample {
    int raw;
    // 200 and above is poor signal, and such samples are dropped.
    int quality;
};

// Counts within +-1000 convert exactly to a multiple of 0.2197265625 µV.
std::vector<Sample> makeRecording(int count) {
    std::vector<Sample> samples;
    for (int i = 0; i < count; ++i) {
        // Runs from -1000 to 1000 in steps of 37 with wrap-around: i = 0 gives -1000, i = 1 gives
        // -963, i = 55 gives -966. As 37 and 2001 share no factor, a value returns only after 2001
        // samples, so a lost or doubled line shows up in the comparison.
        const int raw = (i * 37) % 2001 - 1000;
        // Two poor stretches, of 100 and of 3 samples, give the two pairs of messages the replay
        // test expects. Poor figures run from 200 to 255 and good ones from 0 to 198, so both
        // sides of the limit occur.
        const bool poor = (i >= 6000 && i < 6100) || (i >= 9000 && i < 9003);
        samples.push_back({raw, poor ? 200 + i % 56 : i % 199});
    }
    return samples;
}

std::string recordingText(const std::vector<Sample>& samples) {
    std::string text;
    for (const Sample& s : samples) text += std::to_string(s.raw) + " " + std::to_string(s.quality) + "\n";
    return text;
}

// The first sample delivered only proves that the port answers; the windows
// start with the second.
std::vector<std::string> expectedWindows(const std::vector<Sample>& samples, std::size_t limit) {
    // `limit` is the number of samples delivered and must not exceed the recording's size. Poor
    // samples are skipped before the window check, whereas the recorder opens the next window even
    // for a dropped sample; the two agree as long as a good sample still follows.
    std::vector<std::string> windows;
    // Starting as if a window were full makes the first good sample open w1.
    int inWindow = WINDOW_SAMPLES;
    for (std::size_t i = 1; i < limit; ++i) {
        if (samples[i].quality >= 200) continue;
        if (inWindow == WINDOW_SAMPLES) {
            windows.emplace_back();
            inWindow = 0;
        }
        char line[64];
        // Raw 100 gives 21.97265625 and is written as 21.97; raw -1000 gives -219.7265625 and is
        // written as -219.73.
        std::snprintf(line, sizeof line, "%4.2f\t0\n", samples[i].raw * 0.2197265625);
        windows.back() += textMode(line);
        ++inWindow;
    }
    return windows;
}

// Compares two windows line by line and reports the first difference only.
void expectSameLines(const std::string& actual, const std::string& expected, std::size_t window) {
    // The size check also catches differences in line ends. The ASSERT on the line count protects
    // got[i] below; it leaves this helper only, so the caller goes on to the next window.
    EXPECT_EQ(actual.size(), expected.size()) << "window " << window;
    const std::vector<std::string> got = splitLines(actual);
    const std::vector<std::string> want = splitLines(expected);
    ASSERT_EQ(got.size(), want.size()) << "lines in window " << window;
    for (std::size_t i = 0; i < want.size(); ++i) {
        ASSERT_EQ(got[i], want[i]) << "window " << window << ", line " << i + 1;
    }
}

struct ReplayCase {
    const char* name;
    const char* readErrorEvery;
};

void PrintTo(const ReplayCase& c, std::ostream* out) {
    *out << c.name;
}

class RecorderReplay : public Recorder, public ::testing::WithParamInterface<ReplayCase> {};

TEST_P(RecorderReplay, WritesEveryAcceptedSampleAndClosesTheLastWindowOnShutdown) {
    const std::vector<Sample> recording = makeRecording(12000);
    // Less than the whole recording, so the last sample delivered is known exactly and lies inside
    // a window that the shutdown has to close.
    const std::size_t limit = 11500;
    eegtest::writeFile(folder / "recording.txt", recordingText(recording));
    placeCompanion();
    StartedProgram recorder = start(typed(""), {{"THINKGEAR_SIM_REPLAY", "recording.txt"},
                                                {"THINKGEAR_SIM_SPEED", "max"},
                                                {"THINKGEAR_SIM_SAMPLE_LIMIT", std::to_string(limit)},
                                                {"THINKGEAR_SIM_READ_ERROR_EVERY",
                                                 GetParam().readErrorEvery}});
    const eegtest::ProgramGuard guard(recorder);
    ASSERT_TRUE(headsetFellSilent());
    eegtest::terminateProgram(recorder);
    const RunResult result = eegtest::waitForProgram(recorder, 20s);

    EXPECT_EQ(result.status, -1);
    // Both cases expect the same console and windows: a failed read must neither lose a sample nor
    // count as a change of signal.
    EXPECT_EQ(recorderLines(result.output),
              textMode("Loading application ....\n"
                       "Sampler: Poor signal\nSampler: Signal resolved\n"
                       "Sampler: Poor signal\nSampler: Signal resolved\n"));
    const std::vector<std::string> expected = expectedWindows(recording, limit);
    // 11500 samples less the first and the 103 poor ones leave 11396: two windows of 5120 and a
    // third of 1156.
    ASSERT_EQ(expected.size(), 3u);
    for (std::size_t k = 0; k < expected.size(); ++k) {
        expectSameLines(file(windowPath(static_cast<int>(k) + 1)), expected[k], k + 1);
    }
    EXPECT_FALSE(fs::exists(folder / windowPath(4)));
    EXPECT_EQ(file("com_port.txt"), textMode("3\n"));
}

INSTANTIATE_TEST_SUITE_P(Cases, RecorderReplay,
                         ::testing::Values(ReplayCase{"EveryReadServed", "0"},
                                           ReplayCase{"EveryThirdReadFails", "3"}),
                         [](const auto& test) { return std::string(test.param.name); });

// The window's last write marks its last sample: the lines before the signal
// turned poor reach the disk then, so a recorder stopped long after leaves
// that time, not its own end, as the window's last write. (2 s of good
// signal at the headset's pace, 1,023 lines after the first packet that
// port discovery takes, 63 of them past the last block of 64.)
TEST_F(Recorder, TheLastWindowsLastWriteIsWhenTheSignalTurnedPoor) {
    std::vector<Sample> recording(2 * 512, Sample{100, 0});
    // resize() fills only the added half, so 1024 good samples are followed by 1024 poor ones.
    recording.resize(4 * 512, Sample{100, 200});
    eegtest::writeFile(folder / "recording.txt", recordingText(recording));
    placeCompanion();
    StartedProgram recorder = start(typed(""), {{"THINKGEAR_SIM_REPLAY", "recording.txt"}});
    const eegtest::ProgramGuard guard(recorder);
    ASSERT_TRUE(headsetFellSilent());
    std::this_thread::sleep_for(3s);
    // Taken before the signal is sent, so that a write made while closing would be later than this
    // and fail the check below.
    const auto stopped = fs::file_time_type::clock::now();
    eegtest::terminateProgram(recorder);
    eegtest::waitForProgram(recorder, 20s);
    EXPECT_EQ(splitLines(file(windowPath(1))).size(), 1023u);
    // The signal turned poor at least 2 s of poor signal and 3 s of silence before the stop.
    const auto lastWrite = fs::last_write_time(folder / windowPath(1));
    EXPECT_LT(lastWrite, stopped - 4s) << std::chrono::duration<double>(stopped - lastWrite).count();
}

TEST_F(Recorder, StreamLogShowsRememberedPortThenTheScan) {
    eegtest::writeFile(folder / "com_port.txt", textMode("9\n"));
    placeCompanion();
    // COM9 accepts the connection but delivers nothing, so a logged result of 0 is not enough: the
    // recorder goes on to scan from COM1 and then replaces the remembered 9 with 5.
    StartedProgram recorder = start(typed(""), {{"THINKGEAR_SIM_PORT", "5"},
                                                {"THINKGEAR_SIM_SILENT_PORTS", "9"},
                                                {"THINKGEAR_SIM_SPEED", "max"},
                                                {"THINKGEAR_SIM_SAMPLE_LIMIT", "10"}});
    const eegtest::ProgramGuard guard(recorder);
    ASSERT_TRUE(headsetFellSilent());
    eegtest::terminateProgram(recorder);
    EXPECT_EQ(eegtest::waitForProgram(recorder, 20s).status, -1);
    EXPECT_EQ(splitLines(file("streamLog.txt")),
              (std::vector<std::string>{"connect \\\\.\\COM9 0", "connect \\\\.\\COM1 -2",
                                        "connect \\\\.\\COM2 -2", "connect \\\\.\\COM3 -2",
                                        "connect \\\\.\\COM4 -2", "connect \\\\.\\COM5 0"}));
    EXPECT_EQ(file("com_port.txt"), textMode("5\n"));
    // The first of the ten samples went to proving that COM5 answers.
    EXPECT_EQ(splitLines(file(windowPath(1))).size(), 9u);
}

TEST_F(Recorder, OddPortFilesAreTriedAsGivenOrSkipped) {
    // -5 and 0 name ports no headset answers on: tried once, then the scan.
    // A number beyond int and text name no port: straight to the scan.
    const struct {
        const char* content;
        std::vector<std::string> connects;
    } cases[] = {
        {"-5\n", {"connect \\\\.\\COM-5 -2", "connect \\\\.\\COM1 -2", "connect \\\\.\\COM2 0"}},
        {"0\n", {"connect \\\\.\\COM0 -2", "connect \\\\.\\COM1 -2", "connect \\\\.\\COM2 0"}},
        {"99999999999\n", {"connect \\\\.\\COM1 -2", "connect \\\\.\\COM2 0"}},
        {"port two\n", {"connect \\\\.\\COM1 -2", "connect \\\\.\\COM2 0"}},
    };
    placeCompanion();
    for (const auto& c : cases) {
        // Written anew for each case, because the run before has saved port 2 in it.
        eegtest::writeFile(folder / "com_port.txt", textMode(c.content));
        fs::remove(folder / "streamLog.txt");
        StartedProgram recorder = start(typed(""), {{"THINKGEAR_SIM_PORT", "2"},
                                                    {"THINKGEAR_SIM_SPEED", "max"},
                                                    {"THINKGEAR_SIM_SAMPLE_LIMIT", "10"}});
        const eegtest::ProgramGuard guard(recorder);
        ASSERT_TRUE(headsetFellSilent()) << c.content;
        eegtest::terminateProgram(recorder);
        EXPECT_EQ(eegtest::waitForProgram(recorder, 20s).status, -1) << c.content;
        EXPECT_EQ(splitLines(file("streamLog.txt")), c.connects) << c.content;
        EXPECT_EQ(file("com_port.txt"), textMode("2\n")) << c.content;
        // Otherwise headsetFellSilent() would find the old text in the next round and the recorder
        // would be stopped too early.
        fs::remove(folder / "dataLog.txt");
    }
}

TEST_F(Recorder, FolderIsEmptiedBeforeTheCompanionStartsAndItMarksCompleteWindows) {
    eegtest::writeFile(folder / "window_files" / "stale.txt", "old");
    eegtest::writeFile(folder / "window_files" / "w7", "1.00\t0\n");
    // Emptying covers the files directly in the folder; a subfolder and its contents must survive,
    // and the companion does not count it among the other files.
    fs::create_directories(folder / "window_files" / "keep");
    eegtest::writeFile(folder / "window_files" / "keep" / "inner.txt", "kept");
    placeCompanion();
    StartedProgram recorder = start(typed(""), {{"THINKGEAR_SIM_SPEED", "max"},
                                                {"THINKGEAR_SIM_SAMPLE_LIMIT", "16000"}});
    const eegtest::ProgramGuard guard(recorder);
    ASSERT_TRUE(headsetFellSilent());
    eegtest::interruptProgram(recorder);
    const RunResult result = eegtest::waitForProgram(recorder, 20s);
    EXPECT_EQ(result.status, -1);
    // The markers and the console are read only after the companion has finished, since it may
    // still be writing when the recorder is gone.
    ASSERT_TRUE(companionEnded(recorder));

    const std::string console = eegtest::readFile(recorder.output);
    EXPECT_NE(console.find("TAV: watching window_files, 0 other files present"), std::string::npos)
        << console;
    EXPECT_FALSE(fs::exists(folder / "window_files" / "stale.txt"));
    EXPECT_EQ(eegtest::readFile(folder / "window_files" / "keep" / "inner.txt"), "kept");
    // 16000 samples less one poor second make three full windows and a part:
    // the companion marks the three complete ones.
    const std::vector<std::string> markers = splitLines(file("markers.txt"));
    ASSERT_EQ(markers.size(), 3u) << file("markers.txt");
    // A window number, a space and a figure from 0.0000 to 1.0000 with four decimals. The figure
    // is checked for form and range only, the number for running 1, 2, 3.
    const std::regex marker(R"(([0-9]+) (0\.[0-9]{4}|1\.0000))");
    for (std::size_t k = 0; k < markers.size(); ++k) {
        std::smatch match;
        ASSERT_TRUE(std::regex_match(markers[k], match, marker)) << markers[k];
        EXPECT_EQ(match[1].str(), std::to_string(k + 1));
    }
}

// What every test here relies on when it fails half-way: the guard ends the
// recorder and its companion together, so the companion never outlives the
// recorder to report that it ended.
TEST_F(Recorder, GuardEndsTheRecorderAndItsCompanionTogether) {
    placeCompanion();
    StartedProgram recorder = start(typed(""), {{"THINKGEAR_SIM_SPEED", "40"}});
    {
        // The inner block ends the guard's life, and with it both processes, before the checks
        // below. Waiting for the companion's first line matters: if it had not started, the
        // missing end message would prove nothing.
        const eegtest::ProgramGuard guard(recorder);
        ASSERT_TRUE(eegtest::waitFor(
            [&] { return eegtest::readFile(recorder.output).find("TAV: watching") != std::string::npos; },
            30s));
    }
    EXPECT_FALSE(eegtest::isRunning(recorder));
    // Gives a companion that survived the time to notice the recorder's end and report it.
    std::this_thread::sleep_for(1s);
    EXPECT_EQ(eegtest::readFile(recorder.output).find("TAV: recorder ended"), std::string::npos)
        << "the companion outlived the recorder";
}

TEST_F(Recorder, CtrlCEndsAtOnceWithoutPauseAndLeavesEveryLineComplete) {
    placeCompanion();
    // Nothing is typed before the recorder has ended, so one that paused for Enter would not
    // finish within the 10 s allowed below.
    eegtest::HeldInput input = eegtest::holdInput(folder);
    StartedProgram recorder = start(input.path, {{"THINKGEAR_SIM_SPEED", "40"}});
    const eegtest::ProgramGuard guard(recorder);
    // Once w2 exists, there is at least one complete window to check besides the one cut off by
    // the interrupt.
    ASSERT_TRUE(eegtest::waitFor([&] { return fs::exists(folder / windowPath(2)); }, 30s));
    // Messages show while the recorder runs, also when its console is a file.
    const std::string loading = eegtest::textMode("Loading application ....\n");
    EXPECT_NE(eegtest::readFile(recorder.output).find(loading), std::string::npos);
    eegtest::interruptProgram(recorder);
    const RunResult result = eegtest::waitForProgram(recorder, 10s);
    eegtest::releaseInput(input);
    EXPECT_EQ(result.status, -1);

    const std::regex line(R"(-?[0-9]+\.[0-9]{2}\t0)");
    int window = 1;
    // Every window with a successor must be full. With w1 to w3 on disk this checks w1 and w2 and
    // leaves `window` at 3, the one that was open when the interrupt came.
    for (; fs::exists(folder / windowPath(window + 1)); ++window) {
        EXPECT_EQ(splitLines(file(windowPath(window))).size(),
                  static_cast<std::size_t>(WINDOW_SAMPLES));
    }
    const std::string last = file(windowPath(window));
    // An empty file would make the substr() start below wrap around.
    ASSERT_FALSE(last.empty());
    EXPECT_EQ(last.substr(last.size() - std::string(eegtest::kLineEnd).size()), eegtest::kLineEnd);
    const std::vector<std::string> lastLines = splitLines(last);
    EXPECT_LE(lastLines.size(), static_cast<std::size_t>(WINDOW_SAMPLES));
    for (const std::string& text : lastLines) ASSERT_TRUE(std::regex_match(text, line)) << text;
}

}  // namespace
