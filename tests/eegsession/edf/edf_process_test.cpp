// The built eegsession run as a user runs it, in a folder of its own: what it
// prints, its exit status and the files it leaves, for good sessions, for
// every kind of bad input and for a failed write. The bytes of the shared
// session's file are the same on every system.
#include <gtest/gtest.h>

#include "../../bandstats/case_name.h"
#include "full_disk.h"
#include "process_runner.h"
#include "session_fixture.h"
#include "verb_cases.h"

namespace {

namespace fs = std::filesystem;
using eegtest::kLineEnd;
using eegtest::kPathSeparator;
using eegtest::namesIn;
using eegtest::readFile;
using eegtest::standardErrorOf;
using eegtest::textMode;
using eegtest::writeFile;

// The path of the built program comes from the build as a macro, so the tests run that binary and
// not one found on the search path.
const fs::path PROGRAM = EEGSESSION_PROGRAM;

using Outcome = eegtest::VerbOutcome;
using eegtest::BadSession;
using eegtest::windowName;

Outcome runIn(const fs::path& folder, const eegtest::Arguments& arguments) {
    return eegtest::runVerbIn(PROGRAM, folder, arguments);
}

// The 5820 samples last 5820 / 512 = 11.3671875 s, which takes twelve one-second records, the last
// one partly filled. The third interval is skipped with a note, does not count among the two in
// the summary, and leaves the exit status at 0.
TEST(EdfExport, WritesTheFileAndOneSummaryLine) {
    const fs::path folder = eegtest::freshFolder();
    eegtest::writeSharedSession(folder);
    // A fixed start is passed because the default is worked out from the times of the first
    // window's file, which differ from run to run.
    const Outcome run = runIn(folder, {"edf", "--start", eegtest::SHARED_SESSION_START});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, textMode("Wrote session.edf: 2 windows, 5820 samples (11.3671875 s), "
                                "2 markers, 2 intervals.\n"));
    EXPECT_EQ(run.err, textMode("eegsession: note: intervals.txt:3: interval 3 ends at 3 s, not "
                                "after its start at 9 s; skipped\n"));
    const std::string edf = readFile(folder / "session.edf");
    // 768 header bytes, 12 records of 1024 samples bytes and the annotations.
    ASSERT_GT(edf.size(), 768u + 12u * 1024u);
    EXPECT_EQ(edf.substr(0, 8), "0       ");
    EXPECT_EQ(edf.substr(236, 8), "12      ");
}

// The signal is 1024 samples, 2 s, and the interval starts at 30 s. Unlike an interval that ends
// before it starts, it is kept. The missing markers.txt gets a note too, and neither note changes
// the exit status.
TEST(EdfExport, KeepsAnIntervalBeyondTheSignalWithANote) {
    const fs::path folder = eegtest::freshFolder();
    eegtest::writeWindows(folder, {{1024}, false});
    writeFile(folder / "intervals.txt", "30 40 0 0 0 0 after\n");
    const Outcome run = runIn(folder, {"edf", "--start", eegtest::SHARED_SESSION_START});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, textMode("eegsession: note: markers.txt not found; skipped\n"
                                "eegsession: note: 1 annotation beyond the end of the signal at "
                                "2 s; kept\n"));
}

// Pinned by the reader tests, which check this same file sample by sample
// and annotation by annotation with EDFlib and MNE-Python.
const char* const SHARED_SESSION_DIGEST = "10ef54819ca829c4";

// The start lies in the header, so without --start the digest would change with the file times and
// the time zone. An intended change to the output needs a new digest, taken once the reader tests
// have accepted the new file.
TEST(EdfExport, SharedSessionGivesTheSameBytesOnEverySystem) {
    const fs::path folder = eegtest::freshFolder();
    eegtest::writeSharedSession(folder);
    const Outcome run = runIn(folder, {"edf", ".", "-o", "shared.edf", "--start",
                                   eegtest::SHARED_SESSION_START});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(eegtest::digestOf(readFile(folder / "shared.edf")), SHARED_SESSION_DIGEST);
}

