// The export job in the test process: an interruption in the middle leaves
// the previous file as it was and no temporary beside it.
#include "edf/edf_export.h"

#include <gtest/gtest.h>

#include <csignal>

#include "frame/interruption.h"
#include "frame/messages.h"
#include "process_runner.h"
#include "session_fixture.h"

namespace {

namespace fs = std::filesystem;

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
