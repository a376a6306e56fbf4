// The page checked from its markup against the session it was drawn from,
// over a table of sessions: every marker on the line (or, in a day, in the
// band of its column), on the invalid strip or flagged, with its value on
// hover as the files write it; every interval as a span in one of at most
// four lanes, apart from the others where spans or labels would touch; the
// thresholds; the table's numbers; every text from the files escaped.
#include "view/page.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "../../bandstats/case_name.h"
#include "page_markup.h"
#include "view/page_chart.h"
#include "formats/page_text.h"

namespace {

using pagemarkup::attribute;
using pagemarkup::elements;
using pagemarkup::number;

// An exact float, so comparing markers with == is reliable. Close values such as -2.5 or -1 are
// not the mark and count as ordinary values out of range.
const float kInvalid = -2.0f;

// One row of the table that each PageTest runs over. The fields go to the page through inputFor,
// and the tests then compare the page with the same row.
struct SessionCase {
    const char* what;
    std::vector<float> markers;
    std::vector<PageInterval> intervals;
    bool labelsInFull;  // room for every interval's whole label inside its bar
};

// 8640 markers at ten seconds each make 86400 s, a whole day. The sine keeps the values between
// 0.05 and 0.95, so no marker here is flagged; marker 1 and each 23rd after it are invalid and
// break the line.
std::vector<float> dayOfMarkers() {
    std::vector<float> markers;
    for (int k = 0; k < 8640; ++k) {
        const float value = 0.5f + 0.45f * std::sin(static_cast<float>(k) / 40.0f);
        // Rounding to four decimals gives the floats a file with four decimals would yield, so the
        // value expected on hover is the one stored.
        markers.push_back(k % 23 == 0 ? kInvalid : std::round(value * 10000.0f) / 10000.0f);
    }
    return markers;
}

// A day as the browser's test makes it, swinging past 1, with NaN now and
// then and a quarter of an hour invalid (the headset off).
std::vector<float> dayOfMarkersOutsideTheRange() {
    // The sine runs from -0.05 to 1.05, so some columns need clipping at both edges. The values
    // stay unrounded, which leaves the rounding to the page.
    std::vector<float> markers;
    for (int k = 0; k < 8640; ++k) {
        const float value = 0.5f + 0.55f * std::sin(static_cast<float>(k) / 40.0f);
        // The 90 markers from 4000 to 4089 last 900 s, long enough to leave whole pixel columns
        // with nothing to draw when a column holds about nine markers.
        const bool invalid = k % 29 == 0 || (k >= 4000 && k < 4090);
        // The invalid mark wins over NaN: k = 0 and k = 4004 are multiples of 1001 but become
        // invalid, so the first NaN is at k = 1001.
        markers.push_back(invalid ? kInvalid : k % 1001 == 0 ? NAN : value);
    }
    return markers;
}

// Each interval lasts 500 s and starts 870 s after the one before, so 370 s lie between them. The
// last ends at 98 * 870 + 600 = 85860 s, inside the day, so the markers still set the end of the
// time axis.
std::vector<PageInterval> dayOfIntervals() {
    std::vector<PageInterval> intervals;
    for (long long k = 0; k < 99; ++k) {
        intervals.push_back(PageInterval{k + 1, k * 870 + 100, k * 870 + 600,
                                         "task " + std::to_string(k + 1)});
    }
    return intervals;
}

// The tests outside PageTest pick rows by position: 2 for one marker, 6 for the hostile
// descriptions and 7 for the values near zero. Add new rows at the end, or change those indexes
// too. The rows of 1960 and 1961 markers lie on either side of the switch to bands for a plot 980
// units wide.
const SessionCase kSessions[] = {
    {"empty markers file", {}, {}, true},
    {"all invalid", {kInvalid, kInvalid, kInvalid, kInvalid}, {{1, 0, 40, "rest"}}, true},
    {"one marker", {0.4303f}, {}, true},
    {"a day", dayOfMarkers(), dayOfIntervals(), false},
    {"overlapping and adjacent intervals",
     {0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f, 0.8f, 0.9f, 0.5f, 0.4f, 0.3f},
     {{1, 0, 60, "first"}, {2, 60, 120, "adjacent"}, {3, 30, 90, "overlapping both"},
      {4, 40, 50, "short"}, {5, 50, 60, "next short"}},
     false},
    {"values outside 0 to 1",
     {-0.5f, 1.5f, 0.5f, kInvalid, 2.0f, -1.0f, NAN, 1.0f, 0.0f, -2.5f}, {{1, 0, 100, "all"}}, true},
    {"hostile descriptions",
     {0.5f, 0.5f},
     {{1, 0, 10, "<script>alert(1)</script>"}, {2, 10, 20, "Tom & \"Jerry\" 'quoted'"},
      {3, 0, 20, "caf\xE9 au lait"}, {4, 0, 20, "\x01tab\there"}},
     false},
    {"values near zero", {0.0002f, -0.0001f, 0.00004f, -0.00004f, -0.0f, 0.0001f}, {}, true},
    {"a day of markers alone", dayOfMarkersOutsideTheRange(), {}, true},
    {"two markers a column", std::vector<float>(1960, 0.25f), {}, true},
    {"just over two markers a column", std::vector<float>(1961, 0.75f), {}, true},
};

// GoogleTest finds this overload by argument lookup and prints the row's name in a failure instead
// of the bytes of the struct.
void PrintTo(const SessionCase& c, std::ostream* out) { *out << c.what; }

// The row's name doubles as the session name, so it may turn up in the page. Tests that search the
// whole page for a text that must be absent depend on the name not containing it.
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

// NaN fails both comparisons and so is out of range, while negative zero equals 0 and is in range.
bool inRange(float value) { return value >= 0.0f && value <= 1.0f; }
// Values out of range still belong to the line, at the edge they are clipped to; the invalid mark
// and NaN interrupt it.
bool drawnOnLine(float value) { return value != kInvalid && !std::isnan(value); }
// fmax drops a NaN in favour of 0, so a NaN would come out as a plausible 0. Callers filter with
// drawnOnLine first.
double clipped(double value) { return std::fmin(std::fmax(value, 0.0), 1.0); }

// A value as the laboratory's files write it ("%.4f"), trailing zeros trimmed.
std::string asTheFilesWriteIt(double value) {
    // The largest double takes 309 digits before the point; with sign, point, four decimals and
    // the terminator that still fits.
    char text[400];
    std::snprintf(text, sizeof text, "%.4f", value);
    std::string trimmed = text;
    // The decimal point stops the trimming, so zeros of the whole part survive: "100.0000" becomes
    // "100." and "0.5000" becomes "0.5".
    trimmed.erase(trimmed.find_last_not_of('0') + 1);
    // A whole number is left with a bare point, as in "1.", which goes too. A tiny negative such
    // as -0.00004 ends as "-0" and keeps its sign, since it really is below 0.
    if (trimmed.back() == '.') trimmed.pop_back();
    // Negative zero is no value below 0, so it shows no sign.
    return value == 0.0 ? "0" : trimmed;
}

// The plot's frame, and where it puts a time and a value.
struct Plot {
    double left, top, width, height, endSeconds;
    // Times before 0 are held at the left edge; endSeconds falls on the right edge.
    double x(double seconds) const { return left + std::fmax(seconds, 0.0) / endSeconds * width; }
    // SVG counts y downwards, so 1 lies at the top of the frame and 0 at top + height.
    double y(double value) const { return top + (1.0 - value) * height; }
};

// Rebuilds the scale from the drawn frame and the session's data, so that the tests can work out
// positions without asking the page's own code. A page without a frame makes at() throw and fails
// the test.
Plot plotOf(const std::string& html, const SessionCase& c) {
    const std::string frame = elements(html, "rect", "frame").at(0);
    // The axis covers at least a minute and reaches the end of the last marker or the last
    // interval, whichever is later. Four markers and an interval ending at 40 s still give 60 s.
    double end = std::fmax(60.0, static_cast<double>(c.markers.size()) * 10.0);
    for (const PageInterval& interval : c.intervals) {
        end = std::fmax(end, static_cast<double>(interval.endSeconds));
    }
    return Plot{number(frame, "x"), number(frame, "y"), number(frame, "width"),
                number(frame, "height"), end};
}

// More than two markers a pixel column of the plot: drawn as bands.
bool drawnAsBands(const std::string& html, const SessionCase& c) {
    // The comparison is strict: with a plot 980 units wide, 1960 markers are still a line and 1961
    // become bands.
    return static_cast<double>(c.markers.size()) > 2 * plotOf(html, c).width;
}

// Draws the row's page afresh before each test body, so the tests share the table but no page.
class PageTest : public ::testing::TestWithParam<SessionCase> {
protected:
    void SetUp() override { html = renderPage(inputFor(GetParam())); }
    std::string html;
};

TEST_P(PageTest, DrawsEveryMarkerOnTheLineClippedTo0To1) {
    const std::vector<float>& markers = GetParam().markers;
    const std::vector<std::string> frames = elements(html, "rect", "frame");
    // An assertion rather than an expectation, because the next line reads the first frame.
    ASSERT_EQ(frames.size(), 1u);
    const double top = number(frames[0], "y"), height = number(frames[0], "height");
    const std::vector<std::string> lines = elements(html, "path", "index");
    if (drawnAsBands(html, GetParam())) {
        EXPECT_TRUE(lines.empty()) << "a line of a day's markers only scribbles";
        return;
    }
    std::vector<pagemarkup::Point> points;
    // A session with nothing to draw may have no line at all; points then stays empty and the
    // final count must be 0.
    if (!lines.empty()) points = pagemarkup::pathPoints(attribute(lines[0], "d"));
    // Index of the next expected point. It falls behind k by one for each invalid or NaN marker,
    // as these have no point.
    std::size_t next = 0;
    for (std::size_t k = 0; k < markers.size(); ++k) {
        if (!drawnOnLine(markers[k])) continue;
        ASSERT_LT(next, points.size()) << "marker " << k + 1;
        const double value = clipped(static_cast<double>(markers[k]));
        // The page writes coordinates to a tenth, so a correct one may be 0.05 off; the extra
        // 0.001 takes up floating-point error. The other position checks use the same tolerance.
        EXPECT_NEAR(points[next].y, top + (1.0 - value) * height, 0.051) << "marker " << k + 1;
        if (next > 0) {
            EXPECT_GT(points[next].x, points[next - 1].x);
        }
        // A gap must start a new subpath, or the line would bridge it. In the row of values
        // outside 0 to 1, marker 4 is invalid and marker 7 is NaN, so runs start at markers 1, 5
        // and 8.
        const bool afterGap = k == 0 || !drawnOnLine(markers[k - 1]);
        EXPECT_EQ(points[next].startsRun, afterGap) << "marker " << k + 1;
        ++next;
    }
    // Catches points left over, which the loop alone would not notice.
    EXPECT_EQ(next, points.size());
}

// Each marker's line of a hover title, by its number.
std::map<std::size_t, std::string> hoverLines(const std::string& html) {
    // Keyed by marker number, so that a title for one marker and a title listing a whole column
    // can be read alike. A number listed twice takes one entry, and the caller's size check counts
    // distinct markers.
    std::map<std::size_t, std::string> lineOf;
    for (const std::string& element : elements(html, "rect", "hover")) {
        const std::string title = pagemarkup::titles(element).at(0);
        std::size_t from = 0;
        // The last line has no newline: end becomes the title's size, from becomes size + 1 and
        // the loop ends.
        while (from <= title.size()) {
            std::size_t end = title.find('\n', from);
            if (end == std::string::npos) end = title.size();
            const std::string line = title.substr(from, end - from);
            // Marker lines read like "2 at 0:10: -0.0001"; a column's summary line with mean,
            // lowest and highest has no " at " and is passed over.
            const std::size_t at = line.find(" at ");
            if (at != std::string::npos) {
                // Walks back over the digits before " at ". When the line begins with the number
                // the search returns npos, and npos + 1 wraps to 0, the start of the line.
                const std::size_t digits = line.find_last_not_of("0123456789", at - 1) + 1;
                lineOf[std::stoul(line.substr(digits, at - digits))] = line;
            }
            from = end + 1;
        }
    }
    return lineOf;
}

TEST_P(PageTest, GivesEveryMarkersValueOnHoverAsTheFilesWriteIt) {
    const std::vector<float>& markers = GetParam().markers;
    std::map<std::size_t, std::string> lineOf = hoverLines(html);
    ASSERT_EQ(lineOf.size(), markers.size());
    for (std::size_t k = 0; k < markers.size(); ++k) {
        const std::string& line = lineOf[k + 1];
        // The colon must be followed by a space, so the one inside the clock time does not match:
        // "2 at 0:10: -0.0001" gives "-0.0001".
        const std::string value = line.substr(line.find(": ") + 2);
        if (std::isnan(markers[k])) {
            // NaN equals nothing, itself included, so the text is parsed back and tested instead
            // of compared.
            EXPECT_TRUE(std::isnan(std::strtof(value.c_str(), nullptr))) << line;
        } else {
            // A note such as "(below 0, drawn at 0)" follows the value after a space and is cut
            // off here; without a note, npos keeps the whole text.
            EXPECT_EQ(value.substr(0, value.find(' ')),
                      asTheFilesWriteIt(static_cast<double>(markers[k])))
                << line;
        }
        // Comparing two truths checks both directions: an invalid marker must say so, and no other
        // marker may.
        EXPECT_EQ(line.find("invalid") != std::string::npos, markers[k] == kInvalid) << line;
        const bool flagged = !inRange(markers[k]) && markers[k] != kInvalid;
        EXPECT_EQ(line.find("drawn") != std::string::npos, flagged) << line;
    }
}

TEST_P(PageTest, PutsInvalidMarkersOnTheirStripAndFlagsTheRest) {
    const std::vector<float>& markers = GetParam().markers;
    std::size_t invalidRuns = 0, flagged = 0;
    for (std::size_t k = 0; k < markers.size(); ++k) {
        // Counts runs, not markers: four invalid markers in a row make one run, which the page
        // draws as one subpath.
        if (markers[k] == kInvalid && (k == 0 || markers[k - 1] != kInvalid)) ++invalidRuns;
        // NaN counts as flagged, because inRange refuses it. The row of values outside 0 to 1 has
        // six: -0.5, 1.5, 2, -1, NaN and -2.5.
        if (!inRange(markers[k]) && markers[k] != kInvalid) ++flagged;
    }
    std::string invalid;
    // Joining the path data first makes the count of "M" independent of how many path elements the
    // page spreads the runs over.
    for (const std::string& path : elements(html, "path", "invalid")) invalid += attribute(path, "d");
    EXPECT_EQ(pagemarkup::count(invalid, "M"), invalidRuns);
    std::string flags;
    for (const std::string& path : elements(html, "path", "flag")) flags += attribute(path, "d");
    EXPECT_EQ(pagemarkup::count(flags, "M"), flagged);
}

bool plainText(const std::string& text) {
    // Letters, digits and spaces pass through escaping unchanged, so only such descriptions can be
    // searched for in the page as they stand.
    for (const char c : text) {
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != ' ') return false;
    }
    return true;
}

