// Marked spans to whole seconds: the start rounded up, the end down, spans
// left out or closed at the end with a note, and what the analyser will
// count in each, as its walk in ten-second steps gives it.
#include "marks/intervals_from_marks.h"

#include <gtest/gtest.h>

namespace {

// Turns marked spans, given in samples at 512 a second, into whole-second intervals and checks
// their text, their notes and the analyser's count for each. historyOf and span build the input,
// intervalsOfMarks takes it with the recording's length in samples, and notesOf joins the notes
// for one comparison. Spans are rounded inwards, so an interval never holds a second that was only
// partly marked.
MarkHistory historyOf(const std::vector<MarkSpan>& spans, const char* running = nullptr, long long from = 0) {
    MarkHistory history;
    history.spans = spans;
    // A running span has no end yet, so its start stands in for it; the result must take the end
    // from the recording's length.
    if (running != nullptr) history.running = MarkSpan{running, from, from, ""};
    return history;
}

MarkSpan span(const char* name, long long start, long long end) { return MarkSpan{name, start, end, ""}; }

std::string notesOf(const MarkedIntervals& result) {
    std::string text;
    // Each note ends in a newline, so an empty result means there were no notes, and their order
    // is checked too.
    for (const std::string& note : result.notes) text += note + "\n";
    return text;
}

TEST(IntervalsFromMarks, StartsRoundUpAndEndsRoundDown) {
    // One sample past 600 s starts at 601 and one short of 700 s ends at 699; 511 samples before
    // 800 s still rounds up to 800.
    const MarkedIntervals result =
        intervalsOfMarks(historyOf({span("eyes closed", 512 * 30, 512 * 600), span("open", 512 * 600 + 1, 512 * 700 - 1),
                                    span("task", 512 * 800 - 511, 512 * 900 + 511)}),
                         512 * 1000);
    EXPECT_EQ(intervalsText(result.intervals),
              "30 600 1 1 0 0 eyes closed\n601 699 2 1 0 0 open\n800 900 3 1 0 0 task\n");
    EXPECT_EQ(notesOf(result), "");
    ASSERT_EQ(result.intervals.size(), 3u);
    // Each count here equals end / 10 minus start / 10 in whole numbers: 60 - 3 = 57, then 69 - 60
    // = 9 and 90 - 80 = 10.
    EXPECT_EQ(result.intervals[0].markers, 57);  // steps 3 to 59
    EXPECT_EQ(result.intervals[1].markers, 9);   // steps 60 to 68
    EXPECT_EQ(result.intervals[2].markers, 10);
}

TEST(IntervalsFromMarks, ARunningSpanEndsAtTheLastSampleAndAnEmptyOneIsLeftOut) {
    // 'blink' would start at 41 and end at 40, so it is dropped and 'b' takes number 2 without a
    // gap. 'b' starts 100 samples after 50 s, hence 51, and ends at 95.
    const MarkedIntervals result =
        intervalsOfMarks(historyOf({span("a", 512 * 20, 512 * 40), span("blink", 512 * 40 + 3, 512 * 41 - 1)}, "b",
                                   512 * 50 + 100),
                         512 * 95 + 300);
    EXPECT_EQ(intervalsText(result.intervals), "20 40 1 1 0 0 a\n51 95 2 1 0 0 b\n");
    EXPECT_EQ(notesOf(result),
              "'b' is still running at the end of the recording; it ends at its last sample, 95.5859375 s\n"
              "'blink' from 40.005859375 s to 40.998046875 s holds no whole second of signal; left out\n");
}

TEST(IntervalsFromMarks, MarksBeyondTheWindowsThereAreNowEndAtTheLastSample) {
    // The recording is only 60 s long, so the second span is cut from 90 s to 60 s but kept.
    const MarkedIntervals result =
        intervalsOfMarks(historyOf({span("a", 512 * 20, 512 * 40), span("b", 512 * 40, 512 * 90)}), 512 * 60);
    EXPECT_EQ(intervalsText(result.intervals), "20 40 1 1 0 0 a\n40 60 2 1 0 0 b\n");
    EXPECT_EQ(notesOf(result), "'b' ends at 90 s, after the recording's last sample at 60 s; it ends there\n");
}

TEST(IntervalsFromMarks, IntervalsTheAnalyserNeverEntersAreNamed) {
    // Once an interval is not entered, none after it is either, yet only the first gets a note. In
    // the last case 'b' starts at 45 s, in the same step in which 'a' ends, and both are entered.
    const struct {
        const char* what;
        std::vector<MarkSpan> spans;
        std::vector<long long> markers;  // -1: never entered
        std::string note;
    } cases[] = {
        {"a start before 10 s blocks every interval", {span("a", 512 * 3, 512 * 60), span("b", 512 * 60, 512 * 90)},
         {-1, -1},
         "the analyser never enters interval 1 ('a'): it starts at 3 s, before 10 s; its report has no line for "
         "it or any interval after it\n"},
        {"a short span leaves its step late", {span("a", 512 * 31, 512 * 38), span("b", 512 * 38, 512 * 90)},
         {0, -1},
         "the analyser never enters interval 2 ('b'): it starts at 38 s, before the analyser leaves the interval "
         "before it at 40 s; its report has no line for it or any interval after it\n"},
        {"adjacent spans share a step", {span("a", 512 * 31, 512 * 45), span("b", 512 * 45, 512 * 90)}, {1, 5}, ""},
    };
    for (const auto& c : cases) {
        // 100 s is longer than every span, so no note about a cut end mixes with those expected.
        const MarkedIntervals result = intervalsOfMarks(historyOf(c.spans), 512 * 100);
        std::vector<long long> markers;
        // -1 keeps "never entered" apart from "entered but counted 0", which the short span from
        // 31 s to 38 s gives.
        for (const MarkedInterval& interval : result.intervals) markers.push_back(interval.entered ? interval.markers : -1);
        EXPECT_EQ(markers, c.markers) << c.what;
        EXPECT_EQ(notesOf(result), c.note) << c.what;
    }
}

}  // namespace
