// Where things sit on the chart's time axis, measured against the axis's own
// scale: the scale is read from the page's tick labels (minutes or hours) and
// where they stand, so these checks hold whatever the chart's size, and a
// span or a marker drawn at the wrong time shows here rather than only as a
// difference from the golden page.
#include "view/page.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "../../bandstats/case_name.h"
#include "page_markup.h"

namespace {

using pagemarkup::attribute;
using pagemarkup::elements;
using pagemarkup::number;

// Stands for a window without a value. It is below 0 itself, so a check for markers outside 0 to 1
// has to leave it out first.
const float kInvalid = -2.0f;
// Coordinates are written to a tenth; the scale, read from rounded ticks, adds a little.
const double kTolerance = 0.2;

struct TimeAxis {
    double origin;          // x of 0 s
    double unitsPerSecond;  // along x
    double at(double seconds) const { return origin + seconds * unitsPerSecond; }
};

struct Tick {
    double x;
    double seconds;
};

// "<text class="tick" x=".." y="..">12</text>" in minutes, or "3 h" in hours.
std::vector<Tick> ticksOf(const std::string& chart) {
    // The label starts after the tag's first '>', and strtod stops at the first character that is
    // no number. "12" gives 720 s and "3 h" gives 10800 s; the '<' in the search ties the unit to
    // the label's end.
    std::vector<Tick> ticks;
    for (const std::string& text : elements(chart, "text", "tick")) {
        const std::string label = text.substr(text.find('>') + 1);
        const double value = std::strtod(label.c_str(), nullptr);
        const bool hours = label.find(" h<") != std::string::npos;
        ticks.push_back(Tick{number(text, "x"), value * (hours ? 3600 : 60)});
    }
    return ticks;
}

// Takes the scale from the outermost ticks, where the rounding of their coordinates weighs least,
// and then holds the ticks between against it. The failures here are not fatal, since the function
// has to return a value: with fewer than two ticks it gives a zero scale.
TimeAxis timeAxisOf(const std::string& chart) {
    const std::vector<Tick> ticks = ticksOf(chart);
    EXPECT_GE(ticks.size(), 2u) << "the time axis needs two ticks to give its scale";
    if (ticks.size() < 2) return TimeAxis{0, 0};
    const Tick& first = ticks.front();
    const Tick& last = ticks.back();
    const double scale = (last.x - first.x) / (last.seconds - first.seconds);
    // Every tick stands where the scale puts it: the axis is linear.
    for (const Tick& tick : ticks) {
        EXPECT_NEAR(tick.x, first.x + (tick.seconds - first.seconds) * scale, kTolerance)
            << "tick at " << tick.seconds << " s";
    }
    // Runs the line back to 0 s, so the first tick need not stand there. Ticks at x 110 for 60 s
    // and 210 for 120 s would put the origin at 10.
    return TimeAxis{first.x - first.seconds * scale, scale};
}

struct PositionCase {
    const char* what;
    std::vector<float> markers;
    std::vector<PageInterval> intervals;
    const char* tickUnit;  // what the axis's labels count
};

// Indices 3, 10, 17 and so on are invalid, each alone, so each is a gap of its own. The others
// cycle through 0.0 to 0.9 and stay within 0 to 1, so these markers call for no flag.
std::vector<float> markersWithGaps(int count) {
    std::vector<float> markers;
    for (int k = 0; k < count; ++k) {
        markers.push_back(k % 7 == 3 ? kInvalid : static_cast<float>(k % 10) / 10.0f);
    }
    return markers;
}

// The first case has overlapping intervals out of time order and the only markers outside 0 to 1.
// In the last, 30 markers cover just 300 s while the intervals reach 28800 s, so the intervals
// have to stretch the axis and turn its labels to hours.
const PositionCase kCases[] = {
    {"a minute", {0.1f, 0.9f, kInvalid, 0.5f, 1.5f, -0.5f},
     {{1, 10, 40, "first"}, {2, 0, 20, "from the start"}, {3, 30, 60, "to the end"}}, "minutes"},
    {"twelve minutes", markersWithGaps(72),
     {{1, 60, 300, "a"}, {2, 250, 700, "b"}, {3, 610, 640, "short"}}, "minutes"},
    {"eight hours of intervals", markersWithGaps(30),
     {{1, 600, 7200, "morning"}, {2, 10800, 28800, "afternoon"}, {3, 3600, 3900, "break"}},
     "hours"},
};

void PrintTo(const PositionCase& c, std::ostream* out) { *out << c.what; }

class PagePositions : public ::testing::TestWithParam<PositionCase> {
protected:
    void SetUp() override {
        PageInput input{};
        input.sessionName = GetParam().what;
        input.markersName = "markers.txt";
        input.intervalsName = "intervals.txt";
        input.markers = GetParam().markers;
        input.intervals = GetParam().intervals;
        input.thresholds = defaultThresholds();
        const std::string html = renderPage(input);
        const std::vector<std::string> charts = elements(html, "svg", "chart");
        // A failure here is fatal, and GoogleTest then skips the test's body, so the tests can
        // rely on a chart being there.
        ASSERT_EQ(charts.size(), 1u);
        chart = charts[0];
        axis = timeAxisOf(chart);
    }

    // Finds the interval by the number that opens the span's title, so the order of drawing does
    // not matter. An unknown number fails the test and still returns a valid reference, which
    // needs a case with at least one interval.
    const PageInterval& intervalNumbered(const std::string& span) {
        const std::string open = "<title>";
        const long long n = std::atoll(span.c_str() + span.find(open) + open.size());
        for (const PageInterval& interval : GetParam().intervals) {
            if (interval.number == n) return interval;
        }
        ADD_FAILURE() << "a span of no interval: " << span;
        return GetParam().intervals.front();
    }

