// marks.tsv read back: the lines that read, those refused with their line,
// an unfinished last line left out, the undos applied and the recordings
// kept apart; the exact seconds and the line as written.
#include "session/marks_table.h"

#include <gtest/gtest.h>

#include "frame/messages.h"
#include "process_runner.h"
#include "session/recording_identity.h"
#include "session_fixture.h"

namespace {

const std::string HEADER = std::string(MARKS_HEADER) + "\n";
const char* const CLOCK = "2026-12-31T07:00:00.000+01:00";

// Builds a line apart from markLineText, which has a test of its own below. The action is plain
// text, and `recording` defaults to r1, the one whose history MarkHistories asks for.
std::string line(long long sample, const char* action, const char* condition, const char* recording = "r1") {
    return std::to_string(sample) + "\t" + markSecondsText(sample) + "\t" + CLOCK + "\t" + action + "\t" +
           condition + "\t" + recording + "\n";
}

// The refusal as one string, file:line: reason, so that a case can compare all three at once.
// Empty if the bytes were read without error.
std::string refusalOf(const std::string& bytes) {
    try {
        parseMarks(bytes, "marks.tsv");
    } catch (const SessionError& error) {
        return error.file() + ":" + std::to_string(error.line()) + ": " + error.what();
    }
    return std::string();
}

TEST(MarksTable, LinesReadWithTheirFields) {
    const MarksFile file = parseMarks(HEADER + line(512, "start", "eyes closed") + line(1024, "end", "n/a") +
                                          line(1100, "undo", "n/a"),
                                      "marks.tsv");
    ASSERT_EQ(file.lines.size(), 3u);
    EXPECT_EQ(file.unfinishedLine, 0);
    EXPECT_EQ(file.lines[0].sample, 512);
    EXPECT_EQ(file.lines[0].action, MarkAction::START);
    EXPECT_EQ(file.lines[0].condition, "eyes closed");
    EXPECT_EQ(file.lines[0].clock, CLOCK);
    EXPECT_EQ(file.lines[0].recording, "r1");
    // Lines are counted from 1 with the header among them, as an editor shows them.
    EXPECT_EQ(file.lines[0].line, 2);
    EXPECT_EQ(file.lines[1].action, MarkAction::END);
    EXPECT_EQ(file.lines[2].action, MarkAction::UNDO);
    EXPECT_EQ(file.lines[2].line, 4);
    // An empty file is no error even though it has no header: it simply holds no marks.
    EXPECT_TRUE(parseMarks("", "marks.tsv").lines.empty());
}

TEST(MarksTable, CrLfAndAByteOrderMarkAsASpreadsheetSavesThem) {
    const MarksFile file =
        parseMarks("\xEF\xBB\xBF" + std::string(MARKS_HEADER) + "\r\n" + "5\t0.009765625\tc\tstart\ta\tr\r\n", "m");
    // A byte order mark left in place would spoil the match of the header, and a carriage return
    // left in place would end up in the last field, giving a recording "r\r" that matches no
    // identity.
    ASSERT_EQ(file.lines.size(), 1u);
    EXPECT_EQ(file.lines[0].recording, "r");
}

TEST(MarksTable, AnUnfinishedLastLineIsLeftOutAndNamed) {
    const std::string whole = HEADER + line(512, "start", "a");
    const MarksFile file = parseMarks(whole + "1024\t2\t" + CLOCK + "\tst", "marks.tsv");
    EXPECT_EQ(file.lines.size(), 1u);
    EXPECT_EQ(file.unfinishedLine, 3);
    // Even a header cut short: nothing was ever acknowledged.
    EXPECT_EQ(parseMarks("sample\tsec", "marks.tsv").unfinishedLine, 1);
}

TEST(MarksTable, LinesThatDoNotReadAreRefusedWithTheirLine) {
    // Each text has one fault, and what stands before it reads well, so the reason and the line
    // number belong to that fault alone. The third case puts a good mark first to show that the
    // number moves on to 3. The header case ends its line: without the line end it would count as
    // unfinished instead.
    const struct {
        std::string bytes;
        std::string refusal;
    } cases[] = {
        {"sample,seconds\n", "marks.tsv:1: is not a marks file: its header is not 'sample\tseconds\tclock\taction\t"
                             "condition\trecording' (tab-separated)"},
        {HEADER + "12\t0\tc\tstart\ta\n", "marks.tsv:2: has 5 fields, not the 6 of the header"},
        {HEADER + line(1, "end", "n/a") + "-3\t0\tc\tstart\ta\tr\n", "marks.tsv:3: sample '-3' is not a count of samples"},
        {HEADER + "x\t0\tc\tstart\ta\tr\n", "marks.tsv:2: sample 'x' is not a count of samples"},
        {HEADER + "1\t0\tc\tbegin\ta\tr\n", "marks.tsv:2: action 'begin' is none of start, end and undo"},
        {HEADER + "1\t0\tc\tstart\tn/a\tr\n", "marks.tsv:2: a start without a condition"},
        {HEADER + "1\t0\tc\tstart\ta\t\n", "marks.tsv:2: has no recording"},
    };
    for (const auto& c : cases) EXPECT_EQ(refusalOf(c.bytes), c.refusal) << c.bytes;
}

struct HistoryCase {
    const char* what;
    std::string lines;
    // Closed spans in order, each as condition, first sample and end sample.
    std::vector<std::tuple<std::string, long long, long long>> spans;
    std::string running;  // empty: none
    // Compared only when a span is running; the cases without one give 0.
    long long runningStart;
    long long other;
};

void PrintTo(const HistoryCase& c, std::ostream* out) { *out << c.what; }

class MarkHistories : public ::testing::TestWithParam<HistoryCase> {};

// Each case is read from text by parseMarks and then reduced by historyOf for r1, so the two are
// tried together.
TEST_P(MarkHistories, ApplyTheUndosAndKeepTheRecordingsApart) {
    const HistoryCase& c = GetParam();
    const MarkHistory history = historyOf(parseMarks(HEADER + c.lines, "marks.tsv"), "r1");
    std::vector<std::tuple<std::string, long long, long long>> spans;
    for (const MarkSpan& span : history.spans) spans.emplace_back(span.condition, span.start, span.end);
    EXPECT_EQ(spans, c.spans);
    // Compared before the start and outside the condition below, so a running span that is missing
    // fails here and is not passed over.
    EXPECT_EQ(history.running ? history.running->condition : "", c.running);
    if (history.running) {
        EXPECT_EQ(history.running->start, c.runningStart);
    }
    EXPECT_EQ(history.otherRecordingLines, c.other);
}

// An undo takes back the latest start or end still standing, and a further undo goes one step
// further back. In the case of two undos, the first removes the start of b at 300 and the second
// the end at 200, so a is running again from 100. The start of c at 330 then closes it, which
// gives a from 100 to 330 and c from 330 to 400. In the last case r0's undo leaves r1's span
// alone, and both of r0's lines are counted.
INSTANTIATE_TEST_SUITE_P(
    Cases, MarkHistories,
    ::testing::Values(
        HistoryCase{"start and end", line(100, "start", "a") + line(900, "end", "n/a"), {{"a", 100, 900}}, "", 0, 0},
        HistoryCase{"a switch is one start", line(100, "start", "a") + line(900, "start", "b"),
                    {{"a", 100, 900}}, "b", 900, 0},
        HistoryCase{"an undo takes back the switch", line(100, "start", "a") + line(900, "start", "b") +
                                                         line(950, "undo", "n/a"),
                    {}, "a", 100, 0},
        HistoryCase{"undos one at a time, as far back as wanted",
                    line(100, "start", "a") + line(200, "end", "n/a") + line(300, "start", "b") +
                        line(310, "undo", "n/a") + line(320, "undo", "n/a") + line(330, "start", "c") +
                        line(400, "end", "n/a"),
                    {{"a", 100, 330}, {"c", 330, 400}}, "", 0, 0},
        HistoryCase{"an undo of nothing does nothing", line(5, "undo", "n/a") + line(10, "start", "a"), {}, "a", 10, 0},
        HistoryCase{"an end with nothing running closes nothing",
                    line(10, "end", "n/a") + line(20, "start", "a") + line(30, "end", "n/a") + line(40, "end", "n/a"),
                    {{"a", 20, 30}}, "", 0, 0},
        HistoryCase{"another recording's lines left out and counted, its undos too",
                    line(100, "start", "old", "r0") + line(100, "start", "a") + line(150, "undo", "n/a", "r0") +
                        line(900, "end", "n/a"),
                    {{"a", 100, 900}}, "", 0, 2}));

// 512 is 2 to the 9th, so any count of samples is a decimal of at most nine places and nothing
// needs rounding: 1/512 is 0.001953125 and 511/512 is 0.998046875. Trailing zeros are dropped, and
// the point with them for whole seconds.
TEST(MarksTable, SecondsAreExact) {
    EXPECT_EQ(markSecondsText(0), "0");
    EXPECT_EQ(markSecondsText(1), "0.001953125");
    EXPECT_EQ(markSecondsText(256), "0.5");
    EXPECT_EQ(markSecondsText(512 * 3600 + 511), "3600.998046875");
    EXPECT_EQ(markSecondsText(5120), "10");
}

// Spaces in the condition and in the recording come through because only tabs part the fields.
TEST(MarksTable, ALineIsWrittenAsItIsRead) {
    const std::string text = markLineText(1536, CLOCK, MarkAction::START, "eyes closed", "w1 made x");
    EXPECT_EQ(text, std::string("1536\t3\t") + CLOCK + "\tstart\teyes closed\tw1 made x\n");
    const MarksFile file = parseMarks(HEADER + text, "m");
    ASSERT_EQ(file.lines.size(), 1u);
    EXPECT_EQ(file.lines[0].sample, 1536);
    EXPECT_EQ(file.lines[0].recording, "w1 made x");
}

TEST(RecordingIdentity, TellsANewW1AndNeedsAWholeLine) {
    const std::filesystem::path session = eegtest::freshFolder();
    // No w1 yet gives an empty identity, not an error.
    EXPECT_EQ(recordingIdentity(session), "");
    std::filesystem::create_directories(session / "window_files");
    // Without a line end the value may still be growing: 21.9 here becomes 21.97 below. An
    // identity taken now would change within the same recording.
    eegtest::writeFile(session / "window_files" / "w1", "21.9");
    EXPECT_EQ(recordingIdentity(session), "");
    eegtest::writeFile(session / "window_files" / "w1", "21.97\t0\n-0.22\t0\n");
    const std::string first = recordingIdentity(session);
    EXPECT_EQ(first.rfind("w1 ", 0), 0u) << first;
    EXPECT_NE(first.find(", first line 21.97 0"), std::string::npos) << first;
    // The tab of w1's first line appears as a space, since the identity is itself one field of a
    // tab-separated line.
    EXPECT_EQ(first.find('\t'), std::string::npos);
    // Appending changes the file's size and its last write, so the identity must rest on neither;
    // otherwise marks made early would be lost to a recording that goes on.
    eegtest::appendFile(session / "window_files" / "w1", "1.00\t0\n");
    EXPECT_EQ(recordingIdentity(session), first) << "grows, stays the same recording";
    // A w1 written anew under the same name, with another first line, must count as another
    // recording, so that old marks are not applied to it.
    eegtest::writeFile(session / "window_files" / "w1", "3.00\t0\n");
    EXPECT_NE(recordingIdentity(session), first);
}

}  // namespace
