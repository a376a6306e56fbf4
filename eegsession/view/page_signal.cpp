// Draws the panel as one SVG: the spectrogram is a single indexed PNG of one
// pixel a column and a row a bin, stretched over the plot without smoothing,
// so a day is a few hundred kilobytes; blank pixels are transparent over the
// plot's grey. The scale runs from the loudest cell's dB, rounded up to ten,
// down 60 dB. Figures that cannot be drawn (none come from real windows, but
// the page takes any structure) are drawn as the scale's end or left out.
#include "view/page_signal.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "view/colour_map.h"
#include "view/page_chart.h"
#include "formats/page_text.h"
#include "formats/png_image.h"
#include "view/signal_columns.h"

// Draws the signal panel as one SVG and supplies the band-share columns of the page's tables.
// signalPanel works out one time axis and one decibel scale and hands them to the drawing helpers,
// so that the spectrogram, its colour bar and the band lines agree. The helpers append to the same
// string, and their order is the stacking order. The functions outside the anonymous namespace
// test input.signal for null first; the helpers that take the input rely on that and dereference
// it untested.
const char* const SIGNAL_STYLE = R"(<style>
.signal-title { margin: 4px 0 0; font-weight: 600; }
svg.signal { display: block; width: 100%; height: auto; font-size: 11px; }
.signal .blank { fill: #e9e9e9; }
.signal .rel { fill: none; stroke-width: 1.2; stroke-linejoin: round; }
.rel.delta, .key.delta { stroke: #1f77b4; background: #1f77b4; }
.rel.theta, .key.theta { stroke: #2ca02c; background: #2ca02c; }
.rel.alpha, .key.alpha { stroke: #d62728; background: #d62728; }
.rel.beta, .key.beta { stroke: #9467bd; background: #9467bd; }
.rel.gamma, .key.gamma { stroke: #bcbd22; background: #bcbd22; }
.signal .over { opacity: 0.22; }
.signal .under { opacity: 0.13; }
.key.rel-line { height: 2px; vertical-align: middle; }
.key.blank { background: #e9e9e9; border: 1px solid #ccc; }
@media print {
  body:has(svg.signal) svg.chart { max-height: 78mm; }
  body:has(svg.signal) svg.chart.signal { max-height: 50mm; }
  .signal-title { margin: 0; }
}
</style>
)";

namespace {

// In the SVG's own units: the spectrogram runs from 6 to 182, the band lines from 198 to 288, and
// the last 40 hold the time labels and the caption, which makes the drawing 328 high.
const double kTop = 6, kSpectrumHeight = 176, kGap = 16, kLinesHeight = 90, kAxisRoom = 40;
// These must match the range of the signal's bins, or the Hz labels would slide against the image.
// The 44 Hz between them are 88 bins of 0.5 Hz, each 2 units high in the plot.
const double kLowHz = 1, kHighHz = 45;
const double kScaleSpan = 60;
const int kLineBandCount = 5;
// Each name's place is also its index into a column's power array, so the order must be that of
// the bands there. The names double as the class names that SIGNAL_STYLE colours.
const char* const kLineBands[kLineBandCount] = {"delta", "theta", "alpha", "beta", "gamma"};

std::string attr(const char* name, double value) {
    return std::string(" ") + name + "=\"" + coordinate(value) + "\"";
}

struct DecibelScale {
    double low;
    double high;
};

// Takes the maximum over positive, finite densities in columns that have a spectrum. A loudest
// cell of 23.4 dB gives a scale from -30 to 30. With no such cell the maximum stays at minus
// infinity, and the scale falls back to -60 to 0.
DecibelScale scaleOf(const PageSignal& signal) {
    double loudest = -HUGE_VAL;
    for (const SignalColumn& column : signal.columns) {
        if (column.spectra == 0) continue;
        for (const double density : column.density) {
            if (density > 0 && std::isfinite(density)) {
                loudest = std::max(loudest, 10 * std::log10(density));
            }
        }
    }
    const double high = std::isfinite(loudest) ? std::ceil(loudest / 10) * 10 : 0;
    return DecibelScale{high - kScaleSpan, high};
}

// Maps a density to a palette index from 1 to COLOUR_MAP_SIZE, leaving 0 for blank; the map's size
// must therefore stay within 255 to fit the byte. Zero, negative and NaN densities take the lowest
// colour. On a scale from -30 to 30 a density of 1 is 0 dB, so its place is 0.5, the middle of the
// map.
std::uint8_t colourIndex(double density, const DecibelScale& scale) {
    if (!(density > 0)) return 1;
    double place = (10 * std::log10(density) - scale.low) / (scale.high - scale.low);
    // An infinite density ends here at the top colour; one below the scale's low end is raised to
    // the bottom colour by the next test. Both tests are negated so that a NaN would be caught
    // too.
    if (!(place <= 1)) place = 1;
    if (!(place >= 0)) place = 0;
    const double index = std::round(place * (COLOUR_MAP_SIZE - 1));
    return static_cast<std::uint8_t>(1 + static_cast<int>(index));
}

IndexedImage spectrogramImage(const PageSignal& signal, const DecibelScale& scale) {
    IndexedImage image{static_cast<int>(signal.columns.size()), SIGNAL_BINS, {}, {0xFFFFFF}};
    // The map goes in after the blank entry, which is why colourIndex adds 1.
    image.palette.insert(image.palette.end(), VIRIDIS, VIRIDIS + COLOUR_MAP_SIZE);
    image.pixels.assign(static_cast<std::size_t>(image.width) * SIGNAL_BINS, 0);
    for (int x = 0; x < image.width; ++x) {
        const SignalColumn& column = signal.columns[static_cast<std::size_t>(x)];
        // A column without a spectrum keeps the zeros assigned above and so stays blank.
        if (column.spectra == 0) continue;
        for (int bin = 0; bin < SIGNAL_BINS; ++bin) {
            const int y = SIGNAL_BINS - 1 - bin;  // the highest frequency on top
            image.pixels[static_cast<std::size_t>(y) * image.width + x] =
                colourIndex(column.density[bin], scale);
        }
    }
    return image;
}

// The axis must have an end above zero, as the seconds are divided by it.
double secondsX(const ChartAxis& axis, double seconds) {
    return axis.left + seconds / axis.endSeconds * axis.width;
}

// The grid's lines over both plots, and the time axis's labels under them.
void drawGrid(std::string* svg, const ChartAxis& axis, double bottom) {
    const long long end = static_cast<long long>(axis.endSeconds);
    // The step must be positive, or the loop below would not end.
    const long long step = tickStepSeconds(end);
    for (long long t = 0; t <= end; t += step) {
        const double x = secondsX(axis, static_cast<double>(t));
        *svg += "<line class=\"grid\"" + attr("x1", x) + attr("x2", x) + attr("y1", kTop) +
                attr("y2", bottom + 3) + "/><text class=\"tick\"" + attr("x", x) +
                attr("y", bottom + 15) + ">" + timeTickLabel(t, step) + "</text>\n";
    }
    *svg += "<text class=\"caption\"" + attr("x", axis.left + axis.width / 2) +
            attr("y", bottom + 31) + ">" + (step % 3600 == 0 ? "hours" : "minutes") +
            " from the start of w1 (window k at (k \xE2\x88\x92 1) \xC3\x97 10 s)</text>\n";
}

void drawSpectrogram(std::string* svg, const PageInput& input, const ChartAxis& axis,
                     const DecibelScale& scale) {
    const PageSignal& signal = *input.signal;
    // Every column is drawn at full width, even a last one that is only partly filled, so that
    // column c stays at its own time. Seven windows at three a column make three columns, and the
    // image reaches to 90 s.
    const double right = secondsX(axis, static_cast<double>(signal.columns.size()) *
                                            signal.windowsPerColumn * 10.0);
    *svg += "<rect class=\"blank\"" + attr("x", axis.left) + attr("y", kTop) +
            attr("width", axis.width) + attr("height", kSpectrumHeight) + "/>\n";
    *svg += "<image x=\"" + coordinate(axis.left) + "\"" + attr("y", kTop) +
            attr("width", right - axis.left) + attr("height", kSpectrumHeight) +
            " preserveAspectRatio=\"none\" style=\"image-rendering:pixelated\" href=\"" +
            pngDataAddress(spectrogramImage(signal, scale)) + "\"/>\n";
    *svg += intervalShades(input, "over", kTop, kSpectrumHeight);
    for (const double hz : {1.0, 10.0, 20.0, 30.0, 40.0}) {
        // Frequency grows upward while y grows downward: 1 Hz falls on the plot's bottom at 182,
        // and 10 Hz on 6 + 35 / 44 * 176 = 146. The 4 added to the label's y lowers its baseline,
        // so that the digits centre on that height.
        const double y = kTop + (kHighHz - hz) / (kHighHz - kLowHz) * kSpectrumHeight;
        *svg += "<text class=\"ytick\"" + attr("x", axis.left - 5) + attr("y", y + 4) + ">" +
                coordinate(hz) + "</text>\n";
    }
    *svg += "<text class=\"ycaption\" transform=\"translate(14 " +
            coordinate(kTop + kSpectrumHeight / 2) + ") rotate(-90)\">Hz</text>\n";
    *svg += "<rect class=\"frame\"" + attr("x", axis.left) + attr("y", kTop) +
            attr("width", axis.width) + attr("height", kSpectrumHeight) + "/>\n";
}

// The colour scale beside the spectrogram, from the scale's low end up.
void drawScale(std::string* svg, const ChartAxis& axis, const DecibelScale& scale) {
    const double x = axis.left + axis.width + 8;
    *svg += "<defs><linearGradient id=\"viridis\" x1=\"0\" y1=\"1\" x2=\"0\" y2=\"0\">";
    for (int k = 0; k <= 16; ++k) {
        // Multiplying before the integer division makes k = 0 the first and k = 16 exactly the
        // last colour of the map, so the bar's ends are those of the image.
        const std::uint32_t colour = VIRIDIS[k * (COLOUR_MAP_SIZE - 1) / 16];
        char hex[8];
        const char* digits = "0123456789abcdef";
        hex[0] = '#';
        // Takes the six hex digits from the highest down, with shifts of 20, 16 and so on to 0:
        // 0x1f77b4 becomes "#1f77b4".
        for (int d = 0; d < 6; ++d) hex[1 + d] = digits[(colour >> (20 - 4 * d)) & 0xF];
        hex[7] = '\0';
        *svg += "<stop offset=\"" + coordinate(k / 16.0 * 100) + "%\" stop-color=\"" + hex + "\"/>";
    }
    *svg += "</linearGradient></defs>\n<rect" + attr("x", x) + attr("y", kTop) +
            attr("width", 10) + attr("height", kSpectrumHeight) + " fill=\"url(#viridis)\"/>\n";
    for (int k = 0; k <= 3; ++k) {
        // Four labels a third of the scale apart, which is 20 dB: for a scale from -30 to 30 they
        // read -30, -10, 10 and 30 dB.
        const double db = scale.low + k * (scale.high - scale.low) / 3;
        const double y = kTop + (1 - k / 3.0) * kSpectrumHeight;
        *svg += "<text" + attr("x", x + 13) + attr("y", y + 4) + ">" + coordinate(db) +
                (k == 3 ? " dB" : "") + "</text>\n";
    }
}

// Draws one path a band, with each column's share of the total power as its height. A column
// without a usable share ends the current run, so the line shows a gap there instead of bridging
// it.
void drawRelativeLines(std::string* svg, const PageInput& input, const ChartAxis& axis) {
    const PageSignal& signal = *input.signal;
    const double top = kTop + kSpectrumHeight + kGap;
    *svg += intervalShades(input, "under", top, kLinesHeight);
    for (int k = 0; k <= 2; ++k) {
        const double y = top + (1 - k / 2.0) * kLinesHeight;
        *svg += "<line class=\"grid\"" + attr("x1", axis.left) + attr("x2", axis.left + axis.width) +
                attr("y1", y) + attr("y2", y) + "/><text class=\"ytick\"" +
                attr("x", axis.left - 5) + attr("y", y + 4) + ">" + coordinate(k / 2.0) +
                "</text>\n";
    }
    const double columnSeconds = signal.windowsPerColumn * 10.0;
    for (int band = 0; band < kLineBandCount; ++band) {
        std::string path;
        bool inRun = false;
        for (std::size_t c = 0; c < signal.columns.size(); ++c) {
            const SignalColumn& column = signal.columns[c];
            // Written as a negated test so that a NaN total breaks the line as a zero one does,
            // before anything is divided by it.
            if (column.spectra == 0 || !(column.power[TOTAL] > 0)) {
                inRun = false;
                continue;
            }
            const double share = column.power[band] / column.power[TOTAL];
            if (!(share >= 0 && share <= 1)) {
                inRun = false;
                continue;
            }
            // The point stands at the middle of its column's time: with three windows a column,
            // the first is at 15 s.
            const double x = secondsX(axis, (static_cast<double>(c) + 0.5) * columnSeconds);
            // The first point of a run moves the pen and later ones draw to it. A share of 0.25
            // lies at 198 + 0.75 * 90 = 265.5.
            path += (inRun ? "L" : "M") + coordinate(x) + " " +
                    coordinate(top + (1 - share) * kLinesHeight);
            inRun = true;
        }
        if (!path.empty()) {
            *svg += std::string("<path class=\"rel ") + kLineBands[band] + "\" d=\"" + path + "\"/>\n";
        }
    }
    *svg += "<rect class=\"frame\"" + attr("x", axis.left) + attr("y", top) +
            attr("width", axis.width) + attr("height", kLinesHeight) + "/>\n";
    *svg += "<text class=\"ycaption\" transform=\"translate(14 " +
            coordinate(top + kLinesHeight / 2) + ") rotate(-90)\">share</text>\n";
}

std::string panelTitle(const PageSignal& signal) {
    long long spectra = 0;
    // Counts windows that gave a spectrum, which can be fewer than the window files named before
    // it in the title.
    for (const SignalColumn& column : signal.columns) spectra += column.spectra;
    std::string title = "<p class=\"signal-title\">Signal: " + std::to_string(signal.windowFiles) +
                        (signal.windowFiles == 1 ? " window" : " windows") + ", " +
                        std::to_string(spectra) + " with a spectrum";
    if (signal.windowsPerColumn > 1) {
        title += "; " + std::to_string(signal.windowsPerColumn) + " windows combined a column";
    }
    return title + "</p>\n";
}

const char* const kSignalLegend =
    "<p class=\"legend\"><span>Welch density of each window, 1 to 45 Hz, in dB of "
    "\xC2\xB5V\xC2\xB2/Hz</span><span><i class=\"key rel-line delta\"></i>delta</span>"
    "<span><i class=\"key rel-line theta\"></i>theta</span>"
    "<span><i class=\"key rel-line alpha\"></i>alpha</span>"
    "<span><i class=\"key rel-line beta\"></i>beta</span>"
    "<span><i class=\"key rel-line gamma\"></i>gamma</span><span>(shares of 1 to 45 Hz)</span>"
    "<span><i class=\"key blank\"></i>blank: no spectrum (a window under 1,024 samples, "
    "2 s) or no window file</span></p>\n";

// Rounds to one decimal in integers: 45.678 becomes 457, then "45.7". The caller passes only 0 to
// 100, so the remainder is never negative.
std::string percentText(double percent) {
    const long long tenths = std::llround(percent * 10);
    return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10);
}

}  // namespace

std::string signalPanel(const PageInput& input) {
    if (input.signal == nullptr) {
        return "<p class=\"note\">The signal panel (spectrogram and band powers) needs the "
               "window files window_files/w1, w2, \xE2\x80\xA6 of the session; there are none "
               "here.</p>\n";
    }
    const PageSignal& signal = *input.signal;
    const ChartAxis axis = chartAxis(input);
    const DecibelScale scale = scaleOf(signal);
    const double plotsBottom = kTop + kSpectrumHeight + kGap + kLinesHeight;
    const double height = plotsBottom + kAxisRoom;
    std::string svg = panelTitle(signal) + "<svg class=\"chart signal\" viewBox=\"0 0 " +
                      coordinate(axis.totalWidth) + " " + coordinate(height) +
                      "\" role=\"img\" aria-label=\"spectrogram and relative band powers\">\n";
    // SVG paints later elements over earlier ones: the grid goes first, so it lies beneath the
    // shades and the band lines.
    drawGrid(&svg, axis, plotsBottom);
    drawSpectrogram(&svg, input, axis, scale);
    drawScale(&svg, axis, scale);
    drawRelativeLines(&svg, input, axis);
    return svg + "</svg>\n" + kSignalLegend;
}

// These four heads and the four cells of bandShareCells must stay in step, including that both are
// empty without a signal, or the table's columns would shift.
std::string bandShareHead(const PageInput& input) {
    if (input.signal == nullptr) return "";
    return "<th title=\"share of 1 to 45 Hz in Welch's spectrum of the interval's own samples, "
           "as in bands-intervals.tsv\">Delta %</th>"
           "<th>Theta %</th><th>Alpha %</th><th>Beta %</th>";
}

std::string bandShareCells(const PageInput& input, long long number) {
    if (input.signal == nullptr) return "";
    const IntervalSpans& spans = input.signal->spans;
    // Interval n is read from position n - 1, so the spans must stand in the order of the numbers.
    // A number outside them, such as 3 when there are two spans, leaves the pointer null and the
    // cells blank.
    const bool known = number == 0 || (number > 0 && static_cast<std::size_t>(number) <= spans.intervals.size());
    const SpanFigures* span = !known ? nullptr : number == 0 ? &spans.all : &spans.intervals[static_cast<std::size_t>(number) - 1];
    std::string cells;
    for (int band = 0; band < 4; ++band) {
        double share = 0;
        // Order matters: the null test guards the dereferences after it, and the share is compared
        // only once relativePower has succeeded. A known span that fails gets "n/a", as distinct
        // from the blank of an unknown one.
        if (span != nullptr && span->segments > 0 &&
            relativePower(span->power[band], span->power[TOTAL], &share) && share >= 0 && share <= 1) {
            cells += "<td class=\"num\">" + percentText(share * 100) + "</td>";
        } else {
            cells += "<td class=\"na\">" + std::string(span == nullptr ? "" : "n/a") + "</td>";
        }
    }
    return cells;
}
