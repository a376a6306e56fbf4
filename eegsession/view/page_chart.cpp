// Draws the chart. Sizes are in SVG user units; the page scales the picture
// to its width. The markers' line is one path; exact values are on hover
// columns, one per marker or, in long sessions, one per group of markers, so
// that a day stays a small page. Where markers outnumber the plot's pixel
// columns a line would only scribble, so each column is drawn as the band of
// its values with their mean. Interval bars take at most four lanes; a label
// stays inside its bar, shortened to the interval's number or left to the
// hover title where the bar is too short for it.
#include "view/page_chart.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "view/page_dropped.h"
#include "formats/page_text.h"
#include "view/signal_columns.h"

namespace {

const double kWidth = 1120, kLeft = 56;
const std::size_t kPixelColumns = 980;  // the plot's width, about a pixel a unit on screen
const double kPlotWidth = static_cast<double>(kPixelColumns);
const double kLaneTop = 6, kLaneHeight = 17, kLabelSize = 11;
const int kMaxLanes = 4;
const double kPlotHeight = 240, kFlagRoom = 9, kStripHeight = 12;
const int kPalette = 8;             // interval colours c0..c7 in the page's style sheet
const std::size_t kHoverColumns = 600;  // at most this many hover titles for the markers
const std::size_t kDotsUpTo = 720;      // sessions this short also get a dot per marker
const std::size_t kLinePerColumnUpTo = 2;  // more markers a pixel column than this: bands

struct Frame {
    double plotTop;
    double endSeconds;  // the right edge of the plot
    double x(double seconds) const {
        const double clamped = std::min(std::max(seconds, 0.0), endSeconds);
        return kLeft + clamped / endSeconds * kPlotWidth;
    }
    double y(double value) const { return plotTop + (1.0 - value) * kPlotHeight; }
    double plotBottom() const { return plotTop + kPlotHeight; }
    double stripTop() const { return plotBottom() + kFlagRoom + 3; }
};

enum MarkerKind { IN_RANGE, INVALID, ABOVE, BELOW, NOT_A_NUMBER };

MarkerKind kindOf(float value) {
    if (value == -2.0f) return INVALID;
    if (std::isnan(value)) return NOT_A_NUMBER;
    if (value > 1.0f) return ABOVE;
    if (value < 0.0f) return BELOW;
    return IN_RANGE;
}

double clippedTo0To1(double value) { return std::min(std::max(value, 0.0), 1.0); }

double markerSeconds(std::size_t index) { return static_cast<double>(index) * 10.0; }

std::string attr(const char* name, double value) {
    return std::string(" ") + name + "=\"" + coordinate(value) + "\"";
}

// ---- the intervals' lanes ---------------------------------------------------

enum LabelShown { FULL_LABEL, NUMBER_ONLY, NO_LABEL };

struct PlacedInterval {
    const PageInterval* interval;
    int colour;
    int lane;
    double x1, x2;  // the span
    LabelShown label;
    double labelX;
};

std::string labelText(const PageInterval& interval, LabelShown label) {
    const std::string number = std::to_string(interval.number);
    return label == FULL_LABEL ? number + " " + interval.description : number;
}

double labelWidth(const PageInterval& interval, LabelShown label) {
    if (label == NO_LABEL) return 0;
    return textWidthEm(labelText(interval, label)) * kLabelSize + 6;
}

bool touches(const PlacedInterval& a, const PlacedInterval& b) {
    return a.x2 + 4 > b.x1 && b.x2 + 4 > a.x1;
}

// Whether `label` fits inside `p`'s bar from just inside its start, clear of
// the other bars in its lane (more than four spans at once share lanes).
bool labelFits(const PlacedInterval& p, LabelShown label,
               const std::vector<PlacedInterval>& placed) {
    const double end = p.x1 + labelWidth(*p.interval, label);
    if (end > p.x2) return false;
    for (const PlacedInterval& other : placed) {
        if (&other != &p && other.lane == p.lane && other.x1 < end && other.x2 > p.x1) return false;
    }
    return true;
}

// The longest label that fits: the whole description, else the number, else
// none (the hover title keeps both).
LabelShown labelThatFits(const PlacedInterval& p, const std::vector<PlacedInterval>& placed) {
    for (const LabelShown label : {FULL_LABEL, NUMBER_ONLY}) {
        if (labelFits(p, label, placed)) return label;
    }
    return NO_LABEL;
}

// The first lane where `p`'s bar touches no other, or -1.
int laneWithRoom(const std::vector<PlacedInterval*>& placed, const PlacedInterval& p) {
    for (int lane = 0; lane < kMaxLanes; ++lane) {
        bool free = true;
        for (const PlacedInterval* other : placed) {
            if (other->lane == lane && touches(p, *other)) free = false;
        }
        if (free) return lane;
    }
    return -1;
}

// The lane whose occupants end first, for a bar that finds no free lane
// (more than four spans at once): there bars overlap.
int laneFreeingFirst(const std::vector<PlacedInterval*>& placed) {
    double end[kMaxLanes] = {};
    for (const PlacedInterval* p : placed) end[p->lane] = std::max(end[p->lane], p->x2);
    return static_cast<int>(std::min_element(end, end + kMaxLanes) - end);
}

// Intervals are placed from left to right, each in the first lane where its
// bar touches no other. Labels stay inside their bars, so they never meet.
std::vector<PlacedInterval> placeIntervals(const PageInput& input, const Frame& frame) {
    std::vector<PlacedInterval> placed;
    for (std::size_t k = 0; k < input.intervals.size(); ++k) {
        const PageInterval& interval = input.intervals[k];
        PlacedInterval p{&interval, static_cast<int>(k % kPalette), 0, 0, 0, NO_LABEL, 0};
        p.x1 = frame.x(static_cast<double>(interval.startSeconds));
        p.x2 = std::max(frame.x(static_cast<double>(interval.endSeconds)), p.x1 + 2);
        p.labelX = p.x1 + 3;
        placed.push_back(p);
    }
    std::vector<PlacedInterval*> order;
    for (PlacedInterval& p : placed) order.push_back(&p);
    std::stable_sort(order.begin(), order.end(), [](const PlacedInterval* a, const PlacedInterval* b) {
        return a->x1 < b->x1;
    });
    std::vector<PlacedInterval*> done;
    for (PlacedInterval* p : order) {
        const int lane = laneWithRoom(done, *p);
        p->lane = lane >= 0 ? lane : laneFreeingFirst(done);
        done.push_back(p);
    }
    for (PlacedInterval& p : placed) p.label = labelThatFits(p, placed);
    return placed;
}

int laneCount(const std::vector<PlacedInterval>& placed) {
    int lanes = 0;
    for (const PlacedInterval& p : placed) lanes = std::max(lanes, p.lane + 1);
    return lanes;
}

std::string intervalTitle(const PageInterval& interval) {
    std::string title = std::to_string(interval.number) + " " + fileText(interval.description);
    title += "\n" + std::to_string(interval.startSeconds) + " s to " +
             std::to_string(interval.endSeconds) + " s (" + clockText(interval.startSeconds) +
             " to " + clockText(interval.endSeconds) + ")";
    title += "\nordinals " + std::to_string(interval.startSeconds / 10) + " to " +
             std::to_string(interval.endSeconds / 10) + " (the seconds divided by 10)";
    if (interval.endSeconds <= interval.startSeconds) title += "\nends before it starts";
    return title;
}


std::string laneLabel(const PlacedInterval& p, double top) {
    if (p.label == NO_LABEL) return std::string();
    std::string text = "<text" + attr("x", p.labelX) + attr("y", top + kLaneHeight - 7) +
                       "><tspan class=\"n\">" + std::to_string(p.interval->number) + "</tspan>";
    if (p.label == FULL_LABEL) text += " " + fileText(p.interval->description);
    return text + "</text>";
}

void drawLanes(std::string* svg, const std::vector<PlacedInterval>& placed) {
    for (const PlacedInterval& p : placed) {
        const double top = kLaneTop + p.lane * kLaneHeight;
        *svg += "<g class=\"span c" + std::to_string(p.colour) + "\"><title>" +
                intervalTitle(*p.interval) + "</title><rect" + attr("x", p.x1) + attr("y", top) +
                attr("width", p.x2 - p.x1) + attr("height", kLaneHeight - 3) + "/>" +
                laneLabel(p, top) + "</g>\n";
    }
}

// ---- axes and thresholds ------------------------------------------------------

void drawTimeAxis(std::string* svg, const Frame& frame, std::size_t perBand) {
    const long long end = static_cast<long long>(frame.endSeconds);
    const long long step = tickStepSeconds(end);
    const double labelY = frame.stripTop() + kStripHeight + 14;
    for (long long t = 0; t <= end; t += step) {
        const double x = frame.x(static_cast<double>(t));
        *svg += "<line class=\"grid\"" + attr("x1", x) + attr("x2", x) +
                attr("y1", frame.plotTop) + attr("y2", frame.stripTop() + kStripHeight + 3) +
                "/><text class=\"tick\"" + attr("x", x) + attr("y", labelY) + ">" +
                timeTickLabel(t, step) + "</text>\n";
    }
    *svg += "<text class=\"caption\"" + attr("x", kLeft + kPlotWidth / 2) +
            attr("y", labelY + 16) + ">" +
            (step % 3600 == 0 ? "hours" : "minutes") +
            " from the start of the first marker's window (marker k at (k \xE2\x88\x92 1) "
            "\xC3\x97 10 s)" +
            (perBand == 0 ? std::string()
                          : "; each column the band of its " + std::to_string(perBand) +
                                " markers' values, lowest to highest, the line their mean") +
            "</text>\n";
}

void drawIndexAxis(std::string* svg, const Frame& frame) {
    const char* const labels[] = {"0", "0.25", "0.5", "0.75", "1"};
    for (int k = 0; k <= 4; ++k) {
        const double y = frame.y(k / 4.0);
        *svg += "<line class=\"grid\"" + attr("x1", kLeft) + attr("x2", kLeft + kPlotWidth) +
                attr("y1", y) + attr("y2", y) + "/><text class=\"ytick\"" + attr("x", kLeft - 5) +
                attr("y", y + 4) + ">" + labels[k] + "</text>\n";
    }
    *svg += "<rect class=\"frame\"" + attr("x", kLeft) + attr("y", frame.plotTop) +
            attr("width", kPlotWidth) + attr("height", kPlotHeight) + "/>\n";
    *svg += "<text class=\"ycaption\" transform=\"translate(14 " +
            coordinate(frame.plotTop + kPlotHeight / 2) +
            ") rotate(-90)\">TAV index</text>\n<text class=\"strip-label\"" + attr("x", kLeft - 5) +
            attr("y", frame.stripTop() + 10) + ">\xE2\x88\x92" "2</text>\n";
}

void drawThresholds(std::string* svg, const PageThresholds& thresholds, const Frame& frame) {
    const double low = std::min(std::max(thresholds.low, 0.0), 1.0);
    const double high = std::min(std::max(thresholds.high, 0.0), 1.0);
    const double yLow = frame.y(low), yHigh = frame.y(high);
    // Labels of thresholds that lie close together are moved apart.
    const bool close = std::fabs(yLow - yHigh) < 13;
    const double lowLabelY = close ? std::max(yLow, yHigh) + 11 : yLow + 4;
    const double highLabelY = close ? std::min(yLow, yHigh) - 3 : yHigh + 4;
    const double labelX = kLeft + kPlotWidth + 5;
    *svg += "<g class=\"threshold\"><title>low threshold " + escaped(thresholds.lowText) +
            "</title><line" + attr("x1", kLeft) + attr("x2", kLeft + kPlotWidth) +
            attr("y1", yLow) + attr("y2", yLow) + "/><text" + attr("x", labelX) +
            attr("y", lowLabelY) + ">low " + escaped(thresholds.lowText) + "</text></g>\n";
    *svg += "<g class=\"threshold\"><title>high threshold " + escaped(thresholds.highText) +
            "</title><line" + attr("x1", kLeft) + attr("x2", kLeft + kPlotWidth) +
            attr("y1", yHigh) + attr("y2", yHigh) + "/><text" + attr("x", labelX) +
            attr("y", highLabelY) + ">high " + escaped(thresholds.highText) + "</text></g>\n";
}

// ---- the markers -------------------------------------------------------------------

void drawIndexLine(std::string* svg, const std::vector<float>& markers, const Frame& frame) {
    std::string path;
    std::string dots;
    bool inRun = false;
    for (std::size_t k = 0; k < markers.size(); ++k) {
        const MarkerKind kind = kindOf(markers[k]);
        if (kind == INVALID || kind == NOT_A_NUMBER) {
            inRun = false;
            continue;
        }
        const double value = clippedTo0To1(static_cast<double>(markers[k]));
        const double x = frame.x(markerSeconds(k)), y = frame.y(value);
        const bool alone = k + 1 >= markers.size() || kindOf(markers[k + 1]) == INVALID ||
                           kindOf(markers[k + 1]) == NOT_A_NUMBER;
        path += (inRun ? "L" : "M") + coordinate(x) + " " + coordinate(y);
        if (!inRun && alone) path += "h0";  // a lone marker: the round cap draws it as a dot
        inRun = true;
        if (markers.size() <= kDotsUpTo) dots += "M" + coordinate(x) + " " + coordinate(y) + "h0";
    }
    if (!path.empty()) *svg += "<path class=\"index\" d=\"" + path + "\"/>\n";
    if (!dots.empty()) *svg += "<path class=\"dots\" d=\"" + dots + "\"/>\n";
}

// How many markers one column of the plot holds when they are drawn as
// bands; 0 while there are few enough for the line.
std::size_t markersPerBand(std::size_t markers) {
    if (markers <= kLinePerColumnUpTo * kPixelColumns) return 0;
    return (markers + kPixelColumns - 1) / kPixelColumns;
}

// The values of a column that the plot can show: not invalid, not NaN.
struct ColumnValues {
    std::size_t count;
    double sum, lowest, highest;
};

ColumnValues columnValues(const std::vector<float>& markers, std::size_t first, std::size_t end) {
    ColumnValues values{0, 0, 0, 0};
    for (std::size_t k = first; k < end; ++k) {
        const MarkerKind kind = kindOf(markers[k]);
        if (kind == INVALID || kind == NOT_A_NUMBER) continue;
        const double value = static_cast<double>(markers[k]);
        values.lowest = values.count == 0 ? value : std::min(values.lowest, value);
        values.highest = values.count == 0 ? value : std::max(values.highest, value);
        values.sum += value;
        ++values.count;
    }
    return values;
}

// The left edge of the column whose first marker is `first`: halfway to the
// marker before, so that neighbouring columns meet.
double columnLeft(const Frame& frame, std::size_t first) { return frame.x(markerSeconds(first) - 5); }

// Each column as a band from its lowest to its highest value (clipped to the
// plot, as the line clips them) and its mean as one line, broken where a
// column holds no value to draw.
void drawBands(std::string* svg, const std::vector<float>& markers, std::size_t perBand,
               const Frame& frame) {
    std::string bands, means;
    bool inRun = false;
    for (std::size_t first = 0; first < markers.size(); first += perBand) {
        const std::size_t end = std::min(first + perBand, markers.size());
        const ColumnValues values = columnValues(markers, first, end);
        if (values.count == 0) {
            inRun = false;
            continue;
        }
        const double x1 = columnLeft(frame, first), x2 = columnLeft(frame, end);
        const double top = frame.y(clippedTo0To1(values.highest));
        const double bottom = frame.y(clippedTo0To1(values.lowest));
        bands += "M" + coordinate(x1) + " " + coordinate(top) + "H" + coordinate(x2) + "V" +
                 coordinate(bottom) + "H" + coordinate(x1) + "z";
        const double mean = values.sum / static_cast<double>(values.count);
        means += (inRun ? "L" : "M") + coordinate((x1 + x2) / 2) + " " +
                 coordinate(frame.y(clippedTo0To1(mean)));
        inRun = true;
    }
    if (!bands.empty()) *svg += "<path class=\"band\" d=\"" + bands + "\"/>\n";
    if (!means.empty()) *svg += "<path class=\"mean\" d=\"" + means + "\"/>\n";
}

// Invalid markers as one path of bars on the strip below the plot, and flags
// (triangles) beside the plot for values it cannot show.
void drawInvalidAndFlags(std::string* svg, const std::vector<float>& markers, const Frame& frame) {
    std::string invalid, above, below, notANumber;
    const double stripTop = frame.stripTop();
    for (std::size_t k = 0; k < markers.size(); ++k) {
        const MarkerKind kind = kindOf(markers[k]);
        const double x = frame.x(markerSeconds(k));
        if (kind == INVALID) {
            std::size_t last = k;
            while (last + 1 < markers.size() && kindOf(markers[last + 1]) == INVALID) ++last;
            const double width = std::max(frame.x(markerSeconds(last + 1)) - x, 1.0);
            invalid += "M" + coordinate(x) + " " + coordinate(stripTop) + "h" +
                       coordinate(width) + "v" + coordinate(kStripHeight) + "h-" +
                       coordinate(width) + "z";
            k = last;
        } else if (kind == ABOVE || kind == NOT_A_NUMBER) {
            std::string& path = kind == ABOVE ? above : notANumber;
            path += "M" + coordinate(x) + " " + coordinate(frame.plotTop - 1) + "l-3.5-7h7z";
        } else if (kind == BELOW) {
            below += "M" + coordinate(x) + " " + coordinate(frame.plotBottom() + 1) + "l-3.5 7h7z";
        }
    }
    *svg += "<rect class=\"strip\"" + attr("x", kLeft) + attr("y", stripTop) +
            attr("width", kPlotWidth) + attr("height", kStripHeight) + "/>\n";
    if (!invalid.empty()) *svg += "<path class=\"invalid\" d=\"" + invalid + "\"/>\n";
    if (!above.empty()) *svg += "<path class=\"flag\" d=\"" + above + "\"/>\n";
    if (!below.empty()) *svg += "<path class=\"flag\" d=\"" + below + "\"/>\n";
    if (!notANumber.empty()) *svg += "<path class=\"flag nan\" d=\"" + notANumber + "\"/>\n";
}

std::string markerLine(const std::vector<float>& markers, std::size_t k) {
    const float value = markers[k];
    std::string line = std::to_string(k + 1) + " at " + clockText(static_cast<long long>(k) * 10) +
                       ": " + markerValueText(value);
    switch (kindOf(value)) {
        case INVALID: return line + " invalid";
        case ABOVE: return line + " (above 1, drawn at 1)";
        case BELOW: return line + " (below 0, drawn at 0)";
        case NOT_A_NUMBER: return line + " (not a number, not drawn)";
        default: return line;
    }
}

std::string bandLine(const std::vector<float>& markers, std::size_t first, std::size_t end) {
    const ColumnValues values = columnValues(markers, first, end);
    if (values.count == 0) return "no value to draw among them\n";
    return "mean " + fourDecimals(values.sum / static_cast<double>(values.count)) + ", lowest " +
           fourDecimals(values.lowest) + ", highest " + fourDecimals(values.highest) + "\n";
}

// Transparent columns over the plot and the strip whose titles give every
// marker's value as the files write it; over bands, one a band, adding the
// band's mean and range.
void drawHoverColumns(std::string* svg, const std::vector<float>& markers, const Frame& frame) {
    const std::size_t n = markers.size();
    const std::size_t perBand = markersPerBand(n);
    const std::size_t group = perBand != 0 ? perBand : (n + kHoverColumns - 1) / kHoverColumns;
    for (std::size_t first = 0; first < n; first += group) {
        const std::size_t end = std::min(first + group, n);
        const double x1 = columnLeft(frame, first), x2 = columnLeft(frame, end);
        *svg += "<rect class=\"hover\"" + attr("x", x1) + attr("y", frame.plotTop - kFlagRoom) +
                attr("width", x2 - x1) +
                attr("height", frame.stripTop() + kStripHeight - frame.plotTop + kFlagRoom) +
                "><title>";
        *svg += group == 1 ? "marker " : "markers " + std::to_string(first + 1) + " to " +
                                             std::to_string(end) + "\n";
        if (perBand != 0) *svg += bandLine(markers, first, end);
        for (std::size_t k = first; k < end; ++k) {
            *svg += (k == first ? "" : "\n") + markerLine(markers, k);
        }
        *svg += "</title></rect>\n";
    }
}

void drawNoMarkers(std::string* svg, const PageInput& input, const Frame& frame) {
    *svg += "<text class=\"empty\"" + attr("x", kLeft + kPlotWidth / 2) +
            attr("y", frame.plotTop + kPlotHeight / 2) + ">no markers in " +
            fileText(input.markersName) + "</text>\n";
}

double sessionEndSeconds(const PageInput& input) {
    double end = std::max(60.0, markerSeconds(input.markers.size()));
    if (input.signal != nullptr) end = std::max(end, input.signal->windowFiles * 10.0);
    for (const PageInterval& interval : input.intervals) {
        end = std::max(end, static_cast<double>(interval.endSeconds));
        end = std::max(end, static_cast<double>(interval.startSeconds));
    }
    return end;
}

}  // namespace