// Every interval has its bar, its whole description in the hover title and
// on the bar its label in full or, where that finds no room, its number.
// A label's drawn length in characters, its markup left out and each
// character reference counted once.
std::size_t labelCharacters(const std::string& span) {
    const std::size_t text = span.find("<text");
    if (text == std::string::npos) return 0;
    const std::string label = span.substr(span.find('>', text) + 1);
    std::size_t characters = 0;
    bool inTag = false, inReference = false;
    for (const char c : label.substr(0, label.find("</text>"))) {
        if (c == '<') inTag = true;
        // Bytes of the form 10xxxxxx continue a UTF-8 character and are not counted, so a
        // character of three bytes counts once.
        if (!inTag && !inReference && (static_cast<unsigned char>(c) & 0xC0) != 0x80) ++characters;
        // Set after the ampersand has been counted, so the reference is worth that one character
        // and the rest up to the semicolon is skipped.
        if (!inTag && c == '&') inReference = true;
        if (c == ';') inReference = false;
        if (c == '>') inTag = false;
    }
    return characters;
}

// The bar of a span: x and width.
std::pair<double, double> barOf(const std::string& span) {
    // Relies on the bar being the first rect in the span's group.
    const std::string bar = span.substr(span.find("<rect"));
    return {number(bar, "x"), number(bar, "width")};
}

