// `eegsession marks` run as a user runs it, in a folder of its own: the
// intervals file of a recording's marks, its table and notes, and that the
// analyser, run on it, counts in each span exactly the markers its seconds
// give; every refusal with its message, leaving no file behind.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "process_runner.h"
#include "session/marks_table.h"
#include "session/recording_identity.h"
#include "verb_cases.h"

namespace {

namespace fs = std::filesystem;
using eegtest::readFile;
using eegtest::standardErrorOf;
using eegtest::writeFile;

// One clock text serves all the marks, as the spans expected below follow from the sample numbers
// alone.
const char* const CLOCK = "2026-12-31T07:00:00.000+01:00";

// `windows` full windows of the recorder's lines and `last` lines in one more,
// in `under`/session.
fs::path recording(int windows, int last, const fs::path& under);

// A folder of its own for each call, so that a test can list what a run left behind.
fs::path recording(int windows, int last) { return recording(windows, last, eegtest::freshFolder()); }

// The folder is named `session` because marks() runs the program from its parent and passes that
// name as the argument.
fs::path recording(int windows, int last, const fs::path& under) {
    const fs::path session = under / "session";
    fs::create_directories(session / "window_files");
    for (int k = 1; k <= windows; ++k) {
        // w1 opens with a line of its own, so 5119 more make up the same 5120 samples as the other
        // windows: 10 s at 512 a second.
        writeFile(session / "window_files" / ("w" + std::to_string(k)),
                  (k == 1 ? std::string("-3.52\t0\n") : std::string()) + eegtest::windowLines(k == 1 ? 5119 : 5120));
    }
    // With `last` 0 no further file is made: recording(40, 0) is exactly 400 s.
    if (last > 0) {
        writeFile(session / "window_files" / ("w" + std::to_string(windows + 1)), eegtest::windowLines(last));
    }
    return session;
}

// A mark before it has a clock and a recording, which writeMarks adds. An END or an UNDO carries
// "n/a" as its condition.
struct Mark {
    long long sample;
    MarkAction action;
    const char* condition;
};

// Call it after recording(): the identity put on the marks is read from w1, and marks with another
// identity would be left out as another recording's. `before` goes in as it is between the header
// and the marks, so it must bring its own line ends.
void writeMarks(const fs::path& session, const std::vector<Mark>& marks, const std::string& before = "") {
    std::string text = std::string(MARKS_HEADER) + "\n" + before;
    const std::string identity = recordingIdentity(session);
    for (const Mark& mark : marks) {
        text += markLineText(mark.sample, CLOCK, mark.action, mark.condition, identity);
    }
    writeFile(session / MARKS_FILE_NAME, text);
}

// Runs from the session's parent with a relative argument, so the messages name `session/...` and
// not the fresh folder's path, which the tests could not spell out. `more` follows the session
// argument.
eegtest::VerbOutcome marks(const fs::path& session, const eegtest::Arguments& more = {}) {
    eegtest::Arguments arguments = {"marks", "session"};
    arguments.insert(arguments.end(), more.begin(), more.end());
    return eegtest::runVerbIn(EEGSESSION_PROGRAM, session.parent_path(), arguments);
}

const long long S = 512;  // samples a second

// Interval number and Length of each interval line of the analyser's report.
std::vector<std::pair<int, long long>> reportLengths(const std::string& report) {
    std::vector<std::pair<int, long long>> lengths;
    for (const std::string& line : eegtest::splitLines(report)) {
        // Only the interval lines of the report begin with a digit; headings and blank lines are
        // passed over.
        if (line.empty() || line[0] < '0' || line[0] > '9') continue;
        std::vector<std::string> fields;
        for (std::size_t start = 0;;) {
            const std::size_t tab = line.find('\t', start);
            // On the last field `tab` is npos, and substr then takes the rest of the line, so that
            // field is kept before the loop ends.
            fields.push_back(line.substr(start, tab - start));
            if (tab == std::string::npos) break;
            start = tab + 1;
        }
        lengths.emplace_back(std::stoi(fields[0]), std::stoll(fields[4]));
    }
    return lengths;
}

TEST(MarksProgram, WritesTheSpansAsIntervalsThatTheAnalyserCountsExactly) {
    const fs::path session = recording(40, 0);  // 400 s
    std::string markers;
    // One marker for each of the 40 windows. The counts expected below put marker k close to 10k
    // seconds.
    for (int k = 1; k <= 40; ++k) markers += std::to_string(k) + " 0.5\n";
    writeFile(session / "markers.txt", markers);
    // The marks try each way a span can close: by the next start (eyes closed), by an end (eyes
    // open, at 200 s) and by the end of the recording (reading). The undo at 131 s takes back
    // "wrong", so eyes open runs on from 95 s as if never interrupted.
    writeMarks(session,
               {{S * 15 + 170, MarkAction::START, "eyes closed"},
                {S * 95 + 460, MarkAction::START, "eyes open"},
                {S * 130, MarkAction::START, "wrong"},
                {S * 131, MarkAction::UNDO, "n/a"},
                {S * 200, MarkAction::END, "n/a"},
                {S * 230 + 256, MarkAction::START, "arithmetic"},
                {S * 288 + 511, MarkAction::START, "eyes closed"},
                {S * 301, MarkAction::START, "reading"}},
               "10\t0.01953125\t" + std::string(CLOCK) + "\tstart\told\tw1 made earlier, first line 1.00 0\n");
    const eegtest::VerbOutcome run = marks(session);
    ASSERT_EQ(run.status, 0) << run.err;
    // Starts go up to a whole second and ends go down, so that no span reaches outside its marks.
    // The first start, 15 + 170/512 = 15.33 s, gives 16; the switch at 95 + 460/512 = 95.90 s ends
    // one span at 95 and starts the next at 96. A switch on a whole second, 301, is both end and
    // start.
    EXPECT_EQ(readFile(session / "intervals.txt"),
              "16 95 1 1 0 0 eyes closed\n96 200 2 1 0 0 eyes open\n231 288 3 1 0 0 arithmetic\n"
              "289 301 4 1 0 0 eyes closed\n301 400 5 1 0 0 reading\n");
    EXPECT_EQ(run.out, eegtest::textMode("Wrote " + (fs::path("session") / "intervals.txt").string() +
                                         ": 5 intervals.\n"
                                         "  #   start     end  length  markers  condition\n"
                                         "  1      16      95      79        8  eyes closed\n"
                                         "  2      96     200     104       11  eyes open\n"
                                         "  3     231     288      57        5  arithmetic\n"
                                         "  4     289     301      12        2  eyes closed\n"
                                         "  5     301     400      99       10  reading\n"));
    // Both notes go to standard error while the status stays 0. The first is for the line passed
    // as `before`, whose recording is not this session's.
    EXPECT_EQ(run.err, eegtest::textMode("eegsession: note: 1 line of " + (fs::path("session") / "marks.tsv").string() +
                           " belong to other recordings in this folder; left out\n"
                           "eegsession: note: 'reading' is still running at the end of the recording; it ends at "
                           "its last sample, 400 s\n"));

    // The analyser runs in the session folder and only after `marks`, as it is to count with the
    // intervals.txt just written.
    ASSERT_EQ(eegtest::runProgram(BANDSTATS_EXE, session, "\n\n\n\n\n\n").status, 0);
    // Each length is the number of the last marker in the span less that of the last marker before
    // it: span 1, from 16 to 95 s, holds markers 2 to 9, so 9 - 1 = 8. These must equal the
    // markers column that `marks` printed.
    const std::vector<std::pair<int, long long>> expected = {{1, 9 - 1}, {2, 20 - 9}, {3, 28 - 23}, {4, 30 - 28},
                                                             {5, 40 - 30}};
    EXPECT_EQ(reportLengths(readFile(session / "TAV_statistics.txt")), expected);
    // The whole listing is compared, so a temporary file left by either program would fail here.
    EXPECT_EQ(eegtest::namesIn(session),
              (std::vector<std::string>{"TAV_statistics.txt", "intervals.txt", "markers.txt", "marks.tsv",
                                        "window_files"}));
}

TEST(MarksProgram, AnExistingFileIsKeptWithoutReplaceAndReplacedWholeWithIt) {
    const fs::path session = recording(3, 100);
    writeMarks(session, {{S * 12, MarkAction::START, "a"}, {S * 25, MarkAction::END, "n/a"}});
    // Longer than the 16 bytes that replace it below, so a write over it that did not cut the file
    // short would leave a tail.
    writeFile(session / "intervals.txt", "30 600 1 1 0 0 by hand\n");
    eegtest::VerbOutcome run = marks(session);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, eegtest::textMode("eegsession: " + (fs::path("session") / "intervals.txt").string() +
                                         ": exists already; give --replace to replace it\n"));
    EXPECT_EQ(readFile(session / "intervals.txt"), "30 600 1 1 0 0 by hand\n");
    run = marks(session, {"--replace"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(readFile(session / "intervals.txt"), "12 25 1 1 0 0 a\n");
    EXPECT_EQ(eegtest::namesIn(session),
              (std::vector<std::string>{"intervals.txt", "marks.tsv", "window_files"}));
    // The -o path is taken from the working folder, not from the session. No --replace is needed
    // although intervals.txt exists, because only the file to be written counts.
    run = marks(session, {"-o", "elsewhere.txt"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(readFile(session.parent_path() / "elsewhere.txt"), "12 25 1 1 0 0 a\n");
}

TEST(MarksProgram, MoreThanNinetyNineSpansWriteNothing) {
    const fs::path session = recording(50, 0);
    std::vector<Mark> spans;
    // Neighbouring starts differ in condition, and each closes the span before it. The starts run
    // from 10 s to 10 + 3 * 99 = 307 s, and the end at 400 s closes the hundredth, all inside the
    // 500 s recorded.
    for (int k = 0; k < 100; ++k) spans.push_back({S * (10 + 3 * k), MarkAction::START, k % 2 ? "a" : "b"});
    spans.push_back({S * 400, MarkAction::END, "n/a"});
    writeMarks(session, spans);
    const eegtest::VerbOutcome run = marks(session);
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find(": gives 100 intervals; the analyser takes at most 99; nothing written" +
                           std::string(eegtest::kLineEnd)),
              std::string::npos)
        << run.err;
    EXPECT_FALSE(fs::exists(session / "intervals.txt"));
    // Without its first start the list gives 99 spans, the most allowed. This run has no
    // --replace, so it also depends on the refused one having written nothing.
    spans.erase(spans.begin());
    writeMarks(session, spans);
    EXPECT_EQ(marks(session).status, 0);
}

TEST(MarksProgram, RefusalsNameTheFileAndTheLineAndLeaveNothing) {
    const std::string marksFile = (fs::path("session") / "marks.tsv").string();
    // Status 1 is for files that cannot be used, 2 for a wrong command line. Paths the program
    // builds are expected with the system's separator, but the -o path comes back as it was typed,
    // with its slash.
    const struct {
        const char* what;
        std::string marks;  // "(none)": no marks.tsv
        eegtest::Arguments arguments;
        int status;
        std::string message;
    } cases[] = {
        {"no marks file", "(none)", {}, 1,
         "eegsession: " + marksFile + ": not found: eegsession watch --conditions writes it while recording\n"},
        {"a line that does not read", std::string(MARKS_HEADER) + "\n12\tx\n", {}, 1,
         "eegsession: " + marksFile + ":2: has 2 fields, not the 6 of the header\n"},
        {"no span of this recording",
         std::string(MARKS_HEADER) + "\n10\t0\tc\tstart\ta\tearlier\n20\t0\tc\tend\tn/a\tearlier\n", {}, 1,
         "eegsession: note: 2 lines of " + marksFile +
             " belong to other recordings in this folder; left out\neegsession: " + marksFile +
             ": holds no marked span of the recording in window_files/; nothing written\n"},
        {"the output onto the marks", std::string(MARKS_HEADER) + "\n", {"-o", "session/marks.tsv"}, 1,
         "eegsession: session/marks.tsv: is one of the session's own files; not overwritten\n"},
        {"an unknown option", "(none)", {"--force"}, 2,
         "eegsession: unknown option '--force' for marks\nTry 'eegsession marks --help'.\n"},
    };
    const fs::path folder = eegtest::freshFolder();
    for (const auto& c : cases) {
        // The case's text names its folder, so it must hold only characters allowed in file names.
        const fs::path session = recording(2, 10, folder / c.what);
        if (c.marks != "(none)") writeFile(session / "marks.tsv", c.marks);
        const eegtest::VerbOutcome run = marks(session, c.arguments);
        EXPECT_EQ(run.status, c.status) << c.what;
        EXPECT_EQ(run.err, eegtest::textMode(c.message)) << c.what;
        EXPECT_EQ(run.out, "") << c.what;
        EXPECT_FALSE(fs::exists(session / "intervals.txt")) << c.what;
        // window_files alone, or with marks.tsv where the case wrote one; anything more was left
        // by the program.
        EXPECT_EQ(eegtest::namesIn(session).size(), c.marks == "(none)" ? 1u : 2u) << c.what;
    }
}

TEST(MarksProgram, AnUnfinishedLastLineIsLeftOutWithANote) {
    const fs::path session = recording(3, 0);
    writeMarks(session, {{S * 12, MarkAction::START, "a"}, {S * 25, MarkAction::END, "n/a"}});
    eegtest::appendFile(session / "marks.tsv", "15000\t29.296875\t" + std::string(CLOCK) + "\tsta");
    const eegtest::VerbOutcome run = marks(session);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, eegtest::textMode("eegsession: note: " + (fs::path("session") / "marks.tsv").string() +
                                         ":4: has no line end, a write cut short that was never acknowledged; "
                                         "left out\n"));
    EXPECT_EQ(readFile(session / "intervals.txt"), "12 25 1 1 0 0 a\n");
}

TEST(MarksProgram, HelpSaysWhatItDoes) {
    // The folder is empty: help must not need a session.
    const eegtest::VerbOutcome run = eegtest::runVerbIn(EEGSESSION_PROGRAM, eegtest::freshFolder(), {"marks", "--help"});
    EXPECT_EQ(run.status, 0);
    // rfind from position 0 can match only at the very start, so this checks that the output
    // begins with the usage line.
    EXPECT_EQ(run.out.rfind(eegtest::textMode("Usage: eegsession marks [SESSION_DIR] [-o FILE] [--replace]\n"), 0), 0u)
        << run.out;
    EXPECT_NE(run.out.find("--replace"), std::string::npos);
}

}  // namespace
