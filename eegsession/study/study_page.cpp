// The charts share one layout: conditions evenly across, the figure's range
// (with every dot and interval end) up. Numbers go through the view's text
// functions, so every build writes the same bytes.
#include "study/study_page.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "session/text_encoding.h"
#include "study/chart_axis.h"
#include "study/study_table.h"
#include "view/page_text.h"

// The order here is the order of the charts and of the column groups in the summary table.
// "high_pct" is treated by name as a percentage; a name without that special case must start with
// a four-character prefix, because figureTitle cuts it off, and must be one that rowFigure knows.
const std::vector<std::string> PAGE_FIGURES = {"rel_alpha", "rel_theta", "rel_beta", "high_pct"};

namespace {

// These are viewBox units, not screen pixels, since the style stretches the chart to its figure's
// width. The margins leave a plot of 386 by 192, from x 58 to 444 and from y 14 to 206; the left
// one holds the tick numbers and the bottom one two rows of condition names.
const double WIDTH = 460;
const double HEIGHT = 250;
const double LEFT = 58;
const double RIGHT = 16;
const double TOP = 14;
const double BOTTOM = 44;
const double TICK_SIZE = 11;  // the charts' font size, as the style sets it
// Spelled as UTF-8 bytes, so the page gets the same character whatever encoding the compiler
// assumes for the source.
const char* const ELLIPSIS = "\xE2\x80\xA6";

// The class names are the ones the functions below write into their markup, so a rename has to be
// made in both places. The legend's keys are drawn as backgrounds, which browsers tend to drop on
// paper; print-color-adjust asks them to keep these.
const char* const STYLE = R"(<style>
@page { size: landscape; margin: 10mm; }
* { box-sizing: border-box; -webkit-print-color-adjust: exact; print-color-adjust: exact; }
body { font: 13px/1.35 "Segoe UI", Arial, Helvetica, sans-serif; color: #222; margin: 16px; background: #fff; }
h1 { font-size: 18px; margin: 0 0 2px; }
h2 { font-size: 14px; margin: 14px 0 4px; }
p { margin: 2px 0 6px; }
.charts { display: flex; flex-wrap: wrap; gap: 8px 18px; }
figure { margin: 0; flex: 0 1 460px; break-inside: avoid; }
figcaption { font-weight: 600; }
svg.chart { display: block; width: 100%; height: auto; font-size: 11px; }
svg text { fill: #222; }
.grid { stroke: #e2e2e2; stroke-width: 1; }
.frame { fill: none; stroke: #999; stroke-width: 1; }
.tick { text-anchor: middle; fill: #444; }
.ytick { text-anchor: end; fill: #444; }
.empty { text-anchor: middle; fill: #888; font-size: 14px; }
.subject polyline { fill: none; stroke: #9aa9cf; stroke-width: 1.2; }
.subject circle { fill: #1f3f8f; fill-opacity: 0.75; }
.mean line { stroke: #d62728; stroke-width: 2; }
.mean .ci { stroke-width: 1.4; }
.legend span { margin-right: 14px; white-space: nowrap; color: #444; font-size: 12px; }
.key { display: inline-block; width: 14px; height: 9px; margin-right: 4px; }
.key.dot { width: 9px; border-radius: 50%; background: #1f3f8f; }
.key.mean { height: 2px; background: #d62728; vertical-align: middle; }
table { border-collapse: collapse; font-size: 12px; margin-top: 4px; }
th { text-align: left; font-weight: 600; border-bottom: 1px solid #999; padding: 2px 6px; }
td { padding: 1px 6px; border-bottom: 1px solid #eee; }
td.num { text-align: right; font-variant-numeric: tabular-nums; }
td.na { color: #777; font-style: italic; }
@media print {
  body { margin: 0; font-size: 8pt; }
  figure { flex: 0 1 48%; }
  table { font-size: 7pt; }
}
</style>
)";

std::string figureTitle(const std::string& figure) {
    if (figure == "high_pct") return "TAV high share (high_pct, %)";
    return figure.substr(4) + " share of total power (" + figure + ")";
}

// Only a count of exactly 1 takes the singular, so 0 gives "0 recordings".
std::string plural(std::size_t count, const std::string& one, const std::string& many) {
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

// Drops the NaN that subjectMeans leaves for a subject without the figure. The result no longer
// lines up with the list of subjects, so use it for summaries and ranges and never index it by
// subject.
std::vector<double> known(const std::vector<double>& values) {
    std::vector<double> kept;
    for (const double v : values) {
        if (!std::isnan(v)) kept.push_back(v);
    }
    return kept;
}

// Values beyond the axis (an interval reaching below a share of 0) are
// drawn at its edge.
struct Scale {
    double low;
    double high;
    // SVG's y grows downwards, so high lands at y 14 and low at y 206; on an axis from 0 to 1, the
    // value 0.25 lands at 14 + 0.75 * 192 = 158. Needs high above low, or the division has no
    // meaning.
    double y(double value) const {
        const double kept = std::max(low, std::min(value, high));
        return TOP + (high - kept) / (high - low) * (HEIGHT - TOP - BOTTOM);
    }
};

// The whole range a figure can take: shares up to 1, percentages up to 100.
double figureCeiling(const std::string& figure) { return figure == "high_pct" ? 100.0 : 1.0; }

// The middle of the condition's column. With two conditions each column is 193 wide, so the
// centres are 154.5 and 347.5. Labels, dots and means all use this, which keeps them in line;
// count must not be 0.
double conditionX(std::size_t c, std::size_t count) {
    return LEFT + (static_cast<double>(c) + 0.5) * (WIDTH - LEFT - RIGHT) / static_cast<double>(count);
}

// One chart's numbers. Both vectors follow the order of the conditions, and the inner index of
// means is the position in studySubjects, with NaN where a subject has no value.
struct FigureData {
    std::vector<std::vector<double>> means;  // [condition][subject]
    std::vector<SubjectSummary> summaries;   // per condition
};

FigureData figureData(const StudyData& data, const std::string& figure, const std::vector<std::string>& conditions) {
    FigureData figureData;
    for (const std::string& condition : conditions) {
        figureData.means.push_back(subjectMeans(data, figure, condition));
        // Summarised from the means just stored, so the red bar and the dots of a condition come
        // from the same numbers.
        figureData.summaries.push_back(summarize(known(figureData.means.back())));
    }
    return figureData;
}

Scale scaleOf(const FigureData& figure, double ceiling) {
    // Starts as an inverted range so that the first value sets both ends. If no subject has the
    // figure, axisRange receives plus infinity as low and minus infinity as high.
    double low = std::numeric_limits<double>::infinity();
    double high = -low;
    for (std::size_t c = 0; c < figure.means.size(); ++c) {
        for (const double v : known(figure.means[c])) {
            low = std::min(low, v);
            high = std::max(high, v);
        }
        const SubjectSummary& s = figure.summaries[c];
        // An interval needs at least two subjects. The same test guards the drawing in meanMarks,
        // so the axis makes room for just the intervals that get drawn.
        if (s.subjects >= 2) {
            low = std::min(low, s.mean - s.halfWidth);
            high = std::max(high, s.mean + s.halfWidth);
        }
    }
    const AxisRange range = axisRange(low, high, ceiling);
    return Scale{range.low, range.high};
}

// A name no wider than `room`, cut at a whole character with an ellipsis.
std::string fitted(const std::string& name, double room) {
    if (textWidthEm(name) * TICK_SIZE <= room) return name;
    std::string kept = name;
    // The ellipsis is measured along with the name, since it takes room too. If nothing of the
    // name fits, the ellipsis is returned alone, even where that is wider than the room.
    while (!kept.empty() && textWidthEm(kept + ELLIPSIS) * TICK_SIZE > room) {
        while (!kept.empty() && (static_cast<unsigned char>(kept.back()) & 0xC0) == 0x80) kept.pop_back();
        // The loop above has removed the continuation bytes of the last character, and this
        // removes its lead byte or a plain ASCII one. For a two-byte letter such as C3 A9, A9 goes
        // first and then C3, so no half character is left.
        if (!kept.empty()) kept.pop_back();
    }
    return kept + ELLIPSIS;
}

// Names too wide for their column alternate between two rows, so each may
// take two columns' room; what is still too wide is shortened, and the whole
// name is the label's title.
std::string conditionLabels(const std::vector<std::string>& conditions) {
    const double column = (WIDTH - LEFT - RIGHT) / static_cast<double>(std::max<std::size_t>(conditions.size(), 1));
    std::vector<std::string> names;
    bool staggered = false;
    for (const std::string& condition : conditions) {
        names.push_back(textAsUtf8(condition));
        // One name that is too wide staggers the whole row. The 4 units are a gap between
        // neighbours: with two conditions, names up to 189 wide stay on one line.
        staggered = staggered || textWidthEm(names.back()) * TICK_SIZE > column - 4;
    }
    std::string svg;
    for (std::size_t c = 0; c < names.size(); ++c) {
        const double x = conditionX(c, conditions.size());
        // The text is centred on x, so it may reach no further than twice the distance to the
        // nearer edge of the drawing. With ten staggered conditions the last centre is 424.7,
        // which leaves 2 * 35.3 - 4 = 66.6 rather than 77.2 - 4. The name is cut before it is
        // escaped, so an entity such as &amp; cannot be split.
        const double room = std::min(staggered ? 2 * column : column, 2 * std::min(x, WIDTH - x)) - 4;
        const double y = HEIGHT - BOTTOM + (staggered && c % 2 == 1 ? 30 : 16);
        svg += "<text class=\"tick\" x=\"" + coordinate(x) + "\" y=\"" + coordinate(y) + "\"><title>" +
               escaped(names[c]) + "</title>" + escaped(fitted(names[c], room)) + "</text>\n";
    }
    return svg;
}

std::string axes(const Scale& scale, const std::vector<std::string>& conditions) {
    std::string svg = "<rect class=\"frame\" x=\"" + coordinate(LEFT) + "\" y=\"" + coordinate(TOP) + "\" width=\"" +
                      coordinate(WIDTH - LEFT - RIGHT) + "\" height=\"" + coordinate(HEIGHT - TOP - BOTTOM) + "\"/>\n";
    // ticks and labels run in parallel, one label per tick. The labels are made from all the ticks
    // together, so don't format a tick by itself in the loop.
    const std::vector<double> ticks = axisTicks(scale.low, scale.high);
    const std::vector<std::string> labels = tickLabels(ticks);
    for (std::size_t k = 0; k < ticks.size(); ++k) {
        const double value = ticks[k];
        const std::string y = coordinate(scale.y(value));
        svg += "<line class=\"grid\" x1=\"" + coordinate(LEFT) + "\" x2=\"" + coordinate(WIDTH - RIGHT) + "\" y1=\"" + y +
               "\" y2=\"" + y + "\"/><text class=\"ytick\" x=\"" + coordinate(LEFT - 4) + "\" y=\"" +
               coordinate(scale.y(value) + 4) + "\">" + labels[k] + "</text>\n";
    }
    return svg + conditionLabels(conditions);
}

std::string subjectMarks(const FigureData& figure, const Scale& scale, const std::vector<std::string>& subjects) {
    std::string svg;
    const std::size_t conditions = figure.means.size();
    for (std::size_t s = 0; s < subjects.size(); ++s) {
        std::string points;
        std::string dots;
        for (std::size_t c = 0; c < conditions; ++c) {
            // Safe to index by s because subjectMeans and the caller both take their subjects from
            // studySubjects, in the same order.
            const double v = figure.means[c][s];
            // A missing condition is passed over, so the line joins the dots on either side of it
            // directly. A subject with a single dot gets a one-point polyline, which shows no
            // line.
            if (std::isnan(v)) continue;
            const std::string x = coordinate(conditionX(c, conditions));
            const std::string y = coordinate(scale.y(v));
            points += (points.empty() ? "" : " ") + x + "," + y;
            dots += "<circle cx=\"" + x + "\" cy=\"" + y + "\" r=\"3.5\"/>";
        }
        if (dots.empty()) continue;
        svg += "<g class=\"subject\"><title>sub-" + escaped(subjects[s]) + "</title><polyline points=\"" + points +
               "\"/>" + dots + "</g>\n";
    }
    return svg;
}

std::string meanMarks(const FigureData& figure, const Scale& scale) {
    std::string svg;
    const std::size_t conditions = figure.means.size();
    for (std::size_t c = 0; c < conditions; ++c) {
        const SubjectSummary& s = figure.summaries[c];
        if (s.subjects == 0) continue;
        // Moved 14 to the right of the dots, so the bar runs from 7 to 21 beyond the column's
        // centre and clears the dots, whose radius is 3.5.
        const double x = conditionX(c, conditions) + 14;
        svg += "<g class=\"mean\"><title>mean " + fourDecimals(s.mean) + "</title><line x1=\"" + coordinate(x - 7) +
               "\" x2=\"" + coordinate(x + 7) + "\" y1=\"" + coordinate(scale.y(s.mean)) + "\" y2=\"" +
               coordinate(scale.y(s.mean)) + "\"/>";
        if (s.subjects >= 2) {
            svg += "<line class=\"ci\" x1=\"" + coordinate(x) + "\" x2=\"" + coordinate(x) + "\" y1=\"" +
                   coordinate(scale.y(s.mean - s.halfWidth)) + "\" y2=\"" + coordinate(scale.y(s.mean + s.halfWidth)) +
                   "\"/>";
        }
        svg += "</g>\n";
    }
    return svg;
}

std::string chart(const StudyData& data, const std::string& figure, const std::vector<std::string>& conditions,
                  const std::vector<std::string>& subjects) {
    // The values come first, because the scale depends on all of them, and everything drawn then
    // shares that one scale. SVG paints in document order, so the grid lies beneath the subjects
    // and the means lie on top.
    const FigureData values = figureData(data, figure, conditions);
    const Scale scale = scaleOf(values, figureCeiling(figure));
    std::string svg = "<figure><figcaption>" + escaped(figureTitle(figure)) +
                      "</figcaption>\n<svg class=\"chart\" viewBox=\"0 0 " + coordinate(WIDTH) + " " +
                      coordinate(HEIGHT) + "\" role=\"img\">\n" + axes(scale, conditions);
    if (conditions.empty()) {
        svg += "<text class=\"empty\" x=\"" + coordinate(WIDTH / 2) + "\" y=\"" + coordinate(HEIGHT / 2) +
               "\">no conditions</text>\n";
    }
    return svg + subjectMarks(values, scale, subjects) + meanMarks(values, scale) + "</svg></figure>\n";
}

// The caller decides whether the value exists; value is ignored when present is false.
std::string cell(bool present, double value) {
    return present ? "<td class=\"num\">" + fourDecimals(value) + "</td>" : "<td class=\"na\">n/a</td>";
}

std::string summaryTable(const StudyData& data, const std::vector<std::string>& conditions) {
    std::string html = "<table>\n<tr><th>condition</th>";
    for (const std::string& figure : PAGE_FIGURES) {
        html += "<th>" + escaped(figure) + " subjects</th><th>mean</th><th>SD</th>";
    }
    html += "</tr>\n";
    for (const std::string& condition : conditions) {
        html += "<tr><td>" + fileText(condition) + "</td>";
        for (const std::string& figure : PAGE_FIGURES) {
            // Worked out from the same subject means as the charts, so the table and the red bars
            // agree. One subject is enough for a mean, but the SD needs two.
            const SubjectSummary s = summarize(known(subjectMeans(data, figure, condition)));
            html += "<td class=\"num\">" + std::to_string(s.subjects) + "</td>" + cell(s.subjects >= 1, s.mean) +
                    cell(s.subjects >= 2, s.sd);
        }
        html += "</tr>\n";
    }
    return html + "</table>\n";
}

std::string skippedList(const StudyData& data) {
    if (data.skipped.empty()) return "<p>No recording was skipped.</p>\n";
    std::string html = "<ul>\n";
    for (const SkippedRecording& skipped : data.skipped) {
        html += "<li>" + fileText(skipped.name) + ": " + fileText(skipped.why) + "</li>\n";
    }
    return html + "</ul>\n";
}

}  // namespace

// Each subject counts once in later summaries, however many recordings it has: two recordings at
// 0.2 and 0.4 give one mean of 0.3. A subject without a value gets NaN, not 0, which would read as
// a measurement.
std::vector<double> subjectMeans(const StudyData& data, const std::string& figure, const std::string& condition) {
    const std::vector<std::string> subjects = studySubjects(data);
    std::vector<double> sums(subjects.size(), 0.0);
    std::vector<long long> counts(subjects.size(), 0);
    for (const StudyRow& row : data.rows) {
        double value = 0.0;
        if (row.figures.condition != condition || !rowFigure(row, figure, &value)) continue;
        // The binary search needs studySubjects to be sorted and to hold the subject of each row;
        // otherwise the index is wrong or past the end.
        const std::size_t s = static_cast<std::size_t>(
            std::lower_bound(subjects.begin(), subjects.end(), row.recording.subject) - subjects.begin());
        sums[s] += value;
        counts[s] += 1;
    }
    std::vector<double> means(subjects.size(), std::numeric_limits<double>::quiet_NaN());
    for (std::size_t s = 0; s < subjects.size(); ++s) {
        if (counts[s] > 0) means[s] = sums[s] / static_cast<double>(counts[s]);
    }
    return means;
}

std::string renderStudyPage(const StudyData& data, const std::string& datasetName) {
    const std::vector<std::string> conditions = studyConditions(data);
    const std::vector<std::string> subjects = studySubjects(data);
    std::string html = "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n<title>Study of " +
                       fileText(datasetName) + "</title>\n" + STYLE + "</head>\n<body>\n<h1>Study of " +
                       fileText(datasetName) + "</h1>\n<p>" + plural(static_cast<std::size_t>(data.recordingsRead), "recording", "recordings") +
                       " read, " + std::to_string(data.skipped.size()) + " skipped; " +
                       plural(conditions.size(), "condition", "conditions") + ", " +
                       plural(subjects.size(), "subject", "subjects") +
                       ". A dot is a subject (the mean of its recordings), a line joins a subject's "
                       "conditions; the red bar is the mean over subjects with its 95% confidence interval "
                       "(Student's t).</p>\n<p class=\"legend\"><span><i class=\"key dot\"></i>subject</span>"
                       "<span><i class=\"key mean\"></i>mean and 95% confidence interval</span></p>\n"
                       "<div class=\"charts\">\n";
    for (const std::string& figure : PAGE_FIGURES) html += chart(data, figure, conditions, subjects);
    html += "</div>\n<h2>Conditions across subjects</h2>\n" + summaryTable(data, conditions) +
            "<h2>Recordings skipped</h2>\n" + skippedList(data) + "</body>\n</html>\n";
    return html;
}