// Drawn at most 0.6 em (6.6 units) a character in the page's sans-serif fonts.
const double kUnitsPerCharacter = 6.6;

TEST_P(PageTest, DrawsEveryIntervalAsASpanWithItsLabelInsideItsBar) {
    const std::vector<PageInterval>& intervals = GetParam().intervals;
    const std::vector<std::string> spans = elements(html, "g", "span");
    // The loop pairs spans with intervals by index, so the page must draw them in the order of the
    // input, and a differing count must stop the test.
    ASSERT_EQ(spans.size(), intervals.size());
    EXPECT_EQ(elements(html, "rect", "shade").size(), intervals.size());
    for (std::size_t k = 0; k < spans.size(); ++k) {
        const PageInterval& interval = intervals[k];
        // This local name hides the imported number(), which is why the label's x below is read
        // with pagemarkup::number.
        const std::string number = "<tspan class=\"n\">" + std::to_string(interval.number) + "</tspan>";
        // What follows the number tells the two kinds of label apart: a space leads on to the
        // description, the closing tag means the number stands alone.
        const bool inFull = spans[k].find(number + " ") != std::string::npos;
        const bool numberOnly = spans[k].find(number + "</text>") != std::string::npos;
        const auto [x, width] = barOf(spans[k]);
        const std::size_t text = spans[k].find("<text");
        if (text != std::string::npos) {
            const double labelX = pagemarkup::number(spans[k].substr(text), "x");
            EXPECT_GE(labelX, x) << spans[k];
            EXPECT_LE(labelX + kUnitsPerCharacter * static_cast<double>(labelCharacters(spans[k])),
                      x + width)
                << "the label runs past its bar: " << spans[k];
        }
        // A bar with room for its number shows it at least.
        const double numberRoom = kUnitsPerCharacter * static_cast<double>(
                                      std::to_string(interval.number).size()) + 6;
        // Interval 42 needs 2 * 6.6 + 6 = 19.2 units; a narrower bar may go without a label.
        if (width >= numberRoom) {
            EXPECT_TRUE(inFull || numberOnly) << spans[k];
        }
        if (GetParam().labelsInFull) {
            EXPECT_TRUE(inFull) << spans[k];
        }
        // Escaped descriptions differ from the input, so they are left to the tests on escaping.
        // For plain ones, a label counted as full must hold the entire description up to the
        // closing tag.
        if (plainText(interval.description)) {
            EXPECT_NE(spans[k].find("<title>" + std::to_string(interval.number) + " " +
                                    interval.description + "\n"),
                      std::string::npos)
                << spans[k];
            if (inFull) {
                EXPECT_NE(spans[k].find(number + " " + interval.description + "</text>"),
                          std::string::npos)
                    << spans[k];
            }
        }
        EXPECT_NE(spans[k].find(std::to_string(interval.startSeconds) + " s to " +
                                std::to_string(interval.endSeconds) + " s"),
                  std::string::npos)
            << spans[k];
    }
}

