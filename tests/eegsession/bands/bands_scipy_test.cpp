// Every figure of every window and interval of a few generated sessions
// recomputed by SciPy (Debian's python3-scipy, run by Debian's own
// interpreter): scipy.signal.welch on the same samples (an interval's being
// its slice of the windows laid end to end), to 1e-9 relative.
// Native only: the reader is Debian's.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "../../bandstats/case_name.h"
#include "bands_session.h"
#include "process_runner.h"
#include "session_fixture.h"
#include "signal_windows.h"

namespace {

namespace fs = std::filesystem;

struct ScipyCase {
    const char* what;
    void (*write)(const fs::path& session);
};

void PrintTo(const ScipyCase& c, std::ostream* out) { *out << c.what; }

class BandsAgreeWithScipy : public ::testing::TestWithParam<ScipyCase> {};

TEST_P(BandsAgreeWithScipy, InEveryBandOfEveryWindowAndInterval) {
    const fs::path session = eegtest::freshFolder();
    GetParam().write(session);
    const eegtest::RunResult run = eegtest::runProgram(EEGSESSION_PROGRAM, session, "", {"bands"});
    ASSERT_EQ(run.status, 0) << eegtest::standardErrorOf(session);
    const fs::path report = session / "scipy.txt";
    const std::string command = "/usr/bin/python3 \"" CHECK_BANDS_SCIPY "\" \"" + session.string() +
                                "\" \"" + (session / "bands.tsv").string() + "\" \"" +
                                (session / "bands-intervals.tsv").string() + "\" \"" +
                                (session / "intervals.txt").string() + "\" >\"" + report.string() +
                                "\" 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0) << eegtest::readFile(report);
    EXPECT_NE(eegtest::readFile(report).find(" figures checked, 0 differ"), std::string::npos)
        << eegtest::readFile(report);
}

std::string checkCommand(const fs::path& session, const std::string& options, const fs::path& report) {
    return "/usr/bin/python3 \"" CHECK_BANDS_SCIPY "\" \"" + session.string() + "\" \"" +
           (session / "bands.tsv").string() + "\" \"" + (session / "bands-intervals.tsv").string() + "\" \"" +
           (session / "intervals.txt").string() + "\" " + options + " >\"" + report.string() + "\" 2>&1";
}

// With --reject at the median peak to peak of the session's segments, half
// are left out and those at exactly the limit kept; every figure is SciPy's
// over the segments it keeps itself.
TEST(BandsRejection, EverySpectrumIsScipysOverTheKeptSegments) {
    const fs::path session = eegtest::freshFolder();
    eegtest::writeSignalWindows(session, {{{0.4, 60}, {6.5, 12}, {10.25, 30}, {22, 7}, {50, 4}}, -8, 30},
                                {5120, 5120, 5120, 5120, 3000});
    eegtest::writeFile(session / "intervals.txt", "3 27 1 1 0 0 from inside\n19 21 1 1 0 0 across\n30 60 1 1 0 0 cut\n");
    ASSERT_EQ(eegtest::runProgram(EEGSESSION_PROGRAM, session, "", {"bands"}).status, 0);
    const fs::path median = session / "median.txt";
    ASSERT_EQ(std::system(checkCommand(session, "--median-ptp", median).c_str()), 0) << eegtest::readFile(median);
    std::string limit = eegtest::readFile(median);
    limit = limit.substr(0, limit.find('\n'));
    const eegtest::RunResult run = eegtest::runProgram(EEGSESSION_PROGRAM, session, "", {"bands", "--reject", limit});
    ASSERT_EQ(run.status, 0) << eegtest::standardErrorOf(session);
    const fs::path report = session / "scipy.txt";
    EXPECT_EQ(std::system(checkCommand(session, "--reject " + limit, report).c_str()), 0) << eegtest::readFile(report);
    const std::string said = eegtest::readFile(report);
    EXPECT_NE(said.find(" figures checked, 0 differ"), std::string::npos) << said;
    EXPECT_NE(said.find(" segments at exactly the limit"), std::string::npos) << said;
    EXPECT_NE(said.rfind("0 segments at exactly the limit", 0), 0u) << said;
    EXPECT_NE(eegtest::readFile(session / "bands-intervals.tsv").find("\tsegments_rejected\t"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Sessions, BandsAgreeWithScipy,
    ::testing::Values(
        ScipyCase{"golden session", eegtest::writeBandsSession},
        // The fixture's counts: the EDF range's extremes, then white noise.
        ScipyCase{"white noise with the extremes",
                  [](const fs::path& s) {
                      eegtest::writeWindows(s, {{5120, 5120, 5120, 1536}, true});
                      eegtest::writeFile(s / "intervals.txt", "0 25 1 1 0 0 a\n20 40 1 1 0 0 b\n");
                  }},
        ScipyCase{"sines over a day's rhythm with a partial of 1535",
                  [](const fs::path& s) {
                      eegtest::writeSignalWindows(
                          s, {{{0.3, 80}, {2.5, 30}, {9.75, 25}, {17.25, 6}, {38, 2}, {60, 9}}, -40, 16},
                          {5120, 5120, 5120, 5120, 5120, 1535});
                      eegtest::writeFile(s / "intervals.txt", "10 60 1 1 0 0 all but one\n");
                  }},
        // Intervals from inside a window, across boundaries, overlapping, under
        // one segment, cut at the end inside a short window, after the end.
        ScipyCase{"intervals of every shape",
                  [](const fs::path& s) {
                      eegtest::writeSignalWindows(
                          s, {{{0.4, 60}, {6.5, 12}, {10.25, 30}, {22, 7}, {50, 4}}, -8, 8},
                          {5120, 5120, 5120, 5120, 3000});
                      eegtest::writeFile(s / "intervals.txt",
                                         "3 27 1 1 0 0 from inside\n5 25 1 1 0 0 overlapping\n"
                                         "19 21 1 1 0 0 across\n33 34 1 1 0 0 under a segment\n"
                                         "30 60 1 1 0 0 cut\n50 60 1 1 0 0 after the end\n"
                                         "12 8 1 1 0 0 backwards\n");
                  }},
        ScipyCase{"a strong line and tiny bands", [](const fs::path& s) {
                      eegtest::writeSignalWindows(s, {{{11, 3000}}, 0, 2048}, {5120, 5120, 1024});
                  }}),
    NameByWhat());

}  // namespace