    std::string chart;
    TimeAxis axis{};
};

TEST_P(PagePositions, TheAxisCountsInItsUnit) {
    // With no caption at() throws, which GoogleTest reports as a failure, where [] would be
    // undefined.
    const std::string caption = elements(chart, "text", "caption").at(0);
    EXPECT_NE(caption.find(std::string(">") + GetParam().tickUnit + " from"), std::string::npos)
        << caption;
    EXPECT_GT(axis.unitsPerSecond, 0);
}

TEST_P(PagePositions, SpansRunFromTheirStartToTheirEnd) {
    const std::vector<std::string> spans = elements(chart, "g", "span");
    ASSERT_EQ(spans.size(), GetParam().intervals.size());
    for (const std::string& span : spans) {
        const PageInterval& interval = intervalNumbered(span);
        // number() reads the first attribute of that name in its text, so the text is cut to begin
        // at the bar and nothing earlier in the group can answer for it.
        const std::string bar = span.substr(span.find("<rect"));
        const double start = axis.at(static_cast<double>(interval.startSeconds));
        const double end = axis.at(static_cast<double>(interval.endSeconds));
        EXPECT_NEAR(number(bar, "x"), start, kTolerance) << "interval " << interval.number;
        EXPECT_NEAR(number(bar, "width"), end - start, kTolerance) << "interval " << interval.number;
    }
}

// Shades are matched to intervals by where they stand, not by their order.
TEST_P(PagePositions, ShadesCoverTheSpansOverThePlot) {
    std::vector<std::pair<double, double>> drawn, expected;
    for (const std::string& shade : elements(chart, "rect", "shade")) {
        drawn.emplace_back(number(shade, "x"), number(shade, "width"));
    }
    for (const PageInterval& interval : GetParam().intervals) {
        const double start = axis.at(static_cast<double>(interval.startSeconds));
        expected.emplace_back(start, axis.at(static_cast<double>(interval.endSeconds)) - start);
    }
    // Both lists go in order of x, then width. In the first case that puts interval 2 (0 s) before
    // 1 (10 s) and 3 (30 s). No two intervals of a case start together, so rounded coordinates do
    // not swap a pair.
    std::sort(drawn.begin(), drawn.end());
    std::sort(expected.begin(), expected.end());
    ASSERT_EQ(drawn.size(), expected.size());
    for (std::size_t k = 0; k < drawn.size(); ++k) {
        EXPECT_NEAR(drawn[k].first, expected[k].first, kTolerance) << "shade " << k + 1;
        EXPECT_NEAR(drawn[k].second, expected[k].second, kTolerance) << "shade " << k + 1;
    }
}

// Marker k stands for the window that starts at (k - 1) x 10 s.
TEST_P(PagePositions, MarkersStandAtTheStartOfTheirWindows) {
    const std::vector<float>& markers = GetParam().markers;
    const std::vector<std::string> lines = elements(chart, "path", "index");
    ASSERT_EQ(lines.size(), 1u);
    const std::vector<pagemarkup::Point> points = pagemarkup::pathPoints(attribute(lines[0], "d"));
    // Counts the points drawn while k counts the windows; the two part at each invalid marker. The
    // first case has points at 0, 10, 30, 40 and 50 s, so the third point belongs to k = 3.
    std::size_t next = 0;
    for (std::size_t k = 0; k < markers.size(); ++k) {
        if (markers[k] == kInvalid) continue;
        ASSERT_LT(next, points.size());
        EXPECT_NEAR(points[next].x, axis.at(10.0 * static_cast<double>(k)), kTolerance)
            << "marker " << k + 1;
        ++next;
    }
    // No point may be left over, as there would be if an invalid marker were drawn too.
    EXPECT_EQ(next, points.size());
}

TEST_P(PagePositions, InvalidMarkersAndFlagsStandAtTheirWindows) {
    const std::vector<float>& markers = GetParam().markers;
    std::vector<double> invalidAt, flaggedAt;
    for (std::size_t k = 0; k < markers.size(); ++k) {
        const double x = axis.at(10.0 * static_cast<double>(k));
        // A run of invalid markers is expected as one mark at its first window, so only a marker
        // with a valid one before it, or none, counts. In the first case that is 20 s, with flags
        // at 40 and 50 s; exactly 0 or 1 is not flagged.
        if (markers[k] == kInvalid && (k == 0 || markers[k - 1] != kInvalid)) invalidAt.push_back(x);
        if (markers[k] != kInvalid && (markers[k] < 0.0f || markers[k] > 1.0f)) flaggedAt.push_back(x);
    }
    // Gathers the M and L points of every path of the kind, so each mark must have just one, or
    // the counts below differ. They are sorted because the expected places rise with time,
    // whatever order the page draws in.
    const auto startsOf = [&](const char* kind) {
        std::vector<double> xs;
        for (const std::string& path : elements(chart, "path", kind)) {
            for (const pagemarkup::Point& point : pagemarkup::pathPoints(attribute(path, "d"))) {
                xs.push_back(point.x);
            }
        }
        std::sort(xs.begin(), xs.end());
        return xs;
    };
    const std::vector<double> invalid = startsOf("invalid"), flags = startsOf("flag");
    ASSERT_EQ(invalid.size(), invalidAt.size());
    for (std::size_t k = 0; k < invalid.size(); ++k) EXPECT_NEAR(invalid[k], invalidAt[k], kTolerance);
    ASSERT_EQ(flags.size(), flaggedAt.size());
    for (std::size_t k = 0; k < flags.size(); ++k) EXPECT_NEAR(flags[k], flaggedAt[k], kTolerance);
}

INSTANTIATE_TEST_SUITE_P(Sessions, PagePositions, ::testing::ValuesIn(kCases), NameByWhat());

}  // namespace