// The lanes' bars, as their distinct heights.
std::vector<double> laneTops(const std::string& html) {
    std::vector<double> tops;
    for (const std::string& span : elements(html, "g", "span")) {
        const double y = number(span.substr(span.find("<rect")), "y");
        // Exact comparison of doubles works here because bars of one lane carry the same written
        // y, which parses to the same value.
        if (std::find(tops.begin(), tops.end(), y) == tops.end()) tops.push_back(y);
    }
    return tops;
}

TEST_P(PageTest, KeepsTheIntervalsToFourLanesAboveThePlot) {
    const std::vector<double> tops = laneTops(html);
    EXPECT_LE(tops.size(), 4u);
    const double plotTop = number(elements(html, "rect", "frame").at(0), "y");
    for (const std::string& span : elements(html, "g", "span")) {
        const std::string bar = span.substr(span.find("<rect"));
        // SVG y grows downwards, so the bar's lower edge must not exceed the frame's top.
        EXPECT_LE(number(bar, "y") + number(bar, "height"), plotTop) << span;
    }
}

// In one lane no two intervals' bars or labels may meet.
TEST_P(PageTest, KeepsSpansAndLabelsApartInTheirLanes) {
    // The stretch of a lane that one interval takes up, bar and label together; y tells the lanes
    // apart.
    struct Extent { double y, from, to; };
    std::vector<Extent> extents;
    for (const std::string& span : elements(html, "g", "span")) {
        const std::size_t rect = span.find("<rect");
        const double x = number(span.substr(rect), "x"), width = number(span.substr(rect), "width");
        Extent extent{number(span.substr(rect), "y"), x, x + width};
        const std::size_t text = span.find("<text");
        if (text != std::string::npos) {
            const std::string label = span.substr(span.find('>', text) + 1);
            // The label's length in characters without its markup, drawn at
            // most 0.6 em (6.6 units) a character in the page's sans-serif fonts.
            std::size_t characters = 0;
            bool inTag = false;
            for (const char c : label.substr(0, label.find("</text>"))) {
                if (c == '<') inTag = true;
                // Unlike labelCharacters this counts each character of a reference, five for an
                // escaped ampersand, so the estimated label is at least as wide and the check
                // stricter.
                if (!inTag && (static_cast<unsigned char>(c) & 0xC0) != 0x80) ++characters;
                if (c == '>') inTag = false;
            }
            const double labelX = number(span.substr(text), "x");
            // The extent is the union of bar and label, so a label reaching past either end of its
            // bar would widen it.
            extent.from = std::fmin(x, labelX);
            extent.to = std::fmax(x + width, labelX + 6.6 * static_cast<double>(characters));
        }
        extents.push_back(extent);
    }
    for (std::size_t a = 0; a < extents.size(); ++a) {
        for (std::size_t b = a + 1; b < extents.size(); ++b) {
            if (extents[a].y != extents[b].y) continue;
            // Strict on both sides, so edges that merely touch count as meeting. The intervals 0
            // to 60 s and 60 to 120 s therefore need a visible gap or two lanes.
            EXPECT_TRUE(extents[a].to < extents[b].from || extents[b].to < extents[a].from)
                << "intervals " << a + 1 << " and " << b + 1 << " share a lane and meet";
        }
    }
}

