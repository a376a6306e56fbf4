// Which interval the analyser never enters, over a table of intervals files
// as their start and end seconds: the first whose ten-second step has passed
// when the analyser comes to await it, and the page's note that names it.
#include "view/page_reach.h"

#include <gtest/gtest.h>

#include "../../bandstats/case_name.h"

namespace {

// One intervals file and the interval expected to be named. The spans are kept in file order,
// since an interval is judged against the one before it in the file, not the one before it in
// time.
struct ReachCase {
    const char* what;
    std::vector<std::pair<long long, long long>> spans;  // start, end in seconds
    long long neverEntered;  // the interval's number, 0 for none
    const char* why;         // a part of the note
};

void PrintTo(const ReachCase& c, std::ostream* out) { *out << c.what; }

// Numbers the intervals from 1 in file order, so a number less one is the index. Each description
// carries its number, which lets the test see that the note names the right interval by both.
std::vector<PageInterval> intervalsOf(const ReachCase& c) {
    std::vector<PageInterval> intervals;
    for (std::size_t k = 0; k < c.spans.size(); ++k) {
        intervals.push_back({static_cast<long long>(k) + 1, c.spans[k].first, c.spans[k].second,
                             "span " + std::to_string(k + 1)});
    }
    return intervals;
}

class NeverEntered : public ::testing::TestWithParam<ReachCase> {};

TEST_P(NeverEntered, IsTheFirstWhoseStepHasPassed) {
    const ReachCase& c = GetParam();
    const std::vector<PageInterval> intervals = intervalsOf(c);
    const std::string note = neverEnteredNote(intervals);
    // With every interval entered, the index is -1 and the note is empty; there is no reason text
    // to look for.
    if (c.neverEntered == 0) {
        EXPECT_EQ(firstIntervalNeverEntered(intervals), -1);
        EXPECT_EQ(note, "");
        return;
    }
    EXPECT_EQ(firstIntervalNeverEntered(intervals), c.neverEntered - 1);
    const std::string name = std::to_string(c.neverEntered);
    EXPECT_NE(note.find("never enters interval " + name + " (span " + name + "): " + c.why),
              std::string::npos)
        << note;
    // The note's ending depends on whether intervals follow. Interval 3 of 4 takes the later ones
    // with it, while interval 2 of 2 loses only its own line.
    const bool last = c.neverEntered == static_cast<long long>(c.spans.size());
    const char* const ending =
        last ? "no line for it.</p>" : "no line for it or for any interval after it.</p>";
    EXPECT_NE(note.find(ending), std::string::npos)
        << note;
}

// Times count by their ten-second step, and the first step awaited is the one at 10 s. After an
// interval ending at 125 s, a start at 120 s shares the step and is entered; after an end at 130
// s, a start at 125 s is a step late. An interval that is empty, backward or within one step is
// left one step after its start: one at 50 s is left at 60 s, so 55 s is too early and 60 s is
// not. A start before 10 s is given as the reason even where the interval before it also ends
// later.
INSTANTIATE_TEST_SUITE_P(
    Cases, NeverEntered,
    ::testing::Values(
        ReachCase{"no intervals", {}, 0, ""},
        ReachCase{"start at 10 s", {{10, 100}}, 0, ""},
        ReachCase{"start at 9 s", {{9, 100}, {200, 300}}, 1, "it starts at 9 s, before 10 s"},
        ReachCase{"start at 0 s", {{0, 100}}, 1, "it starts at 0 s, before 10 s"},
        ReachCase{"negative start", {{-20, 100}}, 1, "it starts at -20 s, before 10 s"},
        ReachCase{"adjacent", {{10, 100}, {100, 200}}, 0, ""},
        ReachCase{"start in the step of the end", {{10, 125}, {120, 200}}, 0, ""},
        ReachCase{"start a step before the end", {{10, 130}, {125, 200}}, 2,
                  "it starts at 125 s, before interval 1 ends at 130 s"},
        ReachCase{"overlap in the middle", {{100, 200}, {300, 400}, {250, 500}, {600, 700}}, 3,
                  "it starts at 250 s, before interval 2 ends at 400 s"},
        ReachCase{"after an empty interval in its step", {{50, 50}, {55, 100}}, 2,
                  "it starts at 55 s, before the analyser leaves interval 1 at 60 s, which does "
                  "not end after its start"},
        ReachCase{"after an interval within one step, at its end", {{20, 25}, {25, 40}}, 2,
                  "it starts at 25 s, before the analyser leaves interval 1 at 30 s, a step after "
                  "its start (its end, 25 s, lies in the step of its start)"},
        ReachCase{"after an interval within one step, before its end", {{300, 305}, {302, 700}},
                  2, "it starts at 302 s, before interval 1 ends at 305 s"},
        ReachCase{"after an empty interval a step on", {{50, 50}, {60, 100}}, 0, ""},
        ReachCase{"after a backward interval", {{50, 40}, {60, 100}}, 0, ""},
        ReachCase{"after a backward interval in its step", {{57, 20}, {58, 100}}, 2,
                  "it starts at 58 s, before the analyser leaves interval 1 at 60 s, which does "
                  "not end after its start"},
        ReachCase{"out of order", {{10, 100}, {5, 200}, {300, 400}}, 2,
                  "it starts at 5 s, before 10 s"},
        ReachCase{"only the first one counts", {{100, 200}, {150, 300}, {10, 20}}, 2,
                  "it starts at 150 s, before interval 1 ends at 200 s"}),
    NameByWhat());

}  // namespace
