// `eegsession view` run as a user runs it, in a folder of its own: the page of
// the bundled example is the same, byte for byte, as the one in golden/ (so
// the Windows build writes what the native one writes) and shows what the
// example's files hold, read here from the files; the files it takes,
// the ones it may go without, and every message of a bad input or a failed
// write, with its status.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "../../bandstats/case_name.h"
#include "full_disk.h"
#include "page_markup.h"
#include "process_runner.h"
#include "verb_cases.h"

namespace {

namespace fs = std::filesystem;
using eegtest::readFile;
using eegtest::runProgram;
using eegtest::standardErrorOf;
using eegtest::writeFile;

// Runs the built program in fresh folders and checks its exit status, its two output streams and
// the page it leaves behind. Most tests follow one path: put the input files in a folder, start
// the program through view, stop on an unexpected status, then search or compare the page.
// Expected values come from the golden page, from the example files read again here, or from a run
// of the analyser on the same input. The parameterised suites take their cases from tables and
// differ only in the files, arguments and messages these give.
const fs::path kSource = EEG_SOURCE_DIR;
const fs::path kGoldenPage =
    kSource / "tests" / "eegsession" / "view" / "golden" / "example-session.html";

// A folder "example" holding the bundled session's three files.
fs::path exampleSession(const fs::path& folder) {
    const fs::path session = folder / "example";
    fs::create_directories(session);
    for (const char* name : {"markers.txt", "intervals.txt", "TAV_statistics.txt"}) {
        // The files are copied, so a test may rename them or write a page next to them without
        // touching the source tree.
        fs::copy_file(kSource / "examples" / name, session / name);
    }
    return session;
}

// Puts the verb ahead of the arguments. Relative names in the arguments, such as "example", are
// found under the given folder. Standard output comes back in the result, while standard error is
// fetched afterwards with standardErrorOf on the same folder.
eegtest::RunResult view(const fs::path& folder, const eegtest::Arguments& arguments) {
    eegtest::Arguments all = {"view"};
    all.insert(all.end(), arguments.begin(), arguments.end());
    return runProgram(EEGSESSION_PROGRAM, folder, "", all);
}

TEST(ViewProgram, WritesTheExamplesPageAsInGolden) {
    const fs::path folder = eegtest::freshFolder();
    exampleSession(folder);
    const eegtest::RunResult run = view(folder, {"example"});
    // Has to stop the test on failure, since file_size below throws when there is no page.
    ASSERT_EQ(run.status, 0) << standardErrorOf(folder);
    EXPECT_EQ(standardErrorOf(folder), "");
    // The path is joined by fs::path to get the platform's separator, and the byte count is taken
    // from the page just written, so the message is held against the real file and not against a
    // fixed number.
    EXPECT_EQ(run.output,
              eegtest::textMode("Wrote " + (fs::path("example") / "session.html").string() +
                                ": 360 markers, 5 intervals, the report's table, " +
                                std::to_string(fs::file_size(folder / "example" / "session.html")) +
                                " bytes.\n"));
    // Renew with: bash scripts/example-page.sh
    EXPECT_TRUE(readFile(folder / "example" / "session.html") ==
                readFile(kGoldenPage))
        << "the page of the example differs from golden/example-session.html";
}

// Splits a line and strips the spaces around each field while keeping those inside it; a field of
// spaces alone becomes empty. A separator at the very end adds no field: " 12 \teyes closed \t"
// gives "12" and "eyes closed".
std::vector<std::string> fieldsOf(const std::string& line, char separator) {
    std::vector<std::string> fields;
    std::istringstream in(line);
    for (std::string field; std::getline(in, field, separator);) {
        const std::size_t first = field.find_first_not_of(' ');
        fields.push_back(first == std::string::npos ? "" : field.substr(first, field.find_last_not_of(' ') - first + 1));
    }
    return fields;
}

// An empty text still gives a cell, which the summary rows need in their number column.
std::string num(const std::string& text) { return "<td class=\"num\">" + text + "</td>"; }

// The example's page read against the example's own files, not against a
// page the program wrote: every marker with its time and value, and every
// line of the report with the whole description of its interval.
TEST(ViewProgram, ExamplesPageShowsWhatItsFilesHold) {
    const fs::path folder = eegtest::freshFolder();
    const fs::path session = exampleSession(folder);
    ASSERT_EQ(view(folder, {"example"}).status, 0) << standardErrorOf(folder);
    const std::string page = readFile(session / "session.html");
    EXPECT_NE(page.find("<title>Session example</title>"), std::string::npos);
    const std::vector<std::string> markers = eegtest::splitLines(readFile(kSource / "examples" / "markers.txt"));
    ASSERT_EQ(markers.size(), 360u);
    for (std::size_t k = 0; k < markers.size(); ++k) {
        // Reads what follows the first space, so "7 0.25" gives 0.25 and the ordinal is left out;
        // the position in the file stands in for it below.
        const double value = std::strtod(markers[k].substr(markers[k].find(' ') + 1).c_str(), nullptr);
        char text[32];
        std::snprintf(text, sizeof text, "%.4f", value);
        std::string shown = text;
        // Four decimals are printed first, so there is always a point that stops the stripping of
        // zeros: 0.5000 becomes "0.5", and 10.0000 becomes "10." and then "10", not "1".
        shown.erase(shown.find_last_not_of('0') + 1);
        if (shown.back() == '.') shown.pop_back();
        // The value -2 has a wording of its own on the page. The exact comparison works because -2
        // is represented exactly as a double.
        if (value == -2) shown = "-2 invalid";
        // Markers are ten seconds apart and the first is at zero, while the page numbers them from
        // 1. Marker 7 has k = 6 and is shown at 1:00; the last of the 360 is at 3590 seconds,
        // shown as 59:50.
        const long long seconds = static_cast<long long>(k) * 10;
        char clock[32];
        std::snprintf(clock, sizeof clock, "%lld:%02lld", seconds / 60, seconds % 60);
        if (seconds >= 3600) std::snprintf(clock, sizeof clock, "%lld:%02lld:%02lld", seconds / 3600, seconds / 60 % 60, seconds % 60);
        // Number, time and value are searched for as one string, so a right value at a wrong time
        // does not pass.
        const std::string title = "<title>marker " + std::to_string(k + 1) + " at " + clock + ": " + shown + "</title>";
        EXPECT_NE(page.find(title), std::string::npos) << title;
    }
    const std::vector<std::string> intervals = eegtest::splitLines(readFile(kSource / "examples" / "intervals.txt"));
    const std::vector<std::string> report = eegtest::splitLines(readFile(kSource / "examples" / "TAV_statistics.txt"));
    ASSERT_EQ(report.size(), 10u);
    // The first two lines are column headings, which leaves eight of the ten lines to check.
    for (std::size_t line = 2; line < report.size(); ++line) {
        const std::vector<std::string> f = fieldsOf(report[line], '\t');
        // The number, the description and seven figures; the indexes up to f[8] below rely on this
        // count.
        ASSERT_EQ(f.size(), 9u) << report[line];
        std::string description = f[1];
        // A numbered line takes its description from the intervals file, where it stands in full.
        // The number counts from 1, hence the subtraction. A line without a number has no interval
        // behind it and keeps the report's own text.
        if (!f[0].empty()) {
            const std::string& interval = intervals[static_cast<std::size_t>(std::stoi(f[0])) - 1];
            std::size_t at = 0;
            // Each pass steps over one number and the single space after it. For "10 100 0 0 0 0
            // eyes closed" six passes end at "eyes closed", and the spaces within the description
            // are left alone.
            for (int field = 0; field < 6; ++field) at = interval.find(' ', at) + 1;
            description = interval.substr(at);
        }
        // The whole row is matched as one string, so the cells must also stand in this order with
        // nothing between them.
        const std::string row = (f[0].empty() ? "<tr class=\"summary\">" : "<tr>") + num(f[0]) +
                                "<td class=\"desc\">" + description + "</td>" + num(f[2]) + num(f[3]) +
                                num(f[4]) + num(f[5]) + num(f[6]) + num(f[7]) + num(f[8]);
        EXPECT_NE(page.find(row), std::string::npos) << row;
    }
    // The pattern leaves the class attribute open, so a group with further class names after
    // "span" is counted as well.
    EXPECT_EQ(pagemarkup::count(page, "<g class=\"span"), intervals.size());
}

TEST(ViewProgram, PageToStandardOutputHoldsThePageAlone) {
    if (!fs::exists("/dev/stdout")) GTEST_SKIP() << "no /dev/stdout on this system";
    const fs::path folder = eegtest::freshFolder();
    exampleSession(folder);
    const eegtest::RunResult run = view(folder, {"example", "-o", "/dev/stdout"});
    ASSERT_EQ(run.status, 0) << standardErrorOf(folder);
    // Compared inside EXPECT_TRUE so that a difference does not print two whole pages.
    EXPECT_TRUE(run.output ==
                readFile(kGoldenPage));
    // The closing message has to go to standard error here, because on standard output it would
    // become part of the page.
    EXPECT_NE(standardErrorOf(folder).find("Wrote /dev/stdout: 360 markers"), std::string::npos);
}

// Keeps the bundled report in step with the analyser: it runs on the two input files alone, and
// the report it writes must match the one in the examples, which other tests take as given.
TEST(ViewProgram, ExamplesReportIsWhatTheAnalyserWrites) {
    const fs::path folder = eegtest::freshFolder();
    fs::copy_file(kSource / "examples" / "markers.txt", folder / "markers.txt");
    fs::copy_file(kSource / "examples" / "intervals.txt", folder / "intervals.txt");
    ASSERT_EQ(runProgram(BANDSTATS_EXE, folder, "\n\n\n\n\n\n").status, 0);
    EXPECT_EQ(readFile(folder / "TAV_statistics.txt"),
              eegtest::textMode(readFile(kSource / "examples" / "TAV_statistics.txt")));
}

// The page's note against the analyser itself: the interval it names is the
// first that the analyser's report has no line for.
struct ReachCase {
    const char* what;
    // Each record must end in a newline, as the test counts records by their newlines.
    const char* intervals;
};

// GoogleTest finds this by its argument type and prints the case's name in place of its raw bytes.
void PrintTo(const ReachCase& c, std::ostream* out) { *out << c.what; }

class ViewReach : public ::testing::TestWithParam<ReachCase> {};

// Counts the lines after the two headings that begin with a digit, which leaves out summary lines.
// The search starts at the second newline; a report with fewer than two newlines gives 0, because
// adding 1 to npos wraps to the start and the search then finds nothing.
long long reportIntervalLines(const std::string& report) {
    long long lines = 0;
    for (std::size_t at = report.find('\n', report.find('\n') + 1); at != std::string::npos;
         at = report.find('\n', at + 1)) {
        // The newline that ends the file has no character after it, so the bound is tested first.
        // The cast is needed because isdigit is undefined for negative char values.
        const bool numbered =
            at + 1 < report.size() && std::isdigit(static_cast<unsigned char>(report[at + 1]));
        if (numbered) ++lines;
    }
    return lines;
}

// The analyser runs first and its report stays in the folder, where view then finds it next to the
// same markers and intervals. What is expected is therefore measured in each case and not written
// in the table.
TEST_P(ViewReach, TheNoteNamesTheFirstIntervalTheReportLacks) {
    const fs::path folder = eegtest::freshFolder();
    std::string markers;
    // A hundred markers cover nearly 1000 seconds and the latest interval in the table ends at
    // 500, so no interval is left out for want of markers.
    for (int k = 1; k <= 100; ++k) markers += std::to_string(k) + " 0.5\n";
    writeFile(folder / "markers.txt", markers);
    writeFile(folder / "intervals.txt", GetParam().intervals);
    ASSERT_EQ(runProgram(BANDSTATS_EXE, folder, "\n\n\n\n\n\n").status, 0);
    const long long lines = reportIntervalLines(readFile(folder / "TAV_statistics.txt"));
    long long records = 0;
    for (const char c : std::string(GetParam().intervals)) records += c == '\n';
    ASSERT_EQ(view(folder, {}).status, 0) << standardErrorOf(folder);
    const std::string page = readFile(folder / "session.html");
    // With a line for every record the note must be absent. Otherwise the first interval without a
    // line is one past the count: two lines for three records must give "never enters interval 3
    // (". The bracket closes the number, so 1 cannot match 10.
    if (lines == records) {
        EXPECT_EQ(page.find("never enters"), std::string::npos) << lines;
    } else {
        EXPECT_NE(page.find("never enters interval " + std::to_string(lines + 1) + " ("),
                  std::string::npos)
            << lines << " lines";
    }
}

// The times sit around the ten-second step of the markers. An end of 125 and a start of 120 fall
// in one step, while an end of 130 and a start of 125 fall in two. After the backward interval
// from 57 to 20, the next start is tried at 58, in the same step as 57, and at 60, in the next.
INSTANTIATE_TEST_SUITE_P(
    Cases, ViewReach,
    ::testing::Values(ReachCase{"all entered", "10 100 0 0 0 0 a\n100 200 0 0 0 0 b\n"},
                      ReachCase{"first before 10 s", "5 100 0 0 0 0 a\n100 200 0 0 0 0 b\n"},
                      ReachCase{"start a step before the end",
                                "10 130 0 0 0 0 a\n125 200 0 0 0 0 b\n300 400 0 0 0 0 c\n"},
                      ReachCase{"start in the step of the end",
                                "10 125 0 0 0 0 a\n120 200 0 0 0 0 b\n"},
                      ReachCase{"after an empty interval", "50 50 0 0 0 0 a\n55 100 0 0 0 0 b\n"},
                      ReachCase{"after a backward interval", "57 20 0 0 0 0 a\n60 100 0 0 0 0 b\n"},
                      ReachCase{"after a backward interval in its step",
                                "57 20 0 0 0 0 a\n58 100 0 0 0 0 b\n"},
                      ReachCase{"third overlaps the second",
                                "100 200 0 0 0 0 a\n300 400 0 0 0 0 b\n250 500 0 0 0 0 c\n"}),
    NameByWhat());

TEST(ViewProgram, GoesWithoutIntervalsAndReportWithANoteForEach) {
    const fs::path folder = eegtest::freshFolder();
    writeFile(folder / "markers.txt", "1 0.5\n2 -2\n");
    const eegtest::RunResult run = view(folder, {"-o", "page.html"});
    ASSERT_EQ(run.status, 0) << standardErrorOf(folder);
    // Compared whole, so the notes must come in this order and nothing else may be said.
    EXPECT_EQ(standardErrorOf(folder),
              eegtest::textMode("eegsession: note: intervals.txt not found; skipped\n"
                                "eegsession: note: TAV_statistics.txt not found; skipped "
                                "(thresholds are the analyser's defaults)\n"));
    const std::string page = readFile(folder / "page.html");
    EXPECT_NE(page.find("no report: thresholds are the analyser's defaults, 0.33 and 0.67"),
              std::string::npos);
    // The name given with -o replaces the default one; no second page may appear under it.
    EXPECT_FALSE(fs::exists(folder / "session.html"));
}

// Names given as options are looked up from where the program runs, not from the session folder:
// both files lie next to "example", while the intervals still come from inside it. The two options
// also cover both spellings, with a space and with an equals sign.
TEST(ViewProgram, NamedFilesAreReadFromWhereTheyAre) {
    const fs::path folder = eegtest::freshFolder();
    const fs::path session = exampleSession(folder);
    // Moved rather than copied, so a run that looked in the session folder would not find them.
    fs::rename(session / "TAV_statistics.txt", folder / "report.txt");
    fs::rename(session / "markers.txt", folder / "m.txt");
    const eegtest::RunResult run =
        view(folder, {"example", "--markers", "m.txt", "--report=report.txt", "-o", "out.html"});
    ASSERT_EQ(run.status, 0) << standardErrorOf(folder);
    const std::string page = readFile(folder / "out.html");
    EXPECT_NE(page.find("m.txt: 360 markers"), std::string::npos);
    EXPECT_NE(page.find("report.txt: thresholds 0.33 and 0.67"), std::string::npos);
}

struct FailureCase {
    const char* what;
    const char* markers;    // nullptr: no markers.txt
    const char* intervals;  // nullptr: no intervals.txt
    const char* report;     // nullptr: no TAV_statistics.txt
    eegtest::Arguments arguments;
    // In the table, 2 goes with a command line that cannot be understood, such as an unknown
    // option or a second folder, and 1 with files or folders that cannot be used.
    int status;
    const char* message;  // standard error, as written with "\n"
};

void PrintTo(const FailureCase& c, std::ostream* out) { *out << c.what; }

// The two heading lines of a report, with the thresholds in brackets on the second. Used alone it
// is a report without rows; the short-line case puts one row after it.
const char* const kHeader =
    "Int#\tDesc      \tStart\tEnd  \tLength\tInvalid\tLow \tMiddle\tHigh\tLthresh\tHthresh\tMint\n"
    "    \t          \t(sec)\t(sec)\t(pts) \t(pts)  \t(%)\t(%)  \t(%)\t[0.33]\t[0.67]\t[12]\n";

// The two cases with a bad session folder name the markers file separately, so that its absence
// cannot be what stops the run. The report is given as an output with "./" in front to show that a
// session file is recognised under another spelling. The message for missing.txt ends at its
// colon, where the system's own wording begins.
const FailureCase kFailures[] = {
    {"no markers file", nullptr, nullptr, nullptr, {}, 1,
     "eegsession: markers.txt: not found: a session's page needs its markers file\n"},
    {"a markers record that does not read", "1 0.5\n2 x\n", nullptr, nullptr, {}, 1,
     "eegsession: markers.txt:2: marker record 2 does not read as an ordinal and a value\n"},
    {"a named report that does not open", "1 0.5\n", nullptr, nullptr,
     {"--report", "missing.txt"}, 1, "eegsession: missing.txt: cannot open for reading: "},
    {"a report that is the markers file", "1 0.5\n", nullptr, "1 0.5\n", {}, 1,
     "eegsession: TAV_statistics.txt:1: not the analyser's report: the first line is not its "
     "header\n"},
    {"a report line cut short", "1 0.5\n", nullptr, "", {}, 1,
     "eegsession: TAV_statistics.txt:3: not a report line (number, description and seven "
     "numbers)\n"},
    {"an intervals record without description", "1 0.5\n", "10 20 1 1 0 0", nullptr, {}, 1,
     "eegsession: intervals.txt:1: record 1 has no description: the file ends after its "
     "numbers\n"},
    {"the markers file as the output", "1 0.5\n", nullptr, nullptr, {"-o", "markers.txt"}, 1,
     "eegsession: markers.txt: is one of the session's own files; not overwritten\n"},
    {"the report as the output", "1 0.5\n", nullptr, kHeader, {"-o", "./TAV_statistics.txt"}, 1,
     "eegsession: ./TAV_statistics.txt: is one of the session's own files; not overwritten\n"},
    {"an unknown option", "1 0.5\n", nullptr, nullptr, {"--start", "2026-01-01 00:00:00"}, 2,
     "eegsession: unknown option '--start' for view\nTry 'eegsession view --help'.\n"},
    {"two session folders", "1 0.5\n", nullptr, nullptr, {".", "other"}, 2,
     "eegsession: more than one SESSION_DIR: 'other'\nTry 'eegsession view --help'.\n"},
    {"a session folder that does not exist", "1 0.5\n", nullptr, nullptr,
     {"nowhere", "--markers", "markers.txt"}, 1, "eegsession: nowhere: does not exist\n"},
    {"a session folder that is a file", "1 0.5\n", nullptr, nullptr,
     {"markers.txt", "--markers", "markers.txt"}, 1, "eegsession: markers.txt: is not a folder\n"},
};

class ViewFailureTest : public ::testing::TestWithParam<FailureCase> {};

TEST_P(ViewFailureTest, SaysWhatIsWrongAndWritesNoPage) {
    const FailureCase& c = GetParam();
    const fs::path folder = eegtest::freshFolder();
    // A null pointer means that the file does not exist, which the program treats differently from
    // a file with wrong content.
    if (c.markers != nullptr) writeFile(folder / "markers.txt", c.markers);
    if (c.intervals != nullptr) writeFile(folder / "intervals.txt", c.intervals);
    if (c.report != nullptr) {
        const std::string report = c.report;
        writeFile(folder / "TAV_statistics.txt",
                  report.empty() ? std::string(kHeader) + "1\teyes\t30\t600\n" : report);
    }
    const eegtest::RunResult run = view(folder, c.arguments);
    EXPECT_EQ(run.status, c.status);
    // Nothing may reach standard output on failure, neither a part of a page nor a closing
    // message.
    EXPECT_EQ(run.output, "");
    const std::string error = standardErrorOf(folder);
    // Notes of files skipped before the failure may come first, and the
    // system's own words for why a file does not open differ: the message
    // is expected whole, or up to where those words begin.
    EXPECT_NE(error.find(eegtest::textMode(c.message)), std::string::npos) << error;
    EXPECT_FALSE(fs::exists(folder / "session.html"));
}

INSTANTIATE_TEST_SUITE_P(Inputs, ViewFailureTest, ::testing::ValuesIn(kFailures), NameByWhat());

class ViewEarlierMarkers : public ::testing::TestWithParam<eegtest::BadSession> {};

// The cases come from a shared list, so only the verb and the page that must not be written are
// given here.
TEST_P(ViewEarlierMarkers, AreRefused) {
    eegtest::expectRefusal(EEGSESSION_PROGRAM, "view", GetParam(), {"session.html"});
}

INSTANTIATE_TEST_SUITE_P(Cases, ViewEarlierMarkers,
                         ::testing::ValuesIn(eegtest::earlierMarkersRefusals({})), NameByWhat());

// An empty window_files folder is present but offers nothing to count the markers against, so all
// three markers must still be drawn.
TEST(ViewProgram, MarkersBeyondTheWindowsCountAreDrawnWhenThereAreNoWindows) {
    const fs::path folder = eegtest::freshFolder();
    writeFile(folder / "markers.txt", "1 0.5\n2 0.25\n3 0.75\n");
    fs::create_directories(folder / "window_files");
    const eegtest::RunResult run = view(folder, {});
    ASSERT_EQ(run.status, 0) << standardErrorOf(folder);
    EXPECT_NE(readFile(folder / "session.html").find("markers.txt: 3 markers"), std::string::npos);
}

TEST(ViewProgram, FailedWriteLeavesNoPageAndEndsWithOne) {
    EEG_SKIP_WITHOUT_FULL_DISK();
    const fs::path folder = eegtest::freshFolder();
    writeFile(folder / "markers.txt", "1 0.5\n");
    // Puts a link to the full device where the page would go, so that the page's default path
    // leads to a write that fails.
    ASSERT_TRUE(eegtest::placeOnFullDisk(folder / "session.html"));
    const eegtest::RunResult run = view(folder, {});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(standardErrorOf(folder).find("eegsession: session.html: "), std::string::npos)
        << standardErrorOf(folder);
    // The failed run must neither remove nor replace what stood at the output path: the link is
    // still a link, and the device behind it is still a device.
    EXPECT_TRUE(fs::is_symlink(folder / "session.html"));
    EXPECT_TRUE(fs::is_character_file(eegtest::fullDiskDevice()));
}

TEST(ViewProgram, FollowsALinkGivenAsTheOutput) {
#ifdef _WIN32
    // This returns from the test, so the rest is compiled on Windows but not run.
    GTEST_SKIP() << "making symbolic links needs a privilege on Windows";
#endif
    const fs::path folder = eegtest::freshFolder();
    writeFile(folder / "markers.txt", "1 0.5\n");
    fs::create_directories(folder / "pages");
    writeFile(folder / "pages" / "real.html", "old page");
    fs::create_symlink(fs::path("pages") / "real.html", folder / "link.html");
    const eegtest::RunResult run = view(folder, {"-o", "link.html"});
    ASSERT_EQ(run.status, 0) << standardErrorOf(folder);
    // Writing a new file and renaming it over link.html would leave a plain file here and the old
    // page behind it. The link must survive and its target must hold the new page.
    EXPECT_TRUE(fs::is_symlink(folder / "link.html"));
    // 15 is the length of the doctype, so only the start of the page is compared; "old page" would
    // fail.
    EXPECT_EQ(readFile(folder / "pages" / "real.html").compare(0, 15, "<!DOCTYPE html>"), 0);
    // A single entry shows that no temporary file was left beside the real page.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder / "pages"), fs::directory_iterator()), 1);
}

// The folder is empty, so help has to be answered before any markers file is looked for, on
// standard output and with status 0.
TEST(ViewProgram, HelpNamesTheReportOption) {
    const fs::path folder = eegtest::freshFolder();
    const eegtest::RunResult run = view(folder, {"--help"});
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.output.find("--report FILE"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("session.html"), std::string::npos) << run.output;
}

}  // namespace