TEST_P(PageTest, LeavesNoTextOfTheFilesAsMarkup) {
    EXPECT_EQ(html.find("<script"), std::string::npos);
    // A stray bracket from a description would upset the balance. A complete tag would not, which
    // is why script tags are searched for separately.
    EXPECT_EQ(pagemarkup::count(html, "<"), pagemarkup::count(html, ">"));
    for (const PageInterval& interval : GetParam().intervals) {
        if (interval.description.find('<') != std::string::npos) {
            // The expected text is that of the one description in the table with an opening
            // bracket; another such row would need its own expectation.
            EXPECT_NE(html.find("&lt;script&gt;alert(1)&lt;/script&gt;"), std::string::npos);
        }
    }
}

// Corners in SVG units, so top is the smaller y and belongs to the highest value.
struct Band {
    double x1, top, x2, bottom;
};

// The bands of a path written as "M x1 top H x2 V bottom H x1 z" each.
std::vector<Band> bandsOf(const std::string& d) {
    std::vector<Band> bands;
    for (std::size_t at = d.find('M'); at != std::string::npos; at = d.find('M', at + 1)) {
        Band band{};
        double back = 0;
        // "M10 20H15V40H10z" gives x1 10, top 20, x2 15 and bottom 40. sscanf counts the five
        // numbers it converted, and the last must lead back to x1 for the shape to close as a
        // rectangle.
        if (std::sscanf(d.c_str() + at, "M%lf %lfH%lfV%lfH%lfz", &band.x1, &band.top, &band.x2,
                        &band.bottom, &back) == 5 && back == band.x1) {
            bands.push_back(band);
        } else {
            // Records the failure and carries on, so one malformed band does not hide the others;
            // the caller's counts then differ as well.
            ADD_FAILURE() << "not a band: " << d.substr(at, 40);
        }
    }
    return bands;
}

