// The charts share one layout: conditions evenly across in protocol order,
// the figure's range (with every dot and interval end) up, its unit beside
// it. Numbers go through the view's text functions, so every build writes
// the same bytes.
#include "study/study_page.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include "formats/number_text.h"
#include "formats/page_text.h"
#include "session/text_encoding.h"
#include "study/chart_axis.h"
#include "study/study_summary.h"
#include "study/study_table.h"

namespace {

const double WIDTH = 460;
const double HEIGHT = 250;
const double LEFT = 58;
const double RIGHT = 16;
const double TOP = 14;
const double BOTTOM = 44;
const double TICK_SIZE = 11;  // the charts' font size, as the style sets it
const char* const ELLIPSIS = "\xE2\x80\xA6";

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
.unit { text-anchor: middle; fill: #444; }
.subject polyline { fill: none; stroke-width: 1.2; stroke-opacity: 0.6; }
.subject circle { fill-opacity: 0.85; }
.mean line { stroke: #000; stroke-width: 2.2; }
.mean .ci { stroke-width: 1.4; }
.mean path { fill: #000; }
.mean text { font-size: 10px; text-anchor: start; }
.legend span { margin-right: 12px; white-space: nowrap; color: #444; font-size: 12px; }
.key { display: inline-block; width: 14px; height: 9px; margin-right: 4px; }
.key.dot { width: 9px; border-radius: 50%; }
.key.mean { height: 2px; background: #000; vertical-align: middle; }
.note { color: #8a4b00; }
h3 { font-size: 13px; margin: 10px 0 2px; }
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

// Tol's muted nine and three of Okabe and Ito's, told apart with the
// common colour-vision deficiencies; from the thirteenth subject on they repeat.
const char* const SUBJECT_COLOURS[] = {"#332288", "#88CCEE", "#44AA99", "#117733", "#999933", "#DDCC77",
                                       "#CC6677", "#882255", "#AA4499", "#E69F00", "#0072B2", "#D55E00"};
const std::size_t SUBJECT_COLOUR_COUNT = sizeof SUBJECT_COLOURS / sizeof SUBJECT_COLOURS[0];

// Four decimals, but a figure below 0.001 (a band's tiny share) in three
// significant digits, so that it does not read as 0.
std::string shownNumber(double value) {
    if (value == 0.0 || std::fabs(value) >= 1e-3 || !std::isfinite(value)) return fourDecimals(value);
    char text[32];
    const std::to_chars_result result = std::to_chars(text, text + sizeof text, value, std::chars_format::general, 3);
    return std::string(text, result.ptr);
}

std::string subjectColour(std::size_t subject) { return SUBJECT_COLOURS[subject % SUBJECT_COLOUR_COUNT]; }

std::string figureTitle(const std::string& figure) {
    if (figure == "high_pct") return "TAV high share (high_pct)";
    if (figure.rfind(LOG_PREFIX, 0) == 0) return figure.substr(6) + " absolute power (log10 of " + figure.substr(6) + ")";
    return figure.substr(4) + " share of total power (" + figure + ")";
}

std::string plural(std::size_t count, const std::string& one, const std::string& many) {
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

std::vector<double> known(const std::vector<double>& values) {
    std::vector<double> kept;
    for (const double v : values) {
        if (!std::isnan(v)) kept.push_back(v);
    }
    return kept;
}

// Values beyond the axis (an interval reaching below a share of 0) are
// drawn at its edge, where the mean's marks add an arrow and the value.
struct Scale {
    double low;
    double high;
    double y(double value) const {
        const double kept = std::max(low, std::min(value, high));
        return TOP + (high - kept) / (high - low) * (HEIGHT - TOP - BOTTOM);
    }
};

// The whole range a figure can take: shares from 0 to 1, percentages to
// 100, a logarithm anything.
AxisRange figureRange(const std::string& figure) {
    if (figure.rfind(LOG_PREFIX, 0) == 0) {
        return AxisRange{-std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity()};
    }
    return AxisRange{0.0, figure == "high_pct" ? 100.0 : 1.0};
}

double conditionX(std::size_t c, std::size_t count) {
    return LEFT + (static_cast<double>(c) + 0.5) * (WIDTH - LEFT - RIGHT) / static_cast<double>(count);
}

struct FigureData {
    std::vector<std::vector<double>> means;  // [condition][subject]
    std::vector<SubjectSummary> summaries;   // per condition
};

FigureData figureData(const StudyData& data, const std::string& figure, const std::string& task,
                      const std::vector<std::string>& conditions) {
    FigureData figureData;
    for (const std::string& condition : conditions) {
        figureData.means.push_back(subjectMeans(data, figure, task, condition));
        figureData.summaries.push_back(summarize(known(figureData.means.back())));
    }
    return figureData;
}

Scale scaleOf(const FigureData& figure, const AxisRange& bounds) {
    double low = std::numeric_limits<double>::infinity();
    double high = -low;
    for (std::size_t c = 0; c < figure.means.size(); ++c) {
        for (const double v : known(figure.means[c])) {
            low = std::min(low, v);
            high = std::max(high, v);
        }
        const SubjectSummary& s = figure.summaries[c];
        if (s.subjects >= 2) {
            low = std::min(low, s.mean - s.halfWidth);
            high = std::max(high, s.mean + s.halfWidth);
        }
    }
    const AxisRange range = axisRange(low, high, bounds);
    return Scale{range.low, range.high};
}

// A name no wider than `room`, cut at a whole character with an ellipsis.
std::string fitted(const std::string& name, double room) {
    if (textWidthEm(name) * TICK_SIZE <= room) return name;
    std::string kept = name;
    while (!kept.empty() && textWidthEm(kept + ELLIPSIS) * TICK_SIZE > room) {
        while (!kept.empty() && (static_cast<unsigned char>(kept.back()) & 0xC0) == 0x80) kept.pop_back();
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
        staggered = staggered || textWidthEm(names.back()) * TICK_SIZE > column - 4;
    }
    std::string svg;
    for (std::size_t c = 0; c < names.size(); ++c) {
        const double x = conditionX(c, conditions.size());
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

std::string unitLabel(const std::string& figure) {
    const std::string x = coordinate(12);
    const std::string y = coordinate(TOP + (HEIGHT - TOP - BOTTOM) / 2);
    return "<text class=\"unit\" x=\"" + x + "\" y=\"" + y + "\" transform=\"rotate(-90 " + x + " " + y + ")\">" +
           escaped(figureUnit(figure)) + "</text>\n";
}

std::string subjectMarks(const FigureData& figure, const Scale& scale, const std::vector<std::string>& subjects) {
    std::string svg;
    const std::size_t conditions = figure.means.size();
    for (std::size_t s = 0; s < subjects.size(); ++s) {
        std::string points;
        std::string dots;
        for (std::size_t c = 0; c < conditions; ++c) {
            const double v = figure.means[c][s];
            if (std::isnan(v)) continue;
            const std::string x = coordinate(conditionX(c, conditions));
            const std::string y = coordinate(scale.y(v));
            points += (points.empty() ? "" : " ") + x + "," + y;
            dots += "<circle cx=\"" + x + "\" cy=\"" + y + "\" r=\"3.5\"/>";
        }
        if (dots.empty()) continue;
        const std::string colour = subjectColour(s);
        svg += "<g class=\"subject\" fill=\"" + colour + "\" stroke=\"" + colour + "\"><title>sub-" +
               escaped(subjects[s]) + "</title><polyline points=\"" + points + "\"/>" + dots + "</g>\n";
    }
    return svg;
}

// An interval's end beyond the axis: an arrow at the edge, pointing out, and the end's value.
std::string beyondMark(double x, double value, const Scale& scale) {
    const bool below = value < scale.low;
    if (!below && !(value > scale.high)) return std::string();
    const double edge = scale.y(value);
    const double tip = below ? edge + 1 : edge - 1;
    const double base = below ? edge - 6 : edge + 6;
    return "<path d=\"M" + coordinate(x - 4) + " " + coordinate(base) + " L" + coordinate(x + 4) + " " +
           coordinate(base) + " L" + coordinate(x) + " " + coordinate(tip) + " Z\"/><text x=\"" + coordinate(x + 6) +
           "\" y=\"" + coordinate(below ? edge - 3 : edge + 10) + "\">" + shownNumber(value) + "</text>";
}

std::string meanMarks(const FigureData& figure, const Scale& scale) {
    std::string svg;
    const std::size_t conditions = figure.means.size();
    for (std::size_t c = 0; c < conditions; ++c) {
        const SubjectSummary& s = figure.summaries[c];
        if (s.subjects == 0) continue;
        const double x = conditionX(c, conditions) + 14;
        svg += "<g class=\"mean\"><title>mean " + shownNumber(s.mean) + "</title><line x1=\"" + coordinate(x - 7) +
               "\" x2=\"" + coordinate(x + 7) + "\" y1=\"" + coordinate(scale.y(s.mean)) + "\" y2=\"" +
               coordinate(scale.y(s.mean)) + "\"/>";
        if (s.subjects >= 2) {
            svg += "<line class=\"ci\" x1=\"" + coordinate(x) + "\" x2=\"" + coordinate(x) + "\" y1=\"" +
                   coordinate(scale.y(s.mean - s.halfWidth)) + "\" y2=\"" + coordinate(scale.y(s.mean + s.halfWidth)) +
                   "\"/>" + beyondMark(x, s.mean - s.halfWidth, scale) + beyondMark(x, s.mean + s.halfWidth, scale);
        }
        svg += "</g>\n";
    }
    return svg;
}

std::string chart(const StudyData& data, const std::string& figure, const std::string& task,
                  const std::vector<std::string>& conditions, const std::vector<std::string>& subjects) {
    const FigureData values = figureData(data, figure, task, conditions);
    const Scale scale = scaleOf(values, figureRange(figure));
    std::string svg = "<figure><figcaption>" + escaped(figureTitle(figure)) +
                      "</figcaption>\n<svg class=\"chart\" viewBox=\"0 0 " + coordinate(WIDTH) + " " +
                      coordinate(HEIGHT) + "\" role=\"img\">\n" + axes(scale, conditions) + unitLabel(figure);
    if (conditions.empty()) {
        svg += "<text class=\"empty\" x=\"" + coordinate(WIDTH / 2) + "\" y=\"" + coordinate(HEIGHT / 2) +
               "\">no conditions</text>\n";
    }
    return svg + subjectMarks(values, scale, subjects) + meanMarks(values, scale) + "</svg></figure>\n";
}

std::string cell(bool present, double value) {
    return present ? "<td class=\"num\">" + shownNumber(value) + "</td>" : "<td class=\"na\">n/a</td>";
}

std::string countCell(long long count) { return "<td class=\"num\">" + std::to_string(count) + "</td>"; }

// Per condition and figure: n subjects, mean, SD, the interval's ends, recordings.
std::string summaryTable(const StudyData& data, const std::string& task, const std::vector<std::string>& conditions) {
    std::string html = "<table>\n<tr><th>condition</th><th>figure</th><th>unit</th><th>n</th><th>mean</th><th>SD</th>"
                       "<th>95% low</th><th>95% high</th><th>recordings</th></tr>\n";
    for (const std::string& condition : conditions) {
        for (const std::string& figure : PAGE_FIGURES) {
            const SubjectSummary s = summarize(known(subjectMeans(data, figure, task, condition)));
            html += "<tr><td>" + fileText(condition) + "</td><td>" + escaped(figure) + "</td><td>" +
                    escaped(figureUnit(figure)) + "</td>" + countCell(s.subjects) + cell(s.subjects >= 1, s.mean) +
                    cell(s.subjects >= 2, s.sd) + cell(s.subjects >= 2, s.mean - s.halfWidth) +
                    cell(s.subjects >= 2, s.mean + s.halfWidth) +
                    countCell(recordingsWith(data, figure, task, condition)) + "</tr>\n";
        }
    }
    return html + "</table>\n";
}

std::string differencesOnPage(const StudyData& data, const std::string& task) {
    std::string html;
    for (const DifferenceRow& row : studyDifferences(data)) {
        if (row.task != task) continue;
        if (html.empty()) {
            html = "<h3>Paired differences from " + fileText(row.reference) +
                   " (per subject, the condition minus it)</h3>\n<table>\n<tr><th>condition</th><th>figure</th>"
                   "<th>n</th><th>mean difference</th><th>95% low</th><th>95% high</th><th>Cohen's d<sub>z</sub></th></tr>\n";
        }
        const PairedDifference& d = row.difference;
        html += "<tr><td>" + fileText(row.condition) + "</td><td>" + escaped(row.figure) + "</td>" + countCell(d.subjects) +
                cell(d.subjects >= 1, d.mean) + cell(d.hasInterval, d.low) + cell(d.hasInterval, d.high) +
                cell(d.hasDz, d.dz) + "</tr>\n";
    }
    return html.empty() ? html : html + "</table>\n";
}

std::string skippedList(const StudyData& data) {
    if (data.skipped.empty()) return "<p>No recording was skipped.</p>\n";
    std::string html = "<ul>\n";
    for (const SkippedRecording& skipped : data.skipped) {
        html += "<li>" + fileText(skipped.name) + ": " + fileText(skipped.why) + "</li>\n";
    }
    return html + "</ul>\n";
}

std::string rejectionSentence(const StudyData& data) {
    long long kept = 0;
    long long rejected = 0;
    for (const StudyRow& row : data.rows) {
        kept += row.figures.segments;
        rejected += row.figures.rejected;
    }
    if (data.settings.rejectAbove == NO_REJECTION) {
        return "No segment was rejected (no --reject); all " + std::to_string(kept) + " were used. ";
    }
    const long long all = kept + rejected;
    const double share = all > 0 ? 100.0 * static_cast<double>(rejected) / static_cast<double>(all) : 0.0;
    char percent[32];
    const std::to_chars_result written = std::to_chars(percent, percent + sizeof percent - 1, share,
                                                       std::chars_format::fixed, 1);
    *written.ptr = '\0';
    return "Segments of 2 s whose peak to peak exceeds " + numberText(data.settings.rejectAbove) + " \xC2\xB5V were rejected: " +
           std::to_string(rejected) + " of " + std::to_string(all) + " (" + percent + " %). ";
}

std::string markerRuleSentence(const StudyData& data) {
    if (data.settings.markerRule == AS_THE_REPORT) {
        return "TAV shares count the markers as the analyser's TAV_statistics.txt does (--report-rule): marker k "
               "when start / 10 \xE2\x89\xA4 k &lt; end / 10, which takes in the marker that begins before an interval.";
    }
    return "TAV shares count the markers whose 10 s lie inside an interval: marker k, covering [(k \xE2\x88\x92 1) \xC3\x97 10, "
           "k \xC3\x97 10) s, when (k \xE2\x88\x92 1) \xC3\x97 10 \xE2\x89\xA5 start and k \xC3\x97 10 \xE2\x89\xA4 end. "
           "TAV_statistics.txt counts from start / 10 to end / 10 instead, taking in the marker that begins before "
           "the interval; --report-rule gives its count.";
}

std::string pageHeader(const StudyData& data) {
    const std::size_t conditions = studyConditions(data).size();
    std::string html = "<p>" + plural(static_cast<std::size_t>(data.recordingsRead), "recording", "recordings") + " read, " +
                       std::to_string(data.skipped.size()) + " skipped; " +
                       plural(studyTasks(data).size(), "task", "tasks") + ", " +
                       plural(conditions, "condition", "conditions") + ", " +
                       plural(studySubjects(data).size(), "subject", "subjects") + ". " + rejectionSentence(data) +
                       "</p>\n<p>" + markerRuleSentence(data) +
                       " A condition is a trial_type within a task; a subject's figure is the mean over its recordings "
                       "of that task. A dot is a subject, a line joins a subject's conditions in protocol order; the "
                       "black bar is the mean over subjects with its 95% confidence interval (Student's t). Absolute "
                       "power is charted as the log10 of each recording's power in \xC2\xB5V\xC2\xB2.</p>\n";
    for (const std::string& note : nearDuplicateNotes(data)) html += "<p class=\"note\">Note: " + fileText(note) + "</p>\n";
    return html;
}

// Each subject's colour and label; with more subjects than colours, the
// colours repeat and a dot's label shows on hover.
std::string subjectLegend(const std::vector<std::string>& subjects) {
    std::string html = "<p class=\"legend\">";
    for (std::size_t s = 0; s < subjects.size(); ++s) {
        html += "<span><i class=\"key dot\" style=\"background:" + subjectColour(s) + "\"></i>sub-" +
                escaped(subjects[s]) + "</span>";
    }
    html += "<span><i class=\"key mean\"></i>mean and 95% confidence interval</span>";
    if (subjects.size() > SUBJECT_COLOUR_COUNT) html += "<span>(colours repeat; hover a dot for its subject)</span>";
    return html + "</p>\n";
}

}  // namespace

std::string renderStudyPage(const StudyData& data, const std::string& datasetName) {
    const std::vector<std::string> subjects = studySubjects(data);
    std::string html = "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n<title>Study of " +
                       fileText(datasetName) + "</title>\n" + STYLE + "</head>\n<body>\n<h1>Study of " +
                       fileText(datasetName) + "</h1>\n" + pageHeader(data) + subjectLegend(subjects);
    for (const std::string& task : studyTasks(data)) {
        const std::vector<std::string> conditions = taskConditions(data, task);
        html += "<h2>Task " + fileText(task) + "</h2>\n<div class=\"charts\">\n";
        for (const std::string& figure : PAGE_FIGURES) html += chart(data, figure, task, conditions, subjects);
        html += "</div>\n<h3>Conditions across subjects</h3>\n" + summaryTable(data, task, conditions) +
                differencesOnPage(data, task);
    }
    if (data.rows.empty()) html += "<p>No recording gave a condition.</p>\n";
    html += "<h2>Recordings skipped</h2>\n" + skippedList(data) + "</body>\n</html>\n";
    return html;
}