// Names given as options are taken from the working folder, as m.txt and out.edf are, while a file
// that was not named is looked for in the session's folder, as the note on intervals.txt shows.
// The start is a leap day in a century year, written with the two-digit year 00.
TEST(EdfExport, SessionFolderAndFilesAreFoundAsNamed) {
    const fs::path folder = eegtest::freshFolder();
    eegtest::writeWindows(folder / "rec", {{5120}, false});
    writeFile(folder / "m.txt", "1 0.5\n");
    const Outcome run = runIn(folder, {"edf", "rec", "--markers", "m.txt", "-o", "out.edf", "--start",
                                   "2000-02-29 23:59:59"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, textMode("Wrote out.edf: 1 window, 5120 samples (10 s), 1 marker, "
                                "0 intervals.\n"));
    EXPECT_EQ(run.err, textMode(std::string("eegsession: note: rec") + kPathSeparator +
                                "intervals.txt not found; skipped\n"));
    const std::string edf = readFile(folder / "out.edf");
    EXPECT_EQ(edf.substr(88, 80), std::string("Startdate 29-FEB-2000 X X X") + std::string(53, ' '));
    // The date and time fields are adjacent and full, eight characters each: "29.02.00" followed
    // by "23.59.59".
    EXPECT_EQ(edf.substr(168, 16), "29.02.0023.59.59");
    // Naming an output replaces the default one; the session's folder must not get a second copy.
    EXPECT_FALSE(fs::exists(folder / "rec" / "session.edf"));
}

// The first window is good and the second breaks on its second line, so the fault is not met at
// the very start of the input. The exact list of names also catches a temporary left under any
// name.
TEST(EdfExport, FailureLeavesTheOldFileAndNoTemporary) {
    const fs::path folder = eegtest::freshFolder();
    eegtest::writeWindows(folder, {{5120, 5120}, false});
    writeFile(folder / "window_files" / "w2", "1.00\t0\nbroken\n");
    writeFile(folder / "session.edf", "a good old export");
    const Outcome run = runIn(folder, {"edf"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(readFile(folder / "session.edf"), "a good old export");
    EXPECT_EQ(namesIn(folder), (std::vector<std::string>{"session.edf", "window_files"}));
}

// The output name is a link to a device that takes no data. The export must fail without replacing
// or deleting the link or the device behind it, as a rename onto the name or a cleanup after the
// failure could do.
TEST(EdfExport, FullDiskLeavesNoOutputAndTheDevice) {
    EEG_SKIP_WITHOUT_FULL_DISK();
    const fs::path folder = eegtest::freshFolder();
    eegtest::writeWindows(folder, {{5120, 3000}, false});
    ASSERT_TRUE(eegtest::placeOnFullDisk(folder / "full.edf"));
    const Outcome run = runIn(folder, {"edf", "-o", "full.edf"});
    EXPECT_EQ(run.status, 1);
    // No summary line may claim a file that was not written.
    EXPECT_EQ(run.out, "");
    // Only the beginning of the message is compared, because the reason after it comes from the
    // system.
    EXPECT_NE(run.err.find("eegsession: full.edf: cannot write: "), std::string::npos) << run.err;
    EXPECT_EQ(namesIn(folder), (std::vector<std::string>{"full.edf", "window_files"}));
    EXPECT_TRUE(fs::is_symlink(folder / "full.edf"));
    EXPECT_TRUE(fs::is_character_file(eegtest::fullDiskDevice()));
}

// Written to standard output, the file is the EDF alone: the summary line
// goes to standard error then.
TEST(EdfExport, OutputToStandardOutputHoldsTheFileAlone) {
    if (!fs::exists("/dev/stdout")) GTEST_SKIP() << "no /dev/stdout on this system";
    const fs::path folder = eegtest::freshFolder();
    eegtest::writeSharedSession(folder);
    // This run to an ordinary file gives the bytes to compare with. Both runs need the same
    // --start, or their headers would differ.
    const Outcome toFile =
        runIn(folder, {"edf", "-o", "file.edf", "--start", eegtest::SHARED_SESSION_START});
    ASSERT_EQ(toFile.status, 0) << toFile.err;
    const Outcome toOut =
        runIn(folder, {"edf", "-o", "/dev/stdout", "--start", eegtest::SHARED_SESSION_START});
    EXPECT_EQ(toOut.status, 0) << toOut.err;
    EXPECT_EQ(toOut.out, readFile(folder / "file.edf"));
    // The message is searched for, not compared whole, because standard error also carries the
    // note on the shared session's skipped interval.
    EXPECT_NE(toOut.err.find("Wrote /dev/stdout: 2 windows"), std::string::npos) << toOut.err;
}

// Each case names the files to put in the session, the extra arguments, the expected exit status
// and the expected message.
class EdfExportRefuses : public ::testing::TestWithParam<BadSession> {};

TEST_P(EdfExportRefuses, WithTheFileAndTheLineAtFault) {
    eegtest::expectRefusal(PROGRAM, "edf", GetParam(), {"session.edf"});
}

const auto lines = [](int count) { return eegtest::windowLines(count); };
// The keys use a forward slash, which std::filesystem accepts on every system. The printed path
// can differ, so the expected messages take it from windowName.
const std::string W1 = "window_files/w1";
const std::string W2 = "window_files/w2";

// Status 1 goes with a fault in the files, such as a bad record or an output that would overwrite
// the session's own data; status 2 goes with a fault in the command line. A markers file named
// with --markers must exist, whereas a missing default one only gets a note. Some expected
// messages stop early, as after "cannot open for reading: ", where the system's own wording
// follows.
INSTANTIATE_TEST_SUITE_P(
    Cases, EdfExportRefuses,
    ::testing::ValuesIn(eegtest::windowReaderRefusals({
        BadSession{"empty recording", {{W1, ""}}, {}, 1,
                   "eegsession: " + windowName(1) + ": holds no samples; there is nothing to export\n"},
        BadSession{"bad marker record", {{W1, lines(10)}, {"markers.txt", "1 0.5\n2 x\n"}}, {}, 1,
                   "eegsession: markers.txt:2: marker record 2 does not read as an ordinal and a value\n"},
        BadSession{"named markers file missing", {{W1, lines(10)}}, {"--markers", "nope.txt"}, 1,
                   "eegsession: nope.txt: cannot open for reading: "},
        BadSession{"start that is no date", {{W1, lines(10)}}, {"--start", "2026-02-30 10:00:00"}, 2,
                   "eegsession: --start '2026-02-30 10:00:00' is not a date and time "
                   "YYYY-MM-DD HH:MM:SS from 1985 to 2084\nTry 'eegsession edf --help'.\n"},
        BadSession{"output onto the markers file", {{W1, lines(10)}, {"markers.txt", "1 0.5\n"}},
                   {"-o", "markers.txt"}, 1,
                   "eegsession: markers.txt: is one of the session's own files; not overwritten\n"},
        BadSession{"channel with a space", {{W1, lines(10)}}, {"--channel", "Fp 1"}, 2,
                   "eegsession: --channel 'Fp 1' is not an electrode's name: letters, digits and "
                   "'-' only, at most 16\nTry 'eegsession edf --help'.\n"},
        BadSession{"channel of seventeen characters", {{W1, lines(10)}},
                   {"--channel", "ABCDEFGHIJKLMNOPQ"}, 2,
                   "eegsession: --channel 'ABCDEFGHIJKLMNOPQ' is not an electrode's name"},
        BadSession{"channel with an underscore", {{W1, lines(10)}}, {"--channel", "Fp_1"}, 2,
                   "eegsession: --channel 'Fp_1' is not an electrode's name"},
        BadSession{"channel with a dot", {{W1, lines(10)}}, {"--channel", "Cz."}, 2,
                   "eegsession: --channel 'Cz.' is not an electrode's name"},
        BadSession{"unknown option", {{W1, lines(10)}}, {"--report", "r.txt"}, 2,
                   "eegsession: unknown option '--report' for edf\nTry 'eegsession edf --help'.\n"}})),
    NameByWhat());

// A class of its own gives these cases a separate suite name, so they can be run and reported
// apart from the other refusals.
class EdfEarlierMarkers : public ::testing::TestWithParam<BadSession> {};

TEST_P(EdfEarlierMarkers, AreRefused) {
    eegtest::expectRefusal(PROGRAM, "edf", GetParam(), {"session.edf"});
}

INSTANTIATE_TEST_SUITE_P(Cases, EdfEarlierMarkers,
                         ::testing::ValuesIn(eegtest::earlierMarkersRefusals({})), NameByWhat());

// Help and version are answers, not errors: each exits with 0 and prints to standard output. The
// folder is empty, so none of them may need a session.
TEST(EdfExport, HelpAndVersion) {
    const fs::path folder = eegtest::freshFolder();
    const Outcome help = runIn(folder, {"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find(textMode("  edf     the recording as EDF+")), std::string::npos);
    const Outcome edfHelp = runIn(folder, {"edf", "--help"});
    EXPECT_EQ(edfHelp.status, 0);
    // Comparing the position with 0 requires the usage line to open the help; merely appearing
    // somewhere in it is not enough.
    EXPECT_EQ(edfHelp.out.find("Usage: eegsession edf [SESSION_DIR] [-o FILE] [--markers FILE] "
                               "[--intervals FILE] [--start \"YYYY-MM-DD HH:MM:SS\"]"),
              0u);
    const Outcome version = runIn(folder, {"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, textMode(std::string("eegsession ") + EEGSESSION_VERSION + "\n"));
    // Joining the three texts checks in one step that none of the runs wrote to standard error.
    EXPECT_EQ(help.err + edfHelp.err + version.err, "");
}

}  // namespace