// Where markers outnumber the pixel columns more than twice, the markers of
// each column (consecutive, as many as a day needs) are one band from the
// lowest to the highest value the line would draw, with their mean on one
// line; the column's hover title lists them with mean, lowest and highest.
TEST_P(PageTest, DrawsADaysColumnsAsBandsWithTheirMean) {
    const SessionCase& c = GetParam();
    const std::vector<std::string> bandPaths = elements(html, "path", "band");
    const std::vector<std::string> meanPaths = elements(html, "path", "mean");
    if (!drawnAsBands(html, c)) {
        EXPECT_TRUE(bandPaths.empty() && meanPaths.empty());
        return;
    }
    ASSERT_EQ(bandPaths.size(), 1u);
    ASSERT_EQ(meanPaths.size(), 1u);
    const Plot plot = plotOf(html, c);
    const std::vector<Band> bands = bandsOf(attribute(bandPaths[0], "d"));
    const std::vector<pagemarkup::Point> means = pagemarkup::pathPoints(attribute(meanPaths[0], "d"));
    const std::vector<std::string> hovers = elements(html, "rect", "hover");
    // Rounds up, so that the columns fit into the plot's width. For a width of 980, a day's 8640
    // markers give 9 a column, and 1961 markers give 3.
    const std::size_t perColumn =
        (c.markers.size() + static_cast<std::size_t>(plot.width) - 1) / static_cast<std::size_t>(plot.width);
    EXPECT_GT(perColumn, 2u);
    // Rounded up again, as the last column may be only partly filled: 8640 markers at 9 a column
    // make 960 hover areas. Columns without a value keep theirs.
    EXPECT_EQ(hovers.size(), (c.markers.size() + perColumn - 1) / perColumn);
    // Two indexes are needed: column counts all columns and selects the hover title, drawn counts
    // those with a value and selects the band and the mean point.
    std::size_t drawn = 0, column = 0;
    for (std::size_t first = 0; first < c.markers.size(); first += perColumn, ++column) {
        const std::size_t end = std::min(first + perColumn, c.markers.size());
        // Starting from the infinities lets the first drawn value set both extremes; count tells
        // whether there was one.
        double lowest = HUGE_VAL, highest = -HUGE_VAL, sum = 0;
        std::size_t count = 0;
        for (std::size_t k = first; k < end; ++k) {
            if (!drawnOnLine(c.markers[k])) continue;
            const double value = static_cast<double>(c.markers[k]);
            lowest = std::fmin(lowest, value);
            highest = std::fmax(highest, value);
            sum += value;
            ++count;
        }
        const std::string title = pagemarkup::titles(hovers.at(column)).at(0);
        if (count == 0) {
            // The column still explains itself on hover but has no band or mean, so drawn stays
            // put while column moves on.
            EXPECT_NE(title.find("no value to draw"), std::string::npos) << title;
            continue;
        }
        ASSERT_LT(drawn, bands.size());
        const Band& band = bands[drawn];
        for (std::size_t k = first; k < end; ++k) {
            const double x = plot.x(static_cast<double>(k) * 10.0);
            // Each marker's time must fall within the band's width, invalid markers included; the
            // tolerance allows for the edges being written to a tenth.
            EXPECT_TRUE(band.x1 <= x + 0.051 && x <= band.x2 + 0.051) << "marker " << k + 1;
        }
        EXPECT_NEAR(band.top, plot.y(clipped(highest)), 0.051) << "column " << column;
        EXPECT_NEAR(band.bottom, plot.y(clipped(lowest)), 0.051) << "column " << column;
        // The mean is taken over the values as they are and clipped only for drawing, so a 1.05
        // counts as 1.05 here and in the title.
        const double mean = sum / static_cast<double>(count);
        ASSERT_LT(drawn, means.size());
        EXPECT_NEAR(means[drawn].y, plot.y(clipped(mean)), 0.051) << "column " << column;
        EXPECT_TRUE(band.x1 <= means[drawn].x && means[drawn].x <= band.x2);
        // Neighbouring columns share an edge, so a band that does not start where the last one
        // ended follows an empty column, and the mean line must break there.
        const bool afterGap = drawn == 0 || bands[drawn - 1].x2 != band.x1;
        EXPECT_EQ(means[drawn].startsRun, afterGap) << "column " << column;
        EXPECT_NE(title.find("\nmean " + asTheFilesWriteIt(mean) + ", lowest " +
                             asTheFilesWriteIt(lowest) + ", highest " +
                             asTheFilesWriteIt(highest) + "\n"),
                  std::string::npos)
            << title;
        ++drawn;
    }
    // Both paths must be used up, or the page drew something for a column that has no value.
    EXPECT_EQ(drawn, bands.size());
    EXPECT_EQ(drawn, means.size());
}

