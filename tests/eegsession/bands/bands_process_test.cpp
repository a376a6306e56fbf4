// The built eegsession's bands verb run as a user runs it: the two tables
// of the golden session byte for byte on every system, the summary and the
// notes, every kind of bad input with the file and the line at fault, and a
// failure that leaves the previous tables and no temporary.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <vector>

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

// Both paths come in as compile-time macros, so the tests run the program this build made and read
// the golden tables straight from the source tree.
const fs::path PROGRAM = EEGSESSION_PROGRAM;
const fs::path GOLDEN = fs::path(EEG_SOURCE_DIR) / "tests" / "eegsession" / "bands" / "golden";

using Outcome = eegtest::VerbOutcome;
using eegtest::BadSession;
using eegtest::windowName;

Outcome runIn(const fs::path& folder, const eegtest::Arguments& arguments) {
    return eegtest::runVerbIn(PROGRAM, folder, arguments);
}

// The windows hold 5120, 5120 and 700 samples, 10940 in all; at 512 per second the recording ends
// at 21.3671875 s. Interval 2 starts at 10 s, which is sample 5120, so 5820 samples are left for
// it. Interval 3 ends before it starts; it is counted in the summary but gets no note.
TEST(BandsTables, GoldenSessionGivesTheSameBytesOnEverySystem) {
    const fs::path folder = eegtest::freshFolder();
    eegtest::writeBandsSession(folder);
    const Outcome run = runIn(folder, {"bands"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, textMode("Wrote bands.tsv: 3 windows, 2 with a spectrum; "
                                "bands-intervals.tsv: 3 intervals.\n"));
    EXPECT_EQ(run.err, textMode("eegsession: note: intervals.txt:2: interval 2 runs past the "
                                "recording's end at 21.3671875 s; its figures are those of its "
                                "5820 samples up to there\n"));
    // The console texts above pass through textMode, but the tables are compared as they are: a
    // changed digit or line ending fails here.
    EXPECT_EQ(readFile(folder / "bands.tsv"), readFile(GOLDEN / "bands.tsv"))
        << "bands.tsv differs from golden/bands.tsv";
    EXPECT_EQ(readFile(folder / "bands-intervals.tsv"), readFile(GOLDEN / "bands-intervals.tsv"))
        << "bands-intervals.tsv differs from golden/bands-intervals.tsv";
}

// Splits at every tab and keeps empty fields, the last one too: a line with n tabs always gives n
// + 1 fields. A missing or extra column therefore shows up in the size checks instead of shifting
// the later fields unnoticed.
std::vector<std::string> tabFields(const std::string& line) {
    std::vector<std::string> fields;
    std::size_t from = 0;
    for (std::size_t tab = line.find('\t'); tab != std::string::npos; tab = line.find('\t', from)) {
        fields.push_back(line.substr(from, tab - from));
        from = tab + 1;
    }
    // The rest after the last tab. If the line ends in a tab, from equals the line's length and
    // substr gives an empty field; a line without tabs is one field.
    fields.push_back(line.substr(from));
    return fields;
}

// Text that is no number, such as n/a, reads as 0, so a figure that is wrongly n/a fails the lower
// bounds and comparisons below rather than throwing.
double valueOf(const std::string& text) { return std::strtod(text.c_str(), nullptr); }

// The golden session's windows table against what its windows hold, not
// against the golden file: each window's place, samples and segments of 2 s
// stepped by 1 s, the total as the sum of the five bands that share 1 to
// 45 Hz, each share as its band over the total, the range of the raw counts
// in microvolts, and nothing but n/a where there is no spectrum. The 10 Hz
// sine of 40 uV holds 800 uV^2, most of the alpha band.
TEST(BandsTables, GoldenSessionsWindowsTableAgreesWithItsWindows) {
    const fs::path folder = eegtest::freshFolder();
    eegtest::writeBandsSession(folder);
    ASSERT_EQ(runIn(folder, {"bands"}).status, 0);
    const std::string table = readFile(folder / "bands.tsv");
    std::vector<std::vector<std::string>> lines;
    // Only text closed by a newline becomes a line. A last row without its newline would be
    // dropped here and caught by the count of lines that follows.
    for (std::size_t from = 0, end; (end = table.find('\n', from)) != std::string::npos; from = end + 1) {
        lines.push_back(tabFields(table.substr(from, end - from)));
    }
    const std::vector<int>& samples = eegtest::bandsSessionLines();
    // One header and one row for each window, four lines here. This must hold before samples[k -
    // 1] is read in the loop.
    ASSERT_EQ(lines.size(), samples.size() + 1);
    const std::vector<std::string>& header = lines[0];
    ASSERT_EQ(header.size(), 19u);
    for (std::size_t k = 1; k < lines.size(); ++k) {
        const std::vector<std::string>& line = lines[k];
        ASSERT_EQ(line.size(), header.size()) << k;
        // Row k describes window k, while samples counts from 0. Windows are placed 10 s apart, so
        // the third has onset 20 although it is short itself.
        const int count = samples[k - 1];
        EXPECT_EQ(line[0], std::to_string(k));
        EXPECT_EQ(line[1], std::to_string((k - 1) * 10));
        EXPECT_EQ(line[2], std::to_string(count));
        // 5120 samples give (5120 - 1024) / 512 + 1 = 9 segments. The case under 1024 must stand
        // apart: for 700 the integer division rounds -324 / 512 to 0, and the formula alone would
        // give 1 segment instead of none.
        const int segments = count < 1024 ? 0 : (count - 1024) / 512 + 1;
        // Written at once, the windows closed sooner than their samples could come.
        EXPECT_EQ(line[3], "n/a");
        EXPECT_EQ(line[4], "n/a");
        EXPECT_EQ(line[5], std::to_string(segments));
        // The same content, window number and length give the counts that were written to the
        // window file, so the range is worked out without reading any of the program's output.
        const std::vector<std::int16_t> counts =
            eegtest::signalCounts(eegtest::bandsSessionContent(), static_cast<int>(k), count);
        const auto range = std::minmax_element(counts.begin(), counts.end());
        // Exact equality is meant. The scale is 225/1024, so a whole number of counts times it has
        // no rounding in a double. The subtraction is done in int, so two far apart 16-bit counts
        // cannot overflow.
        EXPECT_EQ(valueOf(line[17]), (*range.second - *range.first) * 0.2197265625) << k;
        // Window 3 with its 700 samples takes this branch. Field 17, the peak to peak, needs
        // samples only and was checked above; every other figure from field 6 on needs a segment.
        if (segments == 0) {
            for (std::size_t f = 6; f < header.size(); ++f) {
                if (f != 17) {
                    EXPECT_EQ(line[f], "n/a") << header[f];
                }
            }
            continue;
        }
        double bands = 0;
        // Fields 6 to 10 are the five bands, 11 their total, 12 to 16 the shares in the same
        // order. That is why a share's band is found at f - 6.
        for (std::size_t f = 6; f < 11; ++f) bands += valueOf(line[f]);
        const double total = valueOf(line[11]);
        EXPECT_NEAR(total, bands, 1e-9 * total) << k;
        for (std::size_t f = 12; f < 17; ++f) {
            EXPECT_NEAR(valueOf(line[f]), valueOf(line[f - 6]) / total, 1e-12) << header[f];
        }
        // A sine's power is half its amplitude squared, 40 * 40 / 2 = 800. The bounds of 640 and
        // 1000 leave room for the noise and for what the spectrum spreads into or out of the band.
        EXPECT_GT(valueOf(line[8]), 0.8 * 800) << "alpha of window " << k;
        EXPECT_LT(valueOf(line[8]), 1.25 * 800) << "alpha of window " << k;
        EXPECT_GT(valueOf(line[8]), valueOf(line[6]) + valueOf(line[7]) + valueOf(line[9]) + valueOf(line[10]))
            << "alpha is not the largest share in window " << k;
    }
}

// One interval that keeps no samples. The note is only the middle of the message, which the test
// completes with the file, the line and the recording's end.
struct EmptyAtTheEndCase {
    const char* what;
    const char* interval;  // a record of the intervals file
    const char* note;
};

// GoogleTest finds this by the argument's namespace and prints the case's name; without it a
// failure would show the struct as raw bytes.
void PrintTo(const EmptyAtTheEndCase& c, std::ostream* out) { *out << c.what; }

class BandsIntervalWithoutSamples : public ::testing::TestWithParam<EmptyAtTheEndCase> {};

// The two windows hold 5120 + 1024 = 6144 samples, so the recording ends at 12 s and not at the 20
// s its two window files might suggest. An interval without samples is told in a note and the run
// still succeeds.
TEST_P(BandsIntervalWithoutSamples, IsNotedAsWhereItStarts) {
    const EmptyAtTheEndCase& c = GetParam();
    const fs::path folder = eegtest::freshFolder();
    eegtest::writeSignalWindows(folder, {{{10, 50}}, 0, 0}, {5120, 1024});
    writeFile(folder / "intervals.txt", c.interval);
    const Outcome run = runIn(folder, {"bands"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, textMode(std::string("eegsession: note: intervals.txt:1: interval 1 ") +
                                c.note + " the recording's end at 12 s; it has no samples\n"));
}

// The pair fixes the boundary: a start at exactly 12 s is "at" the end, one at 13 s is "after" it.
// Both records have a length of their own, so only their place makes them empty.
INSTANTIATE_TEST_SUITE_P(
    Cases, BandsIntervalWithoutSamples,
    ::testing::Values(EmptyAtTheEndCase{"start at the end", "12 20 1 1 0 0 at\n", "starts at"},
                      EmptyAtTheEndCase{"start past the end", "13 20 1 1 0 0 after\n",
                                        "starts after"}),
    NameByWhat());

// The session lies in rec, while the intervals file and the output lie beside it. This shows that
// names given as options are taken from the working folder and not from the session.
TEST(BandsTables, FilesAreFoundAsNamed) {
    const fs::path folder = eegtest::freshFolder();
    eegtest::writeSignalWindows(folder / "rec", {{{10, 50}}, 0, 0}, {5120, 1024});
    writeFile(folder / "i.txt", "0 20 1 1 0 0 both\n1 3 1 1 0 0 inside\n\n30 40 1 1 0 0 later\n");
    const Outcome run = runIn(folder, {"bands", "rec", "--intervals", "i.txt", "-o", "out.tsv"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, textMode("Wrote out.tsv: 2 windows, 2 with a spectrum; out-intervals.tsv: "
                                "3 intervals.\n"));
    EXPECT_EQ(run.err, textMode("eegsession: note: i.txt:1: interval 1 runs past the recording's "
                                "end at 12 s; its figures are those of its 6144 samples up to "
                                "there\neegsession: note: i.txt:4: interval 3 starts after the "
                                "recording's end at 12 s; it has no samples\n"));
    const std::string intervals = readFile(folder / "out-intervals.tsv");
    // The 24 characters are the first seven fields of interval 1. Its end stays 20 as asked for,
    // while its samples stop at 6144, which gives (6144 - 1024) / 512 + 1 = 11 segments.
    EXPECT_EQ(intervals.substr(intervals.find('\n') + 1, 24), "1\t0\t20\t\"both\"\t0\t6144\t11\t");
    // The whole listing is compared, so neither a table nor a temporary may turn up in the session
    // folder when the output is elsewhere.
    EXPECT_EQ(namesIn(folder / "rec"), (std::vector<std::string>{"window_files"}));
}

// The note tells an interval cut short, however few samples it keeps, from
// one that has none; one that ends with the recording is no cut at all.
TEST(BandsTables, ACutIntervalIsNotedByTheSamplesItKeeps) {
    const fs::path folder = eegtest::freshFolder();
    eegtest::writeSignalWindows(folder, {{{10, 50}}, 0, 0}, {5120, 1024});  // 12 s
    // From 11 s there are 6144 - 5632 = 512 samples left, too few for a segment yet still a cut
    // interval. From 9 s there are 1536. A null note means that nothing at all may be said.
    const struct {
        const char* record;
        const char* note;  // after "interval 1 "
    } cases[] = {
        {"11 20 1 1 0 0 a second left\n",
         "runs past the recording's end at 12 s; its figures are those of its 512 samples up to there\n"},
        {"9 13 1 1 0 0 three seconds left\n",
         "runs past the recording's end at 12 s; its figures are those of its 1536 samples up to there\n"},
        {"12 14 1 1 0 0 from the end\n", "starts at the recording's end at 12 s; it has no samples\n"},
        {"13 14 1 1 0 0 after the end\n", "starts after the recording's end at 12 s; it has no samples\n"},
        {"2 12 1 1 0 0 to the end\n", nullptr},
    };
    for (const auto& c : cases) {
        // The folder is used again, so each run replaces the intervals file of the case before and
        // writes over its tables.
        writeFile(folder / "intervals.txt", c.record);
        const Outcome run = runIn(folder, {"bands"});
        EXPECT_EQ(run.status, 0) << run.err;
        const std::string note =
            c.note == nullptr ? "" : std::string("eegsession: note: intervals.txt:1: interval 1 ") + c.note;
        EXPECT_EQ(run.err, textMode(note)) << c.record;
    }
}

// Without the default intervals file the run goes on with a note. The second table then has two
// lines, the header and the one for the whole recording: 5120 samples, 10 s, 9 segments.
TEST(BandsTables, WithoutIntervalsFileOnlyTheAllLine) {
    const fs::path folder = eegtest::freshFolder();
    eegtest::writeSignalWindows(folder, {{{20, 50}}, 0, 0}, {5120});
    const Outcome run = runIn(folder, {"bands"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, textMode("eegsession: note: intervals.txt not found; skipped\n"));
    const std::string intervals = readFile(folder / "bands-intervals.tsv");
    EXPECT_EQ(std::count(intervals.begin(), intervals.end(), '\n'), 2);
    EXPECT_EQ(intervals.substr(intervals.find('\n') + 1, 24), "n/a\t0\t10\t\"all\"\t0\t5120\t9\t");
}

// wall_s and dropped_s from the windows' times: w1 made now has no opening
// time, w3 closed sooner than its samples could arrive.
TEST(BandsTables, WindowsWallClockAndDroppedTime) {
    const fs::path folder = eegtest::freshFolder();
    eegtest::writeSignalWindows(folder, {{{20, 50}}, 0, 0}, {5120, 5120, 5120, 1000});
    // wall_s is the time since the window before closed: 12.5 s for w2, of which 10 s are samples
    // and 2.5 dropped. For w3 it is 9.75, a little under its 10 s, and dropped_s stops at 0
    // instead of going negative. The 0.25 s of w4 cannot hold 1000 samples, nearly 2 s, so both
    // are n/a.
    eegtest::closeWindowsAt(folder, 1.7e9, {0, 12.5, 22.25, 22.5});
    const Outcome run = runIn(folder, {"bands"});
    ASSERT_EQ(run.status, 0) << run.err;
    std::stringstream table(readFile(folder / "bands.tsv"));
    std::vector<std::string> columns;
    for (std::string line; std::getline(table, line);) {
        std::stringstream fields(line);
        std::string field, row;
        // Takes the first five fields and joins them with spaces; the count is tested first, so no
        // sixth field is read.
        for (int k = 0; k < 5 && std::getline(fields, field, '\t'); ++k) row += (k ? " " : "") + field;
        columns.push_back(row);
    }
    EXPECT_EQ(columns, (std::vector<std::string>{"window onset_s samples wall_s dropped_s",
                                                 "1 0 5120 n/a n/a", "2 10 5120 12.5 2.5",
                                                 "3 20 5120 9.75 0", "4 30 1000 n/a n/a"}));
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
    // Comparing the full listing catches a leftover temporary whatever its name.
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
    // The name the second table would have got from adding the suffix to the output's name;
    // nothing may have been created there.
    EXPECT_FALSE(fs::exists("/dev/null-intervals"));
}

class BandsRefuses : public ::testing::TestWithParam<BadSession> {};

// The two names are the tables a bands run writes when no -o is given.
TEST_P(BandsRefuses, WithTheFileAndTheLineAtFault) {
    eegtest::expectRefusal(PROGRAM, "bands", GetParam(), {"bands.tsv", "bands-intervals.tsv"});
}

const auto lines = [](int count) { return eegtest::windowLines(count); };
// These name the files to be written; the expected messages spell the same windows through
// windowName.
const std::string W1 = "window_files/w1";
const std::string W2 = "window_files/w2";

// Each case gives its name, the files to write, further arguments, the exit status and the
// expected message. Bad data or an unusable output ends with 1, a wrong command line with 2. In
// the second intervals case -o i.txt leads to i-intervals.txt, the very file being read. The odd
// limits are ones strtod would still turn into a double: 150 from 150uV, infinity from 1e999, a
// NaN from nan.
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
                   "eegsession: unknown option '--markers' for bands\nTry 'eegsession bands --help'.\n"},
        BadSession{"a rejection limit of 0", {{W1, lines(10)}}, {"--reject", "0"}, 2,
                   "eegsession: --reject '0' is not a positive number of microvolts\nTry 'eegsession bands --help'.\n"},
        BadSession{"a rejection limit that is no number", {{W1, lines(10)}}, {"--reject", "150uV"}, 2,
                   "eegsession: --reject '150uV' is not a positive number of microvolts\n"},
        BadSession{"a rejection limit beyond any number", {{W1, lines(10)}}, {"--reject", "1e999"}, 2,
                   "eegsession: --reject '1e999' is not a positive number of microvolts\n"},
        BadSession{"a rejection limit of nan", {{W1, lines(10)}}, {"--reject", "nan"}, 2,
                   "eegsession: --reject 'nan' is not a positive number of microvolts\n"}})),
    NameByWhat());

TEST(BandsTables, Help) {
    // The folder holds no session, so both helps must work before any recording is looked for.
    const fs::path folder = eegtest::freshFolder();
    const Outcome help = runIn(folder, {"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find(textMode("  bands   what the signal holds")), std::string::npos);
    const Outcome bandsHelp = runIn(folder, {"bands", "--help"});
    EXPECT_EQ(bandsHelp.status, 0);
    // Position 0 means that the usage line opens the text, with nothing printed before it.
    EXPECT_EQ(bandsHelp.out.find("Usage: eegsession bands [SESSION_DIR] [-o FILE] [--intervals FILE] [--reject UV]"), 0u);
    EXPECT_EQ(help.err + bandsHelp.err, "");
}

}  // namespace
