// The windows' wall clock: the rule on given times (creation times cannot be
// set on every system, so both of w1's branches are tried here as values),
// and the times read from files whose modification times the test sets.
#include "session/window_times.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <optional>
#include <thread>

#include "../../bandstats/case_name.h"
#include "frame/messages.h"
#include "process_runner.h"
#include "session_fixture.h"
#include "session/window_reader.h"

namespace {

namespace fs = std::filesystem;

// At this size neighbouring doubles lie about 2.4e-7 s apart, which the tolerance of 1e-6 in the
// checks allows for.
const double T0 = 1.8e9;  // 2027
// Usable as a marker because no creation offset, wall time or drop in the table is negative.
const double NONE = -1;   // no creation time

// created holds a single entry, for w1; modified, samples, wall and dropped run in parallel, one
// entry per window.
struct ClockCase {
    const char* what;
    std::vector<double> created;   // w1's, or NONE
    std::vector<double> modified;  // after T0
    std::vector<long long> samples;
    std::vector<double> wall;     // NONE: n/a
    std::vector<double> dropped;  // likewise
    double start;                 // after T0
    bool fromCreation;
};

std::vector<ClockCase> clockCases() {
    return {
        {"a live recording without drops", {0}, {10, 20, 30}, {5120, 5120, 5120},
         {10, 10, 10}, {0, 0, 0}, 0, true},
        {"signal dropped in w1 and w3", {0}, {12.5, 22.5, 40}, {5120, 5120, 5120},
         {12.5, 10, 17.5}, {2.5, 0, 7.5}, 0, true},
        {"no creation time: w1 unknown, start from its closing", {NONE}, {10, 20, 31}, {5120, 5120, 5120},
         {NONE, 10, 11}, {NONE, 0, 1}, 0, false},
        {"a copy's creation time, after w1's samples could have begun", {9}, {10, 20}, {5120, 5120},
         {NONE, 10}, {NONE, 0}, 0, false},
        {"creation exactly the samples' time before closing", {2}, {12}, {5120},
         {10}, {0}, 2, true},
        {"a stand-in at speed: closed sooner than samples arrive", {0}, {10, 10.01, 20.01}, {5120, 5120, 5120},
         {10, NONE, 10}, {0, NONE, 0}, 0, true},
        {"a little short, as a coarse clock gives: no drop", {0}, {10, 19, 30}, {5120, 5120, 5120},
         {10, 9, 11}, {0, 0, 1}, 0, true},
        {"a short last window", {0}, {10, 13}, {5120, 1000},
         {10, 3}, {0, 3 - 1000 / 512.0}, 0, true},
        {"a copy without times: all n/a, start 10 s before w1 closed", {50}, {50, 50, 50}, {5120, 5120, 700},
         {NONE, NONE, NONE}, {NONE, NONE, NONE}, 40, false},
        {"a short first and only window", {NONE}, {5}, {1024}, {NONE}, {NONE}, 3, false},
        // w1 is created at start-up, before the headset's first sample, but a
        // file system of whole seconds, or the headset's clock, may put it after.
        // The first sample then starts no later than the samples allow.
        {"w1 created a little late, within the slack of every window", {0.6}, {10, 20}, {5120, 5120},
         {9.4, 10}, {0, 0}, 0, true},
        {"w1 created exactly the slack late", {1}, {10}, {5120}, {9}, {0}, 0, true},
        {"w1 of half a second created as it was last written", {10}, {10}, {256}, {0}, {0}, 9.5, true},
        {"w1 created beyond the slack: a copy's", {1.25}, {10}, {5120}, {NONE}, {NONE}, 0, false},
    };
}

void PrintTo(const ClockCase& c, std::ostream* out) { *out << c.what; }

class WindowClock : public ::testing::TestWithParam<ClockCase> {};

TEST_P(WindowClock, FollowsTheRule) {
    const ClockCase& c = GetParam();
    std::vector<FileTimes> files;
    for (std::size_t k = 0; k < c.modified.size(); ++k) {
        // Later windows are given no creation time, since their wall time starts at the previous
        // closing. The test on k comes first because created has only one entry.
        const bool created = k == 0 && c.created[0] != NONE;
        files.push_back(FileTimes{T0 + c.modified[k], created, created ? T0 + c.created[0] : 0.0});
    }
    const RecordingClock clock = clockOfWindows(files, c.samples);
    // Fatal on a mismatch, because the loop below indexes clock.windows by the table's positions.
    ASSERT_EQ(clock.windows.size(), c.modified.size());
    double wall = 0, dropped = 0;
    for (std::size_t k = 0; k < c.wall.size(); ++k) {
        const WindowTime& time = clock.windows[k];
        EXPECT_EQ(time.known, c.wall[k] != NONE) << "w" << k + 1;
        // Unknown windows add nothing to the sums, so the clock's totals must cover the known ones
        // alone: walls of n/a, 10 and 11 give 21 s.
        if (!time.known) continue;
        EXPECT_NEAR(time.wallSeconds, c.wall[k], 1e-6) << "w" << k + 1;
        EXPECT_NEAR(time.droppedSeconds, c.dropped[k], 1e-6) << "w" << k + 1;
        wall += c.wall[k];
        dropped += c.dropped[k];
    }
    EXPECT_NEAR(clock.wallSeconds, wall, 1e-6);
    EXPECT_NEAR(clock.droppedSeconds, dropped, 1e-6);
    EXPECT_NEAR(clock.start, T0 + c.start, 1e-6);
    EXPECT_EQ(clock.startFromCreation, c.fromCreation);
}

INSTANTIATE_TEST_SUITE_P(Cases, WindowClock, ::testing::ValuesIn(clockCases()), NameByWhat());

TEST(WindowClockFiles, ReadsTheTimesTheFilesCarry) {
    const fs::path session = eegtest::freshFolder();
    fs::create_directories(session / "window_files");
    std::string full;
    for (int k = 0; k < WINDOW_SAMPLES; ++k) full += "1.10\t0\n";
    eegtest::writeFile(windowPath(session, 1), full);
    eegtest::writeFile(windowPath(session, 2), full);
    eegtest::writeFile(windowPath(session, 3), "1.10\t0\n1.10\t0\n");
    // Far enough in the past that the files' real creation, during this test, comes after w1's
    // closing and can't serve as the start.
    const double closed = 1.7e9;
    // The times are set after all the writing, because writing a file would renew its modification
    // time.
    eegtest::setLastWrite(windowPath(session, 1), closed);
    eegtest::setLastWrite(windowPath(session, 2), closed + 14.25);
    eegtest::setLastWrite(windowPath(session, 3), closed + 15);
    const RecordingClock clock = readRecordingClock(session, 3);
    ASSERT_EQ(clock.windows.size(), 3u);
    EXPECT_FALSE(clock.windows[0].known);  // made now, long after it was "closed"
    EXPECT_FALSE(clock.startFromCreation);
    EXPECT_NEAR(clock.start, closed - 10, 1e-3);
    EXPECT_TRUE(clock.windows[1].known);
    // w2 closed 14.25 s after w1 and holds 10 s of samples, which leaves 4.25 s. w3 follows 0.75 s
    // later with two samples, so nearly all of that is dropped.
    EXPECT_NEAR(clock.windows[1].droppedSeconds, 4.25, 1e-3);
    EXPECT_NEAR(clock.windows[2].wallSeconds, 0.75, 1e-3);
    EXPECT_NEAR(clock.windows[2].droppedSeconds, 0.75 - 2 / 512.0, 1e-3);
}

// Where the file system keeps creation times, a w1 made now and closed an
// hour from now takes its start from its creation. Whether it keeps them is
// asked of the file system directly, never of the reader under test, so
// that a reader taking some other time for the creation fails here.
TEST(WindowClockFiles, CreationTimeWhereTheFileSystemKeepsOne) {
    const fs::path session = eegtest::freshFolder();
    fs::create_directories(session / "window_files");
    eegtest::writeFile(windowPath(session, 1), "1.10\t0\n");
    const std::optional<double> made = eegtest::creationTimeKept(windowPath(session, 1));
    if (!made) GTEST_SKIP() << "this file system keeps no creation times";
    // File systems stamp in steps of a few milliseconds: apart by more, the
    // change of the times below cannot pass for the creation.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    eegtest::setLastWrite(windowPath(session, 1), *made + 3600);
    const std::optional<double> kept = eegtest::creationTimeKept(windowPath(session, 1));
    if (kept != made) {
        // Wine keeps none of its own: it gives the last write again.
        ASSERT_TRUE(kept);
        ASSERT_NEAR(*kept, *made + 3600, 1e-3) << "the creation time moved, but not with the last write";
        GTEST_SKIP() << "this system moves the creation time with the last write (as Wine does)";
    }
    const FileTimes times = readFileTimes(windowPath(session, 1));
    ASSERT_TRUE(times.hasCreation);
    EXPECT_NEAR(times.created, *made, 1e-6);
    EXPECT_NEAR(times.modified, *made + 3600, 1e-3);
    const RecordingClock clock = readRecordingClock(session, 1);
    EXPECT_TRUE(clock.startFromCreation);
    EXPECT_NEAR(clock.start, *made, 1e-6);
    EXPECT_NEAR(clock.windows[0].droppedSeconds, 3600 - 1 / 512.0, 1e-3);
}

// The error must carry the full path of the absent file, not just its name.
TEST(WindowClockFiles, AMissingWindowIsNamed) {
    const fs::path session = eegtest::freshFolder();
    try {
        readFileTimes(session / "w9");
        ADD_FAILURE() << "no error";
    } catch (const SessionError& error) {
        EXPECT_EQ(error.file(), (session / "w9").string());
        EXPECT_NE(std::string(error.what()).find("cannot read its times"), std::string::npos);
    }
}

}  // namespace