// Holds for the day with 99 intervals too, where each marker is still listed in a hover title.
TEST_P(PageTest, StaysUnderOneMegabyte) { EXPECT_LT(html.size(), 1000000u); }

INSTANTIATE_TEST_SUITE_P(Sessions, PageTest, ::testing::ValuesIn(kSessions), NameByWhat());

TEST(Page, EscapesQuotesAmpersandsAndControlCharacters) {
    const std::string html = renderPage(inputFor(kSessions[6]));
    EXPECT_NE(html.find("Tom &amp; &quot;Jerry&quot; &#39;quoted&#39;"), std::string::npos);
    // A control character shows as its Unicode picture, U+2400 plus its code: 1 becomes U+2401 and
    // tab, 9, becomes U+2409, here in UTF-8. The hex escapes end in time because t and h are not
    // hex digits.
    EXPECT_NE(html.find("\xE2\x90\x81tab\xE2\x90\x89here"), std::string::npos);
}

TEST(Page, DrawsTheThresholdsWithTheirLabels) {
    PageInput input = inputFor(kSessions[2]);
    const std::string defaults = renderPage(input);
    EXPECT_NE(defaults.find(">low 0.33</text>"), std::string::npos);
    EXPECT_NE(defaults.find(">high 0.67</text>"), std::string::npos);
    EXPECT_NE(defaults.find("analyser's defaults"), std::string::npos);
    // The thresholds come as numbers for the position and as text for the label, so "0.50" keeps
    // the zero that a formatted 0.5 would lose.
    input.thresholds = PageThresholds{0.25, 0.5, "0.25", "0.50", true};
    const std::string typed = renderPage(input);
    const std::vector<std::string> lines = elements(typed, "g", "threshold");
    ASSERT_EQ(lines.size(), 2u);
    const std::string frame = elements(typed, "rect", "frame").at(0);
    const double top = number(frame, "y"), height = number(frame, "height");
    const std::string low = lines[0].substr(lines[0].find("<line"));
    const std::string high = lines[1].substr(lines[1].find("<line"));
    // A threshold of 0.25 lies a quarter above the bottom, hence three quarters of the height
    // below the top.
    EXPECT_NEAR(number(low, "y1"), top + 0.75 * height, 0.051);
    EXPECT_NEAR(number(high, "y1"), top + 0.5 * height, 0.051);
    EXPECT_NE(typed.find(">low 0.25</text>"), std::string::npos);
    EXPECT_NE(typed.find(">high 0.50</text>"), std::string::npos);
}

// Values the laboratory's files write with four decimals read the same on
// the page, however near zero: never "2e-04".
TEST(Page, WritesValuesNearZeroAsTheFilesDo) {
    const std::string html = renderPage(inputFor(kSessions[7]));
    // The closing tag in an expectation shows that no note follows the value. Marker 4, -0.00004,
    // rounds to "-0" with a note because it is below 0; marker 5 is negative zero and reads as a
    // plain 0.
    for (const char* line : {"1 at 0:00: 0.0002</title>", "2 at 0:10: -0.0001 (below 0, drawn at 0)",
                             "3 at 0:20: 0</title>", "4 at 0:30: -0 (below 0, drawn at 0)",
                             "5 at 0:40: 0</title>", "6 at 0:50: 0.0001</title>"}) {
        EXPECT_NE(html.find(line), std::string::npos) << line;
    }
    // Searches the whole page, so neither a coordinate nor any other number may use a negative
    // exponent.
    EXPECT_EQ(html.find("e-0"), std::string::npos);
}

struct DecimalsCase {
    const char* what;
    double value;
    const char* text;
};

void PrintTo(const DecimalsCase& c, std::ostream* out) { *out << c.what; }

