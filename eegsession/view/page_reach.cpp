// The analyser's walk through the intervals, in steps alone: the markers'
// values do not matter for which intervals it enters.
#include "view/page_reach.h"

#include <algorithm>

#include "formats/page_text.h"

namespace {

// Seconds to the analyser's step, truncated toward zero as it truncates.
long long stepOf(long long seconds) { return seconds / 10; }

// The step at which the analyser leaves `interval` once it has entered it.
long long stepLeaving(const PageInterval& interval) {
    return std::max(stepOf(interval.endSeconds), stepOf(interval.startSeconds) + 1);
}

std::string inSeconds(long long seconds) { return std::to_string(seconds) + " s"; }

std::string why(const std::vector<PageInterval>& intervals, std::size_t k) {
    const PageInterval& interval = intervals[k];
    const std::string start = "it starts at " + inSeconds(interval.startSeconds);
    if (k == 0 || stepOf(interval.startSeconds) < 1) return start + ", before 10 s";
    const PageInterval& previous = intervals[k - 1];
    const std::string other = "interval " + std::to_string(previous.number);
    if (interval.startSeconds < previous.endSeconds) {
        return start + ", before " + other + " ends at " + inSeconds(previous.endSeconds);
    }
    const std::string leaves = start + ", before the analyser leaves " + other + " at " +
                               inSeconds(stepLeaving(previous) * 10);
    if (previous.endSeconds <= previous.startSeconds) {
        return leaves + ", which does not end after its start";
    }
    // In seconds it ends after its start, but within the same ten-second step.
    return leaves + ", a step after its start (its end, " + inSeconds(previous.endSeconds) +
           ", lies in the step of its start)";
}

}  // namespace

long long firstIntervalNeverEntered(const std::vector<PageInterval>& intervals) {
    long long awaitedFrom = 1;  // the first marker's step
    for (std::size_t k = 0; k < intervals.size(); ++k) {
        if (stepOf(intervals[k].startSeconds) < awaitedFrom) return static_cast<long long>(k);
        awaitedFrom = stepLeaving(intervals[k]);
    }
    return -1;
}

std::string neverEnteredNote(const std::vector<PageInterval>& intervals) {
    const long long first = firstIntervalNeverEntered(intervals);
    if (first < 0) return std::string();
    const std::size_t k = static_cast<std::size_t>(first);
    const PageInterval& interval = intervals[k];
    const bool more = k + 1 < intervals.size();
    return "<p class=\"note never\">The analyser never enters interval " +
           std::to_string(interval.number) + " (" + fileText(interval.description) +
           "): " + why(intervals, k) +
           " (it takes the intervals in file order, in ten-second steps). The report has no line "
           "for it" +
           (more ? " or for any interval after it" : "") + ".</p>\n";
}
