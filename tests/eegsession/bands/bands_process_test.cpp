// The built eegsession's bands verb run as a user runs it: the two tables
// of the golden session byte for byte on every system, the summary and the
// notes, every kind of bad input with the file and the line at fault, and a
// failure that leaves the previous tables and no temporary.
#include <gtest/gtest.h>

#include "../../bandstats/case_name.h"
#include "bands_session.h"
#include "process_runner.h"
#include "session_fixture.h"
#include "signal_windows.h"
#include "verb_cases.h"

namespace {

namespace fs = std::filesystem;
using eegtest::kPathSeparator;
using eegtest::namesIn;
using eegtest::readFile;
using eegtest::standardErrorOf;
using eegtest::textMode;
using eegtest::writeFile;

const fs::path PROGRAM = EEGSESSION_PROGRAM;
const fs::path GOLDEN = fs::path(EEG_SOURCE_DIR) / "tests" / "eegsession" / "bands" / "golden";

using Outcome = eegtest::VerbOutcome;
using eegtest::BadSession;
using eegtest::windowName;

Outcome runIn(const fs::path& folder, const eegtest::Arguments& arguments) {
    return eegtest::runVerbIn(PROGRAM, folder, arguments);
}

TEST(BandsTables, GoldenSessionGivesTheSameBytesOnEverySystem) {
    const fs::path folder = eegtest::freshFolder();
    eegtest::writeBandsSession(folder);
    const Outcome run = runIn(folder, {"bands"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, textMode("Wrote bands.tsv: 3 windows, 2 with a spectrum; "
                                "bands-intervals.tsv: 3 intervals.\n"));
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(readFile(folder / "bands.tsv"), readFile(GOLDEN / "bands.tsv"))
        << "bands.tsv differs from golden/bands.tsv";
    EXPECT_EQ(readFile(folder / "bands-intervals.tsv"), readFile(GOLDEN / "bands-intervals.tsv"))
        << "bands-intervals.tsv differs from golden/bands-intervals.tsv";
}

TEST(BandsTables, FilesAreFoundAsNamed) {
    const fs::path folder = eegtest::freshFolder();
    eegtest::writeSignalWindows(folder / "rec", {{{10, 50}}, 0, 0}, {5120, 1024});
    writeFile(folder / "i.txt", "0 20 1 1 0 0 both\n");
    const Outcome run = runIn(folder, {"bands", "rec", "--intervals", "i.txt", "-o", "out.tsv"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, textMode("Wrote out.tsv: 2 windows, 2 with a spectrum; out-intervals.tsv: "
                                "1 interval.\n"));
    EXPECT_EQ(run.err, "");
    const std::string intervals = readFile(folder / "out-intervals.tsv");
    EXPECT_EQ(intervals.substr(intervals.find('\n') + 1, 16), "1\t0\t20\t\"both\"\t1\t");
    EXPECT_EQ(namesIn(folder / "rec"), (std::vector<std::string>{"window_files"}));
}

TEST(BandsTables, WithoutIntervalsFileOnlyTheAllLine) {
    const fs::path folder = eegtest::freshFolder();
    eegtest::writeSignalWindows(folder, {{{20, 50}}, 0, 0}, {5120});
    const Outcome run = runIn(folder, {"bands"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, textMode("eegsession: note: intervals.txt not found; skipped\n"));
    const std::string intervals = readFile(folder / "bands-intervals.tsv");
    EXPECT_EQ(std::count(intervals.begin(), intervals.end(), '\n'), 2);
    EXPECT_EQ(intervals.substr(intervals.find('\n') + 1, 25), "all\t0\t10\t\"all windows\"\t1\t");
}

TEST(BandsTables, FailureLeavesThePreviousTablesAndNoTemporary) {
    const fs::path folder = eegtest::freshFolder();
    eegtest::writeSignalWindows(folder, {{{10, 50}}, 0, 0}, {5120, 5120});
    writeFile(folder / "window_files" / "w2", "1.00\t0\nbroken\n");
    writeFile(folder / "bands.tsv", "old windows");
    writeFile(folder / "bands-intervals.tsv", "old intervals");
    const Outcome run = runIn(folder, {"bands"});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find(windowName(2) + ":2: does not read as a window line"), std::string::npos)
        << run.err;
    EXPECT_EQ(readFile(folder / "bands.tsv"), "old windows");
    EXPECT_EQ(readFile(folder / "bands-intervals.tsv"), "old intervals");
    EXPECT_EQ(namesIn(folder),
              (std::vector<std::string>{"bands-intervals.tsv", "bands.tsv", "window_files"}));
}

// The intervals table goes beside the output: a device has no "beside".
TEST(BandsTables, OutputThatIsADeviceIsRefused) {
    if (!fs::exists("/dev/null")) GTEST_SKIP() << "no /dev/null on this system";
    const fs::path folder = eegtest::freshFolder();
    eegtest::writeSignalWindows(folder, {{{10, 50}}, 0, 0}, {5120});
    const Outcome run = runIn(folder, {"bands", "-o", "/dev/null"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "eegsession: note: intervals.txt not found; skipped\n"
                       "eegsession: /dev/null: is not a file; the intervals table is written "
                       "beside the output, so -o names a file\n");
    EXPECT_FALSE(fs::exists("/dev/null-intervals"));
}

class BandsRefuses : public ::testing::TestWithParam<BadSession> {};

TEST_P(BandsRefuses, WithTheFileAndTheLineAtFault) {
    eegtest::expectRefusal(PROGRAM, "bands", GetParam(), {"bands.tsv", "bands-intervals.tsv"});
}

const auto lines = [](int count) { return eegtest::windowLines(count); };
const std::string W1 = "window_files/w1";
const std::string W2 = "window_files/w2";

INSTANTIATE_TEST_SUITE_P(
    Cases, BandsRefuses,
    ::testing::ValuesIn(eegtest::windowReaderRefusals({
        BadSession{"fault in a late window, after good ones", {{W1, lines(5120)}, {W2, lines(5120)},
                    {"window_files/w3", lines(5120)}, {"window_files/w4", lines(9) + "x\t0\n"}},
                   {}, 1, "eegsession: " + windowName(4) + ":10: does not read as a window line"},
        // Windows are worked out together; the first fault in window order is told.
        BadSession{"the first of two faults", {{W1, lines(5120)}, {W2, lines(4) + "y\t0\n"},
                    {"window_files/w3", "z\t0\n"}},
                   {}, 1, "eegsession: " + windowName(2) + ":5: does not read as a window line"},
        BadSession{"empty recording", {{W1, ""}}, {}, 1,
                   "eegsession: " + windowName(1) + ": holds no samples; there is nothing to analyse\n"},
        BadSession{"output onto the intervals file", {{W1, lines(10)}, {"intervals.txt", "0 10 0 0 0 0 a\n"}},
                   {"-o", "intervals.txt"}, 1,
                   "eegsession: intervals.txt: is one of the session's own files; not overwritten\n"},
        BadSession{"intervals table onto the intervals file",
                   {{W1, lines(10)}, {"i-intervals.txt", "0 10 0 0 0 0 a\n"}},
                   {"-o", "i.txt", "--intervals", "i-intervals.txt"}, 1,
                   "eegsession: i-intervals.txt: is one of the session's own files; not overwritten\n"},
        BadSession{"unknown option", {{W1, lines(10)}}, {"--markers", "m.txt"}, 2,
                   "eegsession: unknown option '--markers' for bands\nTry 'eegsession bands --help'.\n"}})),
    NameByWhat());

TEST(BandsTables, Help) {
    const fs::path folder = eegtest::freshFolder();
    const Outcome help = runIn(folder, {"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find(textMode("  bands   what the signal holds")), std::string::npos);
    const Outcome bandsHelp = runIn(folder, {"bands", "--help"});
    EXPECT_EQ(bandsHelp.status, 0);
    EXPECT_EQ(bandsHelp.out.find("Usage: eegsession bands [SESSION_DIR] [-o FILE] [--intervals FILE]"), 0u);
    EXPECT_EQ(help.err + bandsHelp.err, "");
}

}  // namespace
