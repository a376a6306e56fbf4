// The windows' times are those of the session room's clock; a window whose
// times cannot be a live recording's adds nothing here, and a session none
// of whose windows can says so instead of claiming nothing was dropped.
#include "view/page_dropped.h"

#include <cmath>

#include "formats/page_text.h"

// Turns the dropped time of each recorded window into two pieces of the page: a clause that ends
// the sources line, and brown ticks under the time axis. Both take a window only if its times are
// known and it lost more than DROPPED_SECONDS_UNMARKED, so the count in the clause equals the
// number of ticks; change one test and the other must follow. Without a signal both give an empty
// string.
const char* const DROPPED_STYLE =
    "<style>\n.dropped-mark { fill: #8c510a; }\n</style>\n";

namespace {

// Rounds in integers, so no locale touches the decimal point: 3.26 becomes 33, then "3.3". The
// value must not be negative, since the remainder would carry a sign too.
std::string tenths(double value) {
    const long long scaled = std::llround(value * 10);
    return std::to_string(scaled / 10) + "." + std::to_string(scaled % 10);
}

int markedWindows(const RecordingClock& clock) {
    int marked = 0;
    for (const WindowTime& time : clock.windows) {
        marked += time.known && time.droppedSeconds > DROPPED_SECONDS_UNMARKED;
    }
    return marked;
}

bool anyKnown(const RecordingClock& clock) {
    for (const WindowTime& time : clock.windows) {
        if (time.known) return true;
    }
    return false;
}

}  // namespace

std::string droppedSentence(const PageSignal* signal) {
    if (signal == nullptr) return "";
    const RecordingClock& clock = signal->clock;
    if (!anyKnown(clock)) {
        return " \xC2\xB7 the window files' times are not a live recording's (a copy, or a "
               "stand-in at speed): dropped signal unknown";
    }
    // A clock without wall time gives a share of 0 instead of a division by zero.
    const double share = clock.wallSeconds > 0 ? clock.droppedSeconds / clock.wallSeconds * 100 : 0;
    std::string text = " \xC2\xB7 about " + std::to_string(std::llround(clock.droppedSeconds)) +
                       " s of poor signal dropped, " + tenths(share) + "% of the clock time";
    const int marked = markedWindows(clock);
    if (marked > 0) {
        text += " (a brown tick under the time axis at each of the " + std::to_string(marked) +
                (marked == 1 ? " window" : " windows") + " with more than 1 s)";
    }
    return text;
}

std::string droppedMarks(const PageSignal* signal, const ChartAxis& axis, double y) {
    if (signal == nullptr) return "";
    std::string svg;
    const std::vector<WindowTime>& windows = signal->clock.windows;
    for (std::size_t k = 0; k < windows.size(); ++k) {
        const WindowTime& time = windows[k];
        if (!time.known || !(time.droppedSeconds > DROPPED_SECONDS_UNMARKED)) continue;
        // Index k counts from 0: k = 6 is w7, whose tick is centred on 60 s.
        const double onset = static_cast<double>(k) * 10.0;
        const double x = axis.left + onset / axis.endSeconds * axis.width;
        svg += "<path class=\"dropped-mark\" d=\"M" + coordinate(x - 1.5) + " " + coordinate(y) + "h3v8h-3z\">"
               "<title>w" + std::to_string(k + 1) + " from " + std::to_string(k * 10) +
               " s: about " + std::to_string(std::llround(time.droppedSeconds)) +
               " s of poor signal dropped</title></path>\n";
    }
    return svg;
}