// The casts widen floats as the markers are widened, so the digits a float adds past the fourth
// decimal are part of the test. The largest float must come out in full, all 39 digits.
const DecimalsCase kDecimalsCases[] = {
    {"a marker", static_cast<double>(0.4303f), "0.4303"},
    {"trailing zeros", 0.5, "0.5"},
    {"a whole number", 1.0, "1"},
    {"the invalid mark", -2.0, "-2"},
    {"a small value", static_cast<double>(0.0002f), "0.0002"},
    {"a small negative value", static_cast<double>(-0.0001f), "-0.0001"},
    {"rounded up at the fifth decimal", 0.99996, "1"},
    {"rounded to zero", 0.00004, "0"},
    {"negative zero", -0.0, "0"},
    {"a large value", 1e20, "100000000000000000000"},
    {"the largest float", static_cast<double>(3.4028235e38f),
     "340282346638528859811704183484516925440"},
    {"a mean of many decimals", 0.123456789, "0.1235"},
};

class DecimalsTest : public ::testing::TestWithParam<DecimalsCase> {};

TEST_P(DecimalsTest, WritesFourDecimalsTrimmedNeverAnExponent) {
    EXPECT_EQ(fourDecimals(GetParam().value), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(Values, DecimalsTest, ::testing::ValuesIn(kDecimalsCases), NameByWhat());

// Minutes are padded to two digits only once hours are shown, and hours run on past a day: 90061 s
// is 25 * 3600 + 61, "25:01:01". A negative time is its positive text with a minus in front.
TEST(PageText, ClockShowsMinutesAndSecondsAndHoursPastAnHour) {
    const struct {
        long long seconds;
        const char* text;
    } cases[] = {{0, "0:00"},          {9, "0:09"},           {70, "1:10"},
                 {599, "9:59"},        {3599, "59:59"},       {3600, "1:00:00"},
                 {3661, "1:01:01"},    {36000, "10:00:00"},   {86399, "23:59:59"},
                 {90061, "25:01:01"},  {-70, "-1:10"},        {-3661, "-1:01:01"}};
    for (const auto& c : cases) EXPECT_EQ(clockText(c.seconds), c.text) << c.seconds;
}

// A zero tenth is dropped, so 999.96 becomes "1000", and -0.04 loses its sign along with its
// digits. The 0.051 tolerance of the position tests rests on this rounding.
TEST(PageText, CoordinatesAreRoundedToATenth) {
    const struct {
        double value;
        const char* text;
    } cases[] = {{0, "0"}, {12.5, "12.5"}, {3, "3"}, {-0.5, "-0.5"}, {2.06, "2.1"},
                 {2.04, "2"}, {-2.06, "-2.1"}, {0.04, "0"}, {-0.04, "0"}, {999.96, "1000"}};
    for (const auto& c : cases) EXPECT_EQ(coordinate(c.value), c.text) << c.value;
}

// 99 intervals in ten minutes, each overlapping the next 19: no number finds
// room, and more spans overlap than four lanes hold. The bars stay in four
// lanes, every description stays in its hover title and in the table, and
// no label is drawn over another.
TEST(Page, CrowdsNinetyNineIntervalsIntoFourLanes) {
    PageInput input = inputFor(kSessions[2]);
    input.intervals.clear();
    // A new interval starts every 6 s and lasts 120 s, so up to 20 run at once; the last ends at
    // 98 * 6 + 120 = 708 s.
    for (long long k = 0; k < 99; ++k) {
        input.intervals.push_back(PageInterval{k + 1, k * 6, k * 6 + 120, "step " + std::to_string(k + 1)});
    }
    const std::string html = renderPage(input);
    EXPECT_EQ(laneTops(html).size(), 4u);
    const std::vector<std::string> spans = elements(html, "g", "span");
    ASSERT_EQ(spans.size(), 99u);
    std::size_t labelled = 0;
    for (std::size_t k = 0; k < spans.size(); ++k) {
        const std::string name = std::to_string(k + 1) + " step " + std::to_string(k + 1);
        EXPECT_NE(spans[k].find("<title>" + name + "\n"), std::string::npos) << spans[k];
        EXPECT_NE(html.find("<td class=\"num\">" + std::to_string(k + 1) +
                            "</td><td class=\"desc\">step " + std::to_string(k + 1) + "</td>"),
                  std::string::npos);
        if (spans[k].find("<text") != std::string::npos) ++labelled;
    }
    // Some label must survive the crowding, or the test would prove nothing about labels; all 99
    // would mean that none gave way.
    EXPECT_GT(labelled, 0u);
    EXPECT_LT(labelled, 99u);
}

struct TickCase {
    const char* what;
    long long span;
    long long step;
};

void PrintTo(const TickCase& c, std::ostream* out) { *out << c.what; }

// The step grows once the finer one would pass ten to the span: 600 s still takes 60 s steps, 660
// s would need eleven and goes to 120. A year takes 64 days, since 32 would fit eleven times.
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
    // Whole-number division counts the full steps within the span, which bounds how many ticks
    // crowd the axis.
    EXPECT_LE(c.span / step, 10);
}

INSTANTIATE_TEST_SUITE_P(Spans, TickTest, ::testing::ValuesIn(kTickCases), NameByWhat());

}  // namespace
