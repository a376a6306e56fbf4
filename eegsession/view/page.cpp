// Puts the page together: the head with its style sheet, a line on what was
// read, the chart, its legend and the table. Colours and print settings live
// in the style sheet alone.
#include "view/page.h"

#include <cmath>

#include "view/page_chart.h"
#include "view/page_dropped.h"
#include "view/page_reach.h"
#include "view/page_signal.h"
#include "view/page_table.h"
#include "formats/page_text.h"

namespace {

// Builds the session page as one HTML string: renderPage joins the style sheets, a sentence on the
// sources, the chart, the legend, the signal panel and the tables made by other modules. The class
// names in this sheet are the contract with the markup of those modules, so renaming one here
// silently unstyles it there. The thresholds shown come ready in PageInput, in the form that
// defaultThresholds or reportThresholds gives. Text from files is passed through fileText or
// escaped before it enters the markup.
const char* const kStyle = R"(<style>
@page { size: landscape; margin: 8mm; }
* { box-sizing: border-box; -webkit-print-color-adjust: exact; print-color-adjust: exact; }
body { font: 13px/1.35 "Segoe UI", Arial, Helvetica, sans-serif; color: #222; margin: 16px; background: #fff; }
h1 { font-size: 18px; margin: 0 0 2px; }
p { margin: 2px 0 6px; }
.note { color: #555; }
svg.chart { display: block; width: 100%; height: auto; font-size: 11px; }
svg text { fill: #222; }
.grid { stroke: #e2e2e2; stroke-width: 1; }
.frame { fill: none; stroke: #999; stroke-width: 1; }
.tick { text-anchor: middle; fill: #444; }
.ytick, .strip-label { text-anchor: end; fill: #444; }
.caption { text-anchor: middle; fill: #555; }
.ycaption { text-anchor: middle; fill: #555; }
.empty { text-anchor: middle; fill: #888; font-size: 14px; }
.index { fill: none; stroke: #1f3f8f; stroke-width: 1.4; stroke-linejoin: round; stroke-linecap: round; }
.dots { fill: none; stroke: #1f3f8f; stroke-width: 4; stroke-linecap: round; }
.band { fill: #aebbe0; stroke: #aebbe0; stroke-width: 0.5; }
.mean { fill: none; stroke: #1f3f8f; stroke-width: 1.2; stroke-linejoin: round; }
.strip { fill: #f4f4f4; stroke: #ccc; stroke-width: 0.5; }
.invalid { fill: #777; }
.flag { fill: #d62728; }
.flag.nan { fill: #9467bd; }
.threshold line { stroke: #b8860b; stroke-width: 1.2; stroke-dasharray: 6 4; }
.threshold text { fill: #8a6508; }
.hover { fill: transparent; }
.hover:hover { fill: rgba(0, 0, 0, 0.06); }
.shade { opacity: 0.13; }
.span rect { opacity: 0.4; }
.span .n { font-weight: bold; }
.c0 { fill: #1f77b4; } .c1 { fill: #ff7f0e; } .c2 { fill: #2ca02c; } .c3 { fill: #d62728; }
.c4 { fill: #9467bd; } .c5 { fill: #8c564b; } .c6 { fill: #e377c2; } .c7 { fill: #17becf; }
.legend { color: #444; font-size: 12px; margin: 2px 0 10px; }
.legend span { margin-right: 14px; white-space: nowrap; }
.key { display: inline-block; width: 18px; height: 9px; margin-right: 4px; vertical-align: baseline; }
.key.line { height: 2px; background: #1f3f8f; vertical-align: middle; }
.key.thr { height: 0; border-top: 2px dashed #b8860b; vertical-align: middle; }
.key.inv { background: #777; }
.key.flag { width: 0; height: 0; border: 5px solid transparent; border-bottom: 9px solid #d62728; border-top: 0; }
.key.low, .bar .low { background: #4a90d9; }
.key.middle, .bar .middle { background: #c9c9c9; }
.key.high, .bar .high { background: #e8743b; }
.tables { display: flex; flex-wrap: wrap; gap: 6px 14px; align-items: flex-start; }
table { border-collapse: collapse; font-size: 12px; flex: 1 1 auto; }
table:only-child { flex: 0 1 auto; }
th { text-align: left; font-weight: 600; border-bottom: 1px solid #999; padding: 2px 5px; white-space: nowrap; }
td { padding: 1px 5px; border-bottom: 1px solid #eee; vertical-align: top; }
td.num { text-align: right; white-space: nowrap; font-variant-numeric: tabular-nums; }
td.desc { overflow-wrap: anywhere; }
td.na { color: #777; font-style: italic; }
tr.summary td { font-weight: 600; background: #f6f6f6; }
.bar { display: flex; width: 120px; height: 11px; margin-top: 2px; border: 1px solid #aaa; }
.bar i { display: block; height: 100%; }
@media print {
  body { margin: 0; font-size: 8pt; }
  h1 { font-size: 11pt; }
  svg.chart { max-height: 110mm; }
  .tables { flex-wrap: nowrap; }
  table { font-size: 6.5pt; line-height: 1.15; flex: 1 1 0; min-width: 0; }
  table:only-child { flex: 0 1 auto; }
  th, td { padding: 0 2px; }
  th { white-space: normal; }
  .bar { width: 36px; height: 6px; margin-top: 1px; }
  .legend { font-size: 7pt; margin-bottom: 4px; }
  .hover:hover { fill: transparent; }
}
</style>
)";

// The keys repeat colours of the style sheet and must be changed with them. The interval key sets
// its background inline, because .c1 only sets fill, which does nothing outside SVG. The minus
// sign's literal is cut before the "2", which would otherwise be read as another hex digit of the
// escape.
const char* const kLegend =
    "<p class=\"legend\"><span><i class=\"key line\"></i>TAV index</span>"
    "<span><i class=\"key thr\"></i>thresholds</span>"
    "<span><i class=\"key inv\"></i>invalid marker (\xE2\x88\x92" "2)</span>"
    "<span><i class=\"key flag\"></i>value outside 0 to 1, drawn at the edge</span>"
    "<span><i class=\"key c1\" style=\"background:#ff7f0e;opacity:.5\"></i>interval</span>"
    "<span><i class=\"key low\"></i>low</span><span><i class=\"key middle\"></i>middle</span>"
    "<span><i class=\"key high\"></i>high</span></p>\n";

// The caller gives both forms; zero takes the plural, as in "0 markers".
std::string plural(std::size_t count, const char* one, const char* many) {
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

std::string markersSummary(const PageInput& input) {
    std::size_t invalid = 0, outside = 0;
    for (const float value : input.markers) {
        // Asked first, because -2 also lies outside 0 to 1 and would otherwise be counted there.
        // The exact comparison works since a float holds -2 exactly.
        if (value == -2.0f) {
            // Each marker falls into one count at most, so the two figures never overlap.
            ++invalid;
        } else if (!(value >= 0.0f && value <= 1.0f)) {
            // The negated range sends NaN here as well, since it fails both comparisons.
            ++outside;
        }
    }
    // Each marker stands for 10 in the figure given to clockText, so 90 markers pass 900. The
    // count is widened to long long before it is multiplied.
    return fileText(input.markersName) + ": " + plural(input.markers.size(), "marker", "markers") +
           " (" + clockText(static_cast<long long>(input.markers.size()) * 10) + "), " +
           std::to_string(invalid) + " invalid, " + std::to_string(outside) +
           " outside 0 to 1";
}

std::string sourcesLine(const PageInput& input) {
    std::string line = "<p>" + markersSummary(input) + " \xC2\xB7 ";
    // The name alone decides: with an empty one the intervals are not counted in this line,
    // whatever the list holds.
    line += input.intervalsName.empty()
                ? "no intervals file"
                : fileText(input.intervalsName) + ": " +
                      plural(input.intervals.size(), "interval", "intervals");
    line += " \xC2\xB7 ";
    // Both branches take the threshold texts from here, and the report itself adds only its name
    // and minimal interval size. The caller must therefore fill thresholds from the same report it
    // passes, or the line would credit the report with other values.
    const PageThresholds& t = input.thresholds;
    if (input.report != nullptr) {
        line += fileText(input.reportName) + ": thresholds " + escaped(t.lowText) + " and " +
                escaped(t.highText) + ", minimal interval size " +
                std::to_string(input.report->minIntervalSize);
    } else {
        line += "no report: thresholds are the analyser's defaults, " + escaped(t.lowText) +
                " and " + escaped(t.highText);
    }
    // droppedSentence comes before the closing tag, so its text belongs to this same paragraph.
    return line + droppedSentence(input.signal) + "</p>\n";
}

// The label the report would give a threshold: "%4.2f" of the single-precision value.
std::string twoDecimals(float value) {
    // Rounds to whole hundredths and then works in integers, which keeps the decimal point
    // whatever the locale. 2/3 gives 67 and "0.67"; 5 hundredths need the added zero to read
    // "0.05" and not "0.5". It suits values from zero up: a negative remainder would carry a sign
    // of its own.
    const long long hundredths = std::llround(static_cast<double>(value) * 100.0);
    const long long rest = hundredths % 100;
    return std::to_string(hundredths / 100) + "." + (rest < 10 ? "0" : "") + std::to_string(rest);
}

}  // namespace

PageThresholds defaultThresholds() {
    // Divided in single precision and only then widened, so the numbers are those of a float: the
    // low one is about 0.33333334, not the double nearest to 1/3. The labels come out as "0.33"
    // and "0.67".
    const float low = 1.0f / 3.0f, high = 2.0f / 3.0f;
    return PageThresholds{static_cast<double>(low), static_cast<double>(high), twoDecimals(low),
                          twoDecimals(high), false};
}

PageThresholds reportThresholds(const SessionReport& report) {
    // Keeps the report's own text beside each number, so the page shows the thresholds as the
    // report wrote them and not rounded again. The closing true marks them as the report's, where
    // defaultThresholds gives false.
    return PageThresholds{report.lowThreshold, report.highThreshold, report.lowThresholdText,
                          report.highThresholdText, true};
}

std::string renderPage(const PageInput& input) {
    // Made fit for HTML once and used twice, in the title and the heading.
    const std::string title = "Session " + fileText(input.sessionName);
    std::string page = "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
                       "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
                       "<title>" + title + "</title>\n";
    // This sheet closes its own style element, so the two that follow must bring theirs. Coming
    // later, their rules win over these at equal specificity.
    page += kStyle;
    page += SIGNAL_STYLE;
    page += DROPPED_STYLE;
    page += "</head>\n<body>\n<h1>" + title + "</h1>\n" + sourcesLine(input);
    page += chartSvg(input);
    // The legend is fixed text, the same for each session, and explains marks that a given chart
    // may not contain.
    page += kLegend;
    page += signalPanel(input);
    // Takes the intervals alone, not the whole input as the panel above and the tables below do.
    page += neverEnteredNote(input.intervals);
    page += reportTables(input);
    return page + "</body>\n</html>\n";
}