long long tickStepSeconds(long long spanSeconds) {
    const long long steps[] = {60,   120,  300,   600,   900,   1200,  1800,
                               3600, 7200, 10800, 14400, 21600, 43200, 86400};
    for (const long long step : steps) {
        if (spanSeconds / step <= 10) return step;
    }
    long long step = 86400;
    while (spanSeconds / step > 10) step *= 2;
    return step;
}

std::string timeTickLabel(long long seconds, long long step) {
    if (step % 3600 == 0) return std::to_string(seconds / 3600) + " h";
    return std::to_string(seconds / 60);
}

std::string intervalShades(const PageInput& input, const char* kind, double top, double height) {
    const Frame frame{0, sessionEndSeconds(input)};
    std::string svg;
    for (const PlacedInterval& p : placeIntervals(input, frame)) {
        svg += "<rect class=\"" + std::string(kind) + " c" + std::to_string(p.colour) + "\"" +
               attr("x", p.x1) + attr("y", top) + attr("width", p.x2 - p.x1) +
               attr("height", height) + "/>\n";
    }
    return svg;
}

ChartAxis chartAxis(const PageInput& input) {
    return ChartAxis{kLeft, kPlotWidth, sessionEndSeconds(input), kWidth};
}

std::string chartSvg(const PageInput& input) {
    Frame frame{0, sessionEndSeconds(input)};
    std::vector<PlacedInterval> placed = placeIntervals(input, frame);
    frame.plotTop = kLaneTop + laneCount(placed) * kLaneHeight + kFlagRoom + 4;
    const double height = frame.stripTop() + kStripHeight + 48;
    std::string svg = "<svg class=\"chart\" viewBox=\"0 0 " +
                      coordinate(kWidth) + " " + coordinate(height) +
                      "\" role=\"img\" aria-label=\"TAV index over the session\">\n";
    svg += intervalShades(input, "shade", frame.plotTop, kPlotHeight);
    drawIndexAxis(&svg, frame);
    drawTimeAxis(&svg, frame, markersPerBand(input.markers.size()));
    svg += droppedMarks(input.signal, ChartAxis{kLeft, kPlotWidth, frame.endSeconds, kWidth},
                        frame.stripTop() + kStripHeight);
    drawThresholds(&svg, input.thresholds, frame);
    if (markersPerBand(input.markers.size()) != 0) {
        drawBands(&svg, input.markers, markersPerBand(input.markers.size()), frame);
    } else {
        drawIndexLine(&svg, input.markers, frame);
    }
    drawInvalidAndFlags(&svg, input.markers, frame);
    if (input.markers.empty()) drawNoMarkers(&svg, input, frame);
    drawLanes(&svg, placed);
    drawHoverColumns(&svg, input.markers, frame);
    return svg + "</svg>\n";
}
