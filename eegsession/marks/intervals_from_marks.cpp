// Rounding to whole seconds, the notes, and the analyser's walk in steps.
#include "marks/intervals_from_marks.h"

#include <algorithm>

namespace {

const long long SAMPLES_PER_SECOND = 512;
const long long SECONDS_PER_STEP = 10;

std::string seconds(long long value) { return std::to_string(value) + " s"; }

std::string named(const MarkSpan& span) { return "'" + span.condition + "'"; }

// Marks the intervals the analyser never enters and counts the markers of
// the others: steps from start / 10 up to one before end / 10.
void walkAsTheAnalyser(MarkedIntervals* result) {
    // Starting at 1 shuts out an interval that begins before 10 s, whose start step is 0.
    long long awaitedFrom = 1;  // the first marker's step
    for (MarkedInterval& interval : result->intervals) {
        const long long startStep = interval.startSeconds / SECONDS_PER_STEP;
        const long long endStep = interval.endSeconds / SECONDS_PER_STEP;
        // For example, 12 to 47 s covers steps 1 to 4: it is entered, counts 4 - 1 = 3 markers,
        // and step 4 is awaited next. An interval starting at 38 s (step 3) would then be too
        // early, one starting at 45 s (step 4) would not.
        if (startStep < awaitedFrom) {
            const bool first = &interval == &result->intervals.front();
            result->notes.push_back(
                "the analyser never enters interval " + std::to_string(interval.number) + " ('" +
                interval.condition + "'): it starts at " + seconds(interval.startSeconds) +
                (first || awaitedFrom == 1 ? ", before 10 s"
                                           : ", before the analyser leaves the interval before it at " +
                                                 seconds(awaitedFrom * SECONDS_PER_STEP)) +
                "; its report has no line for it or any interval after it");
            // The remaining intervals keep `entered` false and `markers` 0 as intervalsOfMarks
            // created them, so this one note speaks for them too.
            return;
        }
        interval.entered = true;
        interval.markers = std::max(0LL, endStep - startStep);
        // Even an interval without a marker uses up its step: 20 to 25 s has start and end step 2,
        // so step 3 is awaited next, and an interval from 26 s on is never entered although the
        // two do not overlap.
        awaitedFrom = std::max(endStep, startStep + 1);
    }
}

}  // namespace

MarkedIntervals intervalsOfMarks(const MarkHistory& history, long long samplesTotal) {
    MarkedIntervals result;
    std::vector<MarkSpan> spans = history.spans;
    if (history.running) {
        MarkSpan last = *history.running;
        // A span that started after the last sample would otherwise end before its own start here;
        // it is cut back below and then left out as holding no whole second.
        last.end = std::max(samplesTotal, last.start);
        result.notes.push_back(named(last) + " is still running at the end of the recording; it ends at its last sample, " +
                               markSecondsText(last.end) + " s");
        spans.push_back(last);
    }
    for (MarkSpan& span : spans) {
        // Marks beyond the windows there are now: the windows were cut short after marking.
        if (span.end > samplesTotal) {
            result.notes.push_back(named(span) + " ends at " + markSecondsText(span.end) +
                                   " s, after the recording's last sample at " + markSecondsText(samplesTotal) +
                                   " s; it ends there");
            span.end = samplesTotal;
        }
        // Adding 511 before dividing rounds up, while a start on a full second stays put. A span
        // from sample 1000 to 5000 becomes 1511 / 512 = 2 s to 5000 / 512 = 9 s.
        const long long start = (span.start + SAMPLES_PER_SECOND - 1) / SAMPLES_PER_SECOND;
        const long long end = span.end / SAMPLES_PER_SECOND;
        // Length alone does not decide: samples 600 to 1500 are more than a second long, but both
        // ends round to 2 s, so nothing is left.
        if (start >= end) {
            result.notes.push_back(named(span) + " from " + markSecondsText(span.start) + " s to " +
                                   markSecondsText(span.end) +
                                   " s holds no whole second of signal; left out");
            continue;
        }
        // Numbered by the intervals kept so far, so a span left out causes no gap in the numbers.
        const int number = static_cast<int>(result.intervals.size()) + 1;
        result.intervals.push_back(MarkedInterval{number, span.condition, start, end, false, 0});
    }
    walkAsTheAnalyser(&result);
    return result;
}

// Intervals the analyser never enters are written as well; `entered` and `markers` do not reach
// the file. An interval "rest" from 2 to 9 s gives "2 9 1 1 0 0 rest".
std::string intervalsText(const std::vector<MarkedInterval>& intervals) {
    std::string text;
    for (const MarkedInterval& interval : intervals) {
        text += std::to_string(interval.startSeconds) + " " + std::to_string(interval.endSeconds) + " " +
                std::to_string(interval.number) + " 1 0 0 " + interval.condition + "\n";
    }
    return text;
}
