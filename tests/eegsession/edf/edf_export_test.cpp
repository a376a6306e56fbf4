// The export job in the test process: an interruption in the middle leaves
// the previous file as it was and no temporary beside it; without --start the
// recording starts ten seconds before w1 was last written, in local time, and
// a time EDF cannot hold is refused with a message that says what to do.
#include "edf/edf_export.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <string>

#include "frame/interruption.h"
#include "frame/messages.h"
#include "local_clock.h"
#include "process_runner.h"
#include "session_fixture.h"

namespace {

namespace fs = std::filesystem;

// The export of `session`'s windows, markers.txt and intervals.txt as of a
// fixed start, and the notes it printed.
EdfExportSummary exportNoting(const fs::path& session, std::string* notes) {
    const EdfExportRequest request{session, session / "session.edf",
                                   {session / "markers.txt", false},
                                   {session / "intervals.txt", false},
                                   parseStart("2026-12-21 10:00:00")};
    ::testing::internal::CaptureStderr();
    const EdfExportSummary summary = exportEdf(request);
    *notes = ::testing::internal::GetCapturedStderr();
    return summary;
}

TEST(EdfExportJob, InterruptionLeavesThePreviousFile) {
    const fs::path session = eegtest::freshFolder();
    eegtest::writeWindows(session, {{5120, 5120, 10}, false});
    eegtest::writeFile(session / "session.edf", "previous export");
    const EdfExportRequest request{session, session / "session.edf",
                                   {session / "markers.txt", false},
                                   {session / "intervals.txt", false},
                                   parseStart("2026-12-21 10:00:00")};
    watchForInterruption();
    std::raise(SIGINT);
    ::testing::internal::CaptureStderr();
    try {
        exportEdf(request);
        ADD_FAILURE() << "exported in spite of the interruption";
    } catch (const SessionError& error) {
        EXPECT_STREQ(error.what(), "interrupted; nothing was written");
    }
    ::testing::internal::GetCapturedStderr();
    clearInterruption();
    EXPECT_EQ(eegtest::readFile(session / "session.edf"), "previous export");
    EXPECT_EQ(eegtest::namesIn(session), (std::vector<std::string>{"session.edf", "window_files"}));
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
}

using eegtest::kAheadOfUtc;
using eegtest::LocalTime;
using eegtest::LocalZone;

// An interval is kept only when it ends after it starts; one that ends
// where it starts holds no time and is skipped with its note, as a
// backward one is.
TEST(EdfExportJob, IntervalsThatDoNotEndAfterTheirStartAreSkippedWithANote) {
    const fs::path session = eegtest::freshFolder();
    eegtest::writeWindows(session, {{5120}, false});
    eegtest::writeFile(session / "intervals.txt",
                       "5 5 1 0 0 0 empty\n"
                       "5 6 1 0 0 0 one second\n"
                       "0 0 1 0 0 0 at the start\n"
                       "7 6 1 0 0 0 backwards\n"
                       "0 9 1 0 0 0 nine seconds\n");
    std::string notes;
    const EdfExportSummary summary = exportNoting(session, &notes);
    const std::string file = (session / "intervals.txt").string();
    EXPECT_EQ(notes,
              "eegsession: note: " + (session / "markers.txt").string() + " not found; skipped\n"
              "eegsession: note: " + file + ":1: interval 1 ends at 5 s, not after its start at 5 s; skipped\n"
              "eegsession: note: " + file + ":3: interval 3 ends at 0 s, not after its start at 0 s; skipped\n"
              "eegsession: note: " + file + ":4: interval 4 ends at 6 s, not after its start at 7 s; skipped\n");
    EXPECT_EQ(summary.intervals, 2u);
    ASSERT_EQ(summary.annotations.size(), 2u);
    EXPECT_EQ(summary.annotations[0].onset, 5 * 512);
    EXPECT_EQ(summary.annotations[0].duration, 512);
    EXPECT_EQ(summary.annotations[0].text, "one second");
    EXPECT_EQ(summary.annotations[1].onset, 0);
    EXPECT_EQ(summary.annotations[1].duration, 9 * 512);
    EXPECT_EQ(summary.annotations[1].text, "nine seconds");
}

// An annotation that starts where the signal ends lies beyond it, as one
// after it does; each is kept, and counted in one note.
TEST(EdfExportJob, AnnotationsFromTheEndOfTheSignalOnAreNoted) {
    const struct {
        const char* markers;
        const char* intervals;
        const char* note;
    } cases[] = {
        {"1 0.5\n", "9 10 0 0 0 0 last second\n", ""},
        {"1 0.5\n", "10 12 0 0 0 0 just after\n",
         "eegsession: note: 1 annotation beyond the end of the signal at 10 s; kept\n"},
        {"1 0.5\n", "11 12 0 0 0 0 after\n",
         "eegsession: note: 1 annotation beyond the end of the signal at 10 s; kept\n"},
        {"1 0.5\n", "10 11 0 0 0 0 at the end\n11 12 0 0 0 0 after\n",
         "eegsession: note: 2 annotations beyond the end of the signal at 10 s; kept\n"},
    };
    for (const auto& c : cases) {
        const fs::path session = eegtest::freshFolder();
        eegtest::writeWindows(session, {{5120}, false});
        eegtest::writeFile(session / "markers.txt", c.markers);
        eegtest::writeFile(session / "intervals.txt", c.intervals);
        std::string notes;
        const EdfExportSummary summary = exportNoting(session, &notes);
        EXPECT_EQ(notes, c.note) << c.markers << c.intervals;
        EXPECT_EQ(static_cast<long>(summary.intervals),
                  std::count(c.intervals, c.intervals + std::strlen(c.intervals), '\n'));
    }
}

// A one-window session whose w1 was last written at `modified`, exported
// without --start: the header, or the error.
struct DefaultStartRun {
    std::string header;
    std::string error;
    std::string errorFile;
};

DefaultStartRun exportWithoutStart(const LocalTime& modified, int lines = 5120) {
    const fs::path session = eegtest::freshFolder();
    eegtest::writeWindows(session, {{lines}, false});
    const fs::path w1 = session / "window_files" / "w1";
    EXPECT_TRUE(eegtest::setModified(w1, modified));
    const EdfExportRequest request{session, session / "session.edf",
                                   {session / "markers.txt", false},
                                   {session / "intervals.txt", false},
                                   std::nullopt};
    DefaultStartRun run;
    ::testing::internal::CaptureStderr();
    try {
        exportEdf(request);
        run.header = eegtest::readFile(session / "session.edf").substr(0, 256);
    } catch (const SessionError& error) {
        run.error = error.what();
        run.errorFile = error.file();
    }
    ::testing::internal::GetCapturedStderr();
    if (!run.error.empty()) {
        EXPECT_FALSE(fs::exists(session / "session.edf"));
        EXPECT_EQ(run.errorFile, w1.string());
    }
    return run;
}

// A w1 made now and last written in the past has no creation time to go by:
// the start is its last write less its samples' time.
TEST(EdfExportJob, DefaultStartIsTheFirstWindowsLastWriteLessItsSamples) {
    const LocalZone zone(kAheadOfUtc);
    const struct {
        LocalTime modified;
        int lines;
        const char* date;
        const char* time;
        const char* month;
    } cases[] = {
        {{2026, 6, 15, 13, 45, 30}, 5120, "15.06.26", "13.45.20", "15-JUN-2026"},
        {{2026, 1, 1, 0, 0, 5}, 5120, "31.12.25", "23.59.55", "31-DEC-2025"},
        {{1985, 1, 1, 0, 0, 10}, 5120, "01.01.85", "00.00.00", "01-JAN-1985"},
        {{2026, 6, 15, 13, 45, 30}, 1024, "15.06.26", "13.45.28", "15-JUN-2026"},
        {{2026, 6, 15, 13, 45, 30}, 1000, "15.06.26", "13.45.28", "15-JUN-2026"},
        // 700 samples are 1.37 s: the start at 28.63 s is in second 28, not 29.
        {{2026, 6, 15, 13, 45, 30}, 700, "15.06.26", "13.45.28", "15-JUN-2026"},
        {{2026, 6, 15, 13, 45, 30}, 256, "15.06.26", "13.45.29", "15-JUN-2026"},
    };
    for (const auto& c : cases) {
        const DefaultStartRun run = exportWithoutStart(c.modified, c.lines);
        ASSERT_EQ(run.error, "") << c.date << " " << c.time;
        EXPECT_EQ(run.header.substr(168, 16), std::string(c.date) + c.time);
        EXPECT_EQ(run.header.substr(88, 21), std::string("Startdate ") + c.month);
    }
}

TEST(EdfExportJob, DefaultStartOutsideEdfsYearsIsRefusedWithAWayOut) {
    const LocalZone zone(kAheadOfUtc);
    for (const LocalTime& modified : {LocalTime{1985, 1, 1, 0, 0, 9}, LocalTime{1980, 7, 1, 12, 0, 0}}) {
        const DefaultStartRun run = exportWithoutStart(modified);
        EXPECT_EQ(run.error,
                  "its times put the recording's start outside the years EDF holds (1985 to "
                  "2084); give --start")
            << modified.year;
    }
}

// A w1 made now and last written long after: its creation time is the start
// where the file system keeps one; elsewhere the last write less 10 s, here
// past EDF's years.
TEST(EdfExportJob, DefaultStartIsTheFirstWindowsCreationWhereItPassesTheRule) {
    const LocalZone zone(kAheadOfUtc);
    const std::time_t before = std::time(nullptr);
    const DefaultStartRun run = exportWithoutStart(LocalTime{2085, 1, 1, 0, 0, 10});
    const std::time_t after = std::time(nullptr);
    if (!run.error.empty()) {
        EXPECT_EQ(run.error,
                  "its times put the recording's start outside the years EDF holds (1985 to "
                  "2084); give --start");
        return;
    }
    bool found = false;
    for (std::time_t t = before - 1; t <= after && !found; ++t) {
        const std::tm* local = std::localtime(&t);
        char expected[64];
        std::snprintf(expected, sizeof expected, "%02d.%02d.%02d%02d.%02d.%02d", local->tm_mday,
                      local->tm_mon + 1, local->tm_year % 100, local->tm_hour, local->tm_min,
                      local->tm_sec);
        found = run.header.substr(168, 16) == expected;
    }
    EXPECT_TRUE(found) << run.header.substr(168, 16);
}

// Windows closed on whole seconds, so that the dropped time is exact: more
// than 1 s is marked, at the window's onset, rounded to the nearest second
// with a half going up.
TEST(EdfExportJob, DroppedSignalIsMarkedPastOneSecondAndRoundedToTheNearest) {
    const LocalZone zone(kAheadOfUtc);
    const struct {
        const char* what;
        std::vector<int> lines;
        std::vector<int> closed;  // seconds after w1 closed
        std::vector<DroppedSignal> dropped;
    } cases[] = {
        {"exactly one second is not more than one", {5120, 5120}, {0, 11}, {}},
        {"just over one second", {5120, 5119}, {0, 11}, {{5120, 1}}},
        {"two seconds in the third window", {5120, 5120, 5120}, {0, 10, 22}, {{10240, 2}}},
        {"one and a half goes up", {5120, 2816}, {0, 7}, {{5120, 2}}},
        {"two and a half goes up", {5120, 256}, {0, 3}, {{5120, 3}}},
        {"under a second and a half goes down", {5120, 5120, 2817}, {0, 10, 17}, {{10240, 1}}},
        {"every window but the first", {5120, 5120, 5120, 5120}, {0, 13, 25, 39}, {{5120, 3}, {10240, 2}, {15360, 4}}},
    };
    for (const auto& c : cases) {
        const fs::path session = eegtest::freshFolder();
        eegtest::writeWindows(session, {c.lines, false});
        for (std::size_t k = 0; k < c.closed.size(); ++k) {
            const fs::path window = session / "window_files" / ("w" + std::to_string(k + 1));
            ASSERT_TRUE(eegtest::setModified(window, LocalTime{2026, 3, 4, 5, 6, 7 + c.closed[k]}));
        }
        std::string notes;
        const EdfExportSummary summary = exportNoting(session, &notes);
        ASSERT_EQ(summary.dropped.size(), c.dropped.size()) << c.what;
        for (std::size_t k = 0; k < c.dropped.size(); ++k) {
            EXPECT_EQ(summary.dropped[k].onset, c.dropped[k].onset) << c.what;
            EXPECT_EQ(summary.dropped[k].seconds, c.dropped[k].seconds) << c.what;
        }
    }
}

TEST(EdfExportJob, StartIsADateAndTimeInEdfsYears) {
    for (const char* wrong : {"2026-12-21", "2026-12-21T10:00:00", "1984-12-31 23:59:59",
                              "2085-01-01 00:00:00", "2026-13-01 00:00:00", "2026-04-31 00:00:00",
                              "2027-02-29 00:00:00", "2026-12-21 24:00:00", "2026-12-21 10:60:00",
                              "2026-12-21 10:00:60", "2026-12-21 1O:00:00", " 026-12-21 10:00:00"}) {
        EXPECT_FALSE(parseStart(wrong).has_value()) << wrong;
    }
    const auto start = parseStart("2028-02-29 23:59:58");
    ASSERT_TRUE(start.has_value());
    EXPECT_EQ(start->year, 2028);
    EXPECT_EQ(start->month, 2);
    EXPECT_EQ(start->day, 29);
    EXPECT_EQ(start->hour * 10000 + start->minute * 100 + start->second, 235958);
}

}  // namespace
