// The page checked from its markup against the session it was drawn from,
// over a table of sessions: every marker on the line, on the invalid strip or
// flagged, with its exact value on hover; every interval as a span in a lane
// of its own where spans or labels would touch; the thresholds; the table's
// numbers; every text from the files escaped.
#include "view/page.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "../../bandstats/case_name.h"
#include "view/page_chart.h"
#include "page_markup.h"

namespace {

using pagemarkup::attribute;
using pagemarkup::elements;
using pagemarkup::number;

const float kInvalid = -2.0f;

struct SessionCase {
    const char* what;
    std::vector<float> markers;
    std::vector<PageInterval> intervals;
};

std::vector<float> dayOfMarkers() {
    std::vector<float> markers;
    for (int k = 0; k < 8640; ++k) {
        const float value = 0.5f + 0.45f * std::sin(static_cast<float>(k) / 40.0f);
        markers.push_back(k % 23 == 0 ? kInvalid : std::round(value * 10000.0f) / 10000.0f);
    }
    return markers;
}

std::vector<PageInterval> dayOfIntervals() {
    std::vector<PageInterval> intervals;
    for (long long k = 0; k < 99; ++k) {
        intervals.push_back(PageInterval{k + 1, k * 870 + 100, k * 870 + 600,
                                         "task " + std::to_string(k + 1)});
    }
    return intervals;
}

const SessionCase kSessions[] = {
    {"empty markers file", {}, {}},
    {"all invalid", {kInvalid, kInvalid, kInvalid, kInvalid}, {{1, 0, 40, "rest"}}},
    {"one marker", {0.4303f}, {}},
    {"a day", dayOfMarkers(), dayOfIntervals()},
    {"overlapping and adjacent intervals",
     {0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f, 0.8f, 0.9f, 0.5f, 0.4f, 0.3f},
     {{1, 0, 60, "first"}, {2, 60, 120, "adjacent"}, {3, 30, 90, "overlapping both"},
      {4, 40, 50, "short"}, {5, 50, 60, "next short"}}},
    {"values outside 0 to 1",
     {-0.5f, 1.5f, 0.5f, kInvalid, 2.0f, -1.0f, NAN, 1.0f, 0.0f, -2.5f}, {{1, 0, 100, "all"}}},
    {"hostile descriptions",
     {0.5f, 0.5f},
     {{1, 0, 10, "<script>alert(1)</script>"}, {2, 10, 20, "Tom & \"Jerry\" 'quoted'"},
      {3, 0, 20, "caf\xE9 au lait"}, {4, 0, 20, "\x01tab\there"}}},
};

void PrintTo(const SessionCase& c, std::ostream* out) { *out << c.what; }

PageInput inputFor(const SessionCase& c) {
    PageInput input{};
    input.sessionName = c.what;
    input.markersName = "markers.txt";
    input.intervalsName = "intervals.txt";
    input.markers = c.markers;
    input.intervals = c.intervals;
    input.thresholds = defaultThresholds();
    return input;
}

bool inRange(float value) { return value >= 0.0f && value <= 1.0f; }
bool drawnOnLine(float value) { return value != kInvalid && !std::isnan(value); }

class PageTest : public ::testing::TestWithParam<SessionCase> {
protected:
    void SetUp() override { html = renderPage(inputFor(GetParam())); }
    std::string html;
};

TEST_P(PageTest, DrawsEveryMarkerOnTheLineClippedTo0To1) {
    const std::vector<float>& markers = GetParam().markers;
    const std::vector<std::string> frames = elements(html, "rect", "frame");
    ASSERT_EQ(frames.size(), 1u);
    const double top = number(frames[0], "y"), height = number(frames[0], "height");
    const std::vector<std::string> lines = elements(html, "path", "index");
    std::vector<pagemarkup::Point> points;
    if (!lines.empty()) points = pagemarkup::pathPoints(attribute(lines[0], "d"));
    std::size_t next = 0;
    for (std::size_t k = 0; k < markers.size(); ++k) {
        if (!drawnOnLine(markers[k])) continue;
        ASSERT_LT(next, points.size()) << "marker " << k + 1;
        const double clipped = std::fmin(std::fmax(static_cast<double>(markers[k]), 0.0), 1.0);
        EXPECT_NEAR(points[next].y, top + (1.0 - clipped) * height, 0.051) << "marker " << k + 1;
        if (next > 0) {
            EXPECT_GT(points[next].x, points[next - 1].x);
        }
        const bool afterGap = k == 0 || !drawnOnLine(markers[k - 1]);
        EXPECT_EQ(points[next].startsRun, afterGap) << "marker " << k + 1;
        ++next;
    }
    EXPECT_EQ(next, points.size());
}

TEST_P(PageTest, GivesEveryMarkersExactValueOnHover) {
    const std::vector<float>& markers = GetParam().markers;
    std::map<std::size_t, std::string> lineOf;
    for (const std::string& element : elements(html, "rect", "hover")) {
        const std::string title = pagemarkup::titles(element).at(0);
        std::size_t from = 0;
        while (from <= title.size()) {
            std::size_t end = title.find('\n', from);
            if (end == std::string::npos) end = title.size();
            const std::string line = title.substr(from, end - from);
            const std::size_t at = line.find(" at ");
            if (at != std::string::npos) {
                const std::size_t digits = line.find_last_not_of("0123456789", at - 1) + 1;
                lineOf[std::stoul(line.substr(digits, at - digits))] = line;
            }
            from = end + 1;
        }
    }
    ASSERT_EQ(lineOf.size(), markers.size());
    for (std::size_t k = 0; k < markers.size(); ++k) {
        const std::string& line = lineOf[k + 1];
        const std::string value = line.substr(line.find(": ") + 2);
        const float shown = std::strtof(value.c_str(), nullptr);
        if (std::isnan(markers[k])) {
            EXPECT_TRUE(std::isnan(shown)) << line;
        } else {
            EXPECT_EQ(shown, markers[k]) << line;
        }
        EXPECT_EQ(line.find("invalid") != std::string::npos, markers[k] == kInvalid) << line;
        const bool flagged = !inRange(markers[k]) && markers[k] != kInvalid;
        EXPECT_EQ(line.find("drawn") != std::string::npos, flagged) << line;
    }
}

TEST_P(PageTest, PutsInvalidMarkersOnTheirStripAndFlagsTheRest) {
    const std::vector<float>& markers = GetParam().markers;
    std::size_t invalidRuns = 0, flagged = 0;
    for (std::size_t k = 0; k < markers.size(); ++k) {
        if (markers[k] == kInvalid && (k == 0 || markers[k - 1] != kInvalid)) ++invalidRuns;
        if (!inRange(markers[k]) && markers[k] != kInvalid) ++flagged;
    }
    std::string invalid;
    for (const std::string& path : elements(html, "path", "invalid")) invalid += attribute(path, "d");
    EXPECT_EQ(pagemarkup::count(invalid, "M"), invalidRuns);
    std::string flags;
    for (const std::string& path : elements(html, "path", "flag")) flags += attribute(path, "d");
    EXPECT_EQ(pagemarkup::count(flags, "M"), flagged);
}

TEST_P(PageTest, DrawsEveryIntervalAsASpanWithItsLabel) {
    const std::vector<PageInterval>& intervals = GetParam().intervals;
    const std::vector<std::string> spans = elements(html, "g", "span");
    ASSERT_EQ(spans.size(), intervals.size());
    EXPECT_EQ(elements(html, "rect", "shade").size(), intervals.size());
    for (std::size_t k = 0; k < spans.size(); ++k) {
        const std::string label = "<tspan class=\"n\">" + std::to_string(intervals[k].number) + "</tspan> ";
        EXPECT_NE(spans[k].find(label), std::string::npos) << spans[k];
        EXPECT_NE(spans[k].find(std::to_string(intervals[k].startSeconds) + " s to " +
                                std::to_string(intervals[k].endSeconds) + " s"),
                  std::string::npos)
            << spans[k];
    }
}

// In one lane no two intervals' bars or labels may meet.
TEST_P(PageTest, KeepsSpansAndLabelsApartInTheirLanes) {
    struct Extent { double y, from, to; };
    std::vector<Extent> extents;
    for (const std::string& span : elements(html, "g", "span")) {
        const std::size_t rect = span.find("<rect");
        const std::size_t text = span.find("<text");
        const std::string label = span.substr(span.find('>', text) + 1);
        // The label's length in characters without its markup, drawn at most
        // 0.6 em (6.6 units) a character in the page's sans-serif fonts.
        std::size_t characters = 0;
        bool inTag = false;
        for (const char c : label.substr(0, label.find("</text>"))) {
            if (c == '<') inTag = true;
            if (!inTag && (static_cast<unsigned char>(c) & 0xC0) != 0x80) ++characters;
            if (c == '>') inTag = false;
        }
        const double x = number(span.substr(rect), "x"), width = number(span.substr(rect), "width");
        const double labelX = number(span.substr(text), "x");
        extents.push_back(Extent{number(span.substr(rect), "y"), std::fmin(x, labelX),
                                 std::fmax(x + width, labelX + 6.6 * characters)});
    }
    for (std::size_t a = 0; a < extents.size(); ++a) {
        for (std::size_t b = a + 1; b < extents.size(); ++b) {
            if (extents[a].y != extents[b].y) continue;
            EXPECT_TRUE(extents[a].to < extents[b].from || extents[b].to < extents[a].from)
                << "intervals " << a + 1 << " and " << b + 1 << " share a lane and meet";
        }
    }
}

TEST_P(PageTest, LeavesNoTextOfTheFilesAsMarkup) {
    EXPECT_EQ(html.find("<script"), std::string::npos);
    EXPECT_EQ(pagemarkup::count(html, "<"), pagemarkup::count(html, ">"));
    for (const PageInterval& interval : GetParam().intervals) {
        if (interval.description.find('<') != std::string::npos) {
            EXPECT_NE(html.find("&lt;script&gt;alert(1)&lt;/script&gt;"), std::string::npos);
        }
    }
}

TEST_P(PageTest, StaysUnderOneMegabyte) { EXPECT_LT(html.size(), 1000000u); }

INSTANTIATE_TEST_SUITE_P(Sessions, PageTest, ::testing::ValuesIn(kSessions), NameByWhat());

TEST(Page, EscapesQuotesAmpersandsAndControlCharacters) {
    const std::string html = renderPage(inputFor(kSessions[6]));
    EXPECT_NE(html.find("Tom &amp; &quot;Jerry&quot; &#39;quoted&#39;"), std::string::npos);
    EXPECT_NE(html.find("\xE2\x90\x81tab\xE2\x90\x89here"), std::string::npos);
}

TEST(Page, DrawsTheThresholdsWithTheirLabels) {
    PageInput input = inputFor(kSessions[2]);
    const std::string defaults = renderPage(input);
    EXPECT_NE(defaults.find(">low 0.33</text>"), std::string::npos);
    EXPECT_NE(defaults.find(">high 0.67</text>"), std::string::npos);
    EXPECT_NE(defaults.find("analyser's defaults"), std::string::npos);
    input.thresholds = PageThresholds{0.25, 0.5, "0.25", "0.50", true};
    const std::string typed = renderPage(input);
    const std::vector<std::string> lines = elements(typed, "g", "threshold");
    ASSERT_EQ(lines.size(), 2u);
    const std::string frame = elements(typed, "rect", "frame").at(0);
    const double top = number(frame, "y"), height = number(frame, "height");
    const std::string low = lines[0].substr(lines[0].find("<line"));
    const std::string high = lines[1].substr(lines[1].find("<line"));
    EXPECT_NEAR(number(low, "y1"), top + 0.75 * height, 0.051);
    EXPECT_NEAR(number(high, "y1"), top + 0.5 * height, 0.051);
    EXPECT_NE(typed.find(">low 0.25</text>"), std::string::npos);
    EXPECT_NE(typed.find(">high 0.50</text>"), std::string::npos);
}

struct TickCase {
    const char* what;
    long long span;
    long long step;
};

void PrintTo(const TickCase& c, std::ostream* out) { *out << c.what; }

const TickCase kTickCases[] = {
    {"ten seconds", 10, 60},          {"one minute", 60, 60},
    {"ten minutes", 600, 60},         {"eleven minutes", 660, 120},
    {"an hour", 3600, 600},           {"a day", 86400, 10800},
    {"a week", 7 * 86400, 86400},     {"a year", 365 * 86400, 86400 * 64},
};

class TickTest : public ::testing::TestWithParam<TickCase> {};

TEST_P(TickTest, FallsOnRoundMinutesOrHours) {
    const TickCase& c = GetParam();
    const long long step = tickStepSeconds(c.span);
    EXPECT_EQ(step, c.step);
    EXPECT_EQ(step % 60, 0);
    EXPECT_LE(c.span / step, 10);
}

INSTANTIATE_TEST_SUITE_P(Spans, TickTest, ::testing::ValuesIn(kTickCases), NameByWhat());

}  // namespace
