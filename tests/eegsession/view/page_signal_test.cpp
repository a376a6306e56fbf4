// The signal panel checked from its markup: the spectrogram's picture decoded
// pixel by pixel against the columns it was drawn from, windows combined
// when they outnumber the columns, blank columns and breaks in the lines,
// the intervals' relative bands in the table, the note without windows, and
// a day's page well under 1.5 MB. The columns are also computed from window
// files of known content.
#include "view/page_signal.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cmath>

#include "bands/band_powers.h"
#include "page_markup.h"
#include "process_runner.h"
#include "signal_windows.h"
#include "view/page_chart.h"
#include "view/signal_columns.h"

namespace {

using pagemarkup::attribute;
using pagemarkup::elements;
using pagemarkup::number;

// Each character adds six bits to an accumulator, and a byte is taken off its top whenever eight
// or more are waiting. "TQ==" gives T = 19 and Q = 16, so bits = 19 * 64 + 16 = 1232 with count
// 12; 1232 >> 4 = 77, the letter M, and the four bits left over are dropped at the padding. Bits
// already used are shifted out of the unsigned value or masked off by 0xFF, so they never need
// clearing.
std::string base64Decoded(const std::string& text) {
    const std::string digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    unsigned bits = 0, count = 0;
    for (const char c : text) {
        if (c == '=') break;
        bits = (bits << 6) | static_cast<unsigned>(digits.find(c));
        count += 6;
        if (count >= 8) {
            count -= 8;
            out += static_cast<char>((bits >> count) & 0xFF);
        }
    }
    return out;
}

// Four bytes, most significant first: 00 00 03 C4 gives 3 * 256 + 196 = 964. The cast to an
// unsigned byte matters where char is signed, since a byte such as C4 would otherwise be
// sign-extended and spoil the higher bits. The caller must see to it that four bytes exist from
// `at`.
std::uint32_t bigEndian(const std::string& bytes, std::size_t at) {
    std::uint32_t value = 0;
    for (std::size_t k = 0; k < 4; ++k) value = (value << 8) | static_cast<std::uint8_t>(bytes[at + k]);
    return value;
}

// The pixels run row by row from the top, `width` to a row. They stay empty when the inflated data
// has the wrong size, even though width and height are already set.
struct Picture {
    int width = 0, height = 0;
    std::vector<std::uint8_t> pixels;  // palette indices, filter bytes dropped
    std::string deflated;              // the IDAT chunks' data
};

// The page's PNG: chunks read in order, each one's CRC checked, its IDAT
// inflated by zlib.
Picture decodedPicture(const std::string& address) {
    const std::string prefix = "data:image/png;base64,";
    // Expectations are used throughout this function because GoogleTest's ASSERT macros return
    // without a value, which a function returning a Picture does not allow.
    EXPECT_EQ(address.compare(0, prefix.size(), prefix), 0);
    const std::string png = base64Decoded(address.substr(prefix.size()));
    Picture picture;
    std::string& deflated = picture.deflated;
    // Reading starts after PNG's eight-byte signature. Each chunk is a four-byte length, a
    // four-byte type, the data and a four-byte CRC, and the condition guarantees that the length
    // and type can be read.
    for (std::size_t at = 8; at + 8 <= png.size();) {
        const std::uint32_t size = bigEndian(png, at);
        const std::string type = png.substr(at + 4, 4);
        const std::string data = png.substr(at + 8, size);
        // A chunk's CRC covers its type and its data but not its length, so the two are joined
        // before the check.
        const std::string typed = type + data;
        EXPECT_EQ(crc32(0L, reinterpret_cast<const Bytef*>(typed.data()), static_cast<uInt>(typed.size())),
                  bigEndian(png, at + 8 + size))
            << type;
        if (type == "IHDR") {
            picture.width = static_cast<int>(bigEndian(data, 0));
            picture.height = static_cast<int>(bigEndian(data, 4));
        } else if (type == "IDAT") {
            // IDAT chunks are pieces of one zlib stream, so they are joined first and inflated
            // together after the loop.
            deflated += data;
        }
        // The 12 is the length, type and CRC fields, four bytes each, which `size` does not count.
        at += 12 + size;
    }
    // Each row is one filter byte followed by one byte per pixel: a picture 7 wide and 88 high
    // inflates to 88 * 8 = 704 bytes.
    const std::size_t expected = static_cast<std::size_t>(picture.height) * (picture.width + 1);
    std::string raw(expected + 1, '\0');  // one byte more shows a stream that is too long
    uLongf rawSize = static_cast<uLongf>(raw.size());
    // uncompress takes the buffer's capacity in rawSize and leaves the inflated length there. A
    // stream one byte too long still fits and returns Z_OK, to be caught by the size check below;
    // a longer one fails here.
    EXPECT_EQ(uncompress(reinterpret_cast<Bytef*>(&raw[0]), &rawSize,
                         reinterpret_cast<const Bytef*>(deflated.data()), static_cast<uLong>(deflated.size())),
              Z_OK);
    raw.resize(rawSize);
    EXPECT_EQ(raw.size(), expected);
    // The row loop below indexes `raw` by the header's width and height, so it may run only when
    // the size matches them.
    if (raw.size() != expected) return picture;
    for (int y = 0; y < picture.height; ++y) {
        const std::size_t row = static_cast<std::size_t>(y) * (picture.width + 1);
        // Filter type 0 means the row's bytes are the palette indices themselves. With another
        // filter they would be differences from neighbouring pixels, and copying them would give
        // wrong colours.
        EXPECT_EQ(raw[row], '\0');
        picture.pixels.insert(picture.pixels.end(), raw.begin() + static_cast<std::ptrdiff_t>(row) + 1,
                              raw.begin() + static_cast<std::ptrdiff_t>(row) + 1 + picture.width);
    }
    return picture;
}

// Builds a span from what the table's checks need: a segment count and the band powers. The powers
// are in the order delta, theta, alpha, beta, gamma, total, and the total is given by the caller,
// not summed here. Zero segments also give an empty range, which stands for an interval without a
// spectrum.
SpanFigures spanOf(long long segments, const std::array<double, BAND_COUNT>& power) {
    SpanFigures span{{0, segments * 1024}, false, segments, 0, {}, 0, 0};
    std::copy(power.begin(), power.end(), span.power);
    return span;
}

// Column c: a density rising with frequency, `c + 1` times louder each column;
// every third column blank.
PageSignal madeSignal(int windows) {
    PageSignal signal{windows, windowsPerColumn(windows), {}, IntervalSpans{{}, spanOf(0, {})}, {}};
    // Rounded up so that a last, partly filled column counts: 2000 windows at 3 to a column give
    // 2002 / 3 = 667 columns.
    const int columns = (windows + signal.windowsPerColumn - 1) / signal.windowsPerColumn;
    for (int c = 0; c < columns; ++c) {
        // A blank column keeps nonzero band powers and only its `spectra` is 0, so the page has to
        // go by `spectra` to leave it out of the lines.
        SignalColumn column{c % 3 == 2 ? 0 : 1, {}, {1, 2, 3, 4, 0, 10}};
        // In decibels this is b / 2 plus 10 * log10(c + 1): half a decibel more for each bin and a
        // little more for each lit column, so neighbouring cells differ in level. Multiplying by
        // `spectra` makes a blank column's density zero.
        for (int b = 0; b < SIGNAL_BINS; ++b) column.density[b] = column.spectra * (c + 1) * std::pow(10.0, b / 20.0);
        signal.columns.push_back(column);
    }
    signal.spans.all = spanOf(9, {1, 2, 3, 4, 0, 10});
    return signal;
}

// Only the signal's address is stored, so the signal must outlive the input and each page rendered
// from it. Null means there are no windows. Value initialisation leaves the members not set here
// empty or zero, and tests add intervals or a report afterwards.
PageInput inputWith(const PageSignal* signal, int markers) {
    PageInput input{};
    input.sessionName = "signal";
    input.markersName = "markers.txt";
    input.markers.assign(static_cast<std::size_t>(markers), 0.5f);
    input.thresholds = defaultThresholds();
    input.signal = signal;
    return input;
}

// Twelve markers but no signal: the note must appear, and neither the picture nor the table's band
// columns may.
TEST(SignalPanel, WithoutWindowsThePageSaysWhatItNeeds) {
    const std::string page = renderPage(inputWith(nullptr, 12));
    EXPECT_NE(page.find("The signal panel (spectrogram and band powers) needs the window files"),
              std::string::npos);
    EXPECT_EQ(page.find("<image"), std::string::npos);
    EXPECT_EQ(page.find("Alpha %"), std::string::npos);
}

TEST(SignalPanel, WindowsAreCombinedOnlyWhenThereAreMoreThanColumns) {
    // The cases sit on both sides of each multiple of 980, where the count steps up: the result is
    // windows / 980 rounded up, so a day's 8640 windows give 8.8, hence 9.
    const struct {
        int windows;
        int perColumn;
    } cases[] = {{1, 1}, {980, 1}, {981, 2}, {1960, 2}, {1961, 3}, {8640, 9}};
    for (const auto& c : cases) EXPECT_EQ(windowsPerColumn(c.windows), c.perColumn) << c.windows;
}

TEST(SignalPanel, PictureHasAPixelPerColumnAndBinInTheColourOfItsDecibels) {
    // Seven windows keep one window to a column; 2000 are combined three to a column, and their
    // wider range of levels also reaches below the scale.
    for (const int windows : {7, 2000}) {
        const PageSignal signal = madeSignal(windows);
        const std::string page = renderPage(inputWith(&signal, windows));
        // Cut down to the one image tag, so that `attribute` cannot pick up an href or width from
        // elsewhere on the page.
        const std::string image = page.substr(page.find("<image"), page.find("/>", page.find("<image")) - page.find("<image"));
        const Picture picture = decodedPicture(attribute(image, "href"));
        ASSERT_EQ(picture.width, static_cast<int>(signal.columns.size())) << windows;
        ASSERT_EQ(picture.height, SIGNAL_BINS);
        // The loudest cell (last lit column, 45 Hz) is the map's last colour;
        // the scale reaches 60 dB below the loudest rounded up to ten.
        double top = -1e300;
        for (const SignalColumn& column : signal.columns) {
            for (const double d : column.density) {
                if (d > 0) top = std::max(top, 10 * std::log10(d));
            }
        }
        // With 7 windows the loudest cell is 43.5 dB from bin 87 plus 8.45 dB from column 6, or
        // 51.95 dB, so the scale runs from 0 to 60. With 2000 windows it is about 71.7 dB, and the
        // scale runs from 20 to 80.
        const double high = std::ceil(top / 10) * 10, low = high - 60;
        for (int x = 0; x < picture.width; ++x) {
            const SignalColumn& column = signal.columns[static_cast<std::size_t>(x)];
            for (int bin = 0; bin < SIGNAL_BINS; ++bin) {
                // The picture's first row is the top one and holds the highest frequency, so bin 0
                // is read from the last row.
                const int index = picture.pixels[static_cast<std::size_t>(SIGNAL_BINS - 1 - bin) * picture.width + x];
                if (column.spectra == 0) {
                    // Index 0 is kept for blank columns; a lit cell, however quiet, has an index
                    // of at least 1.
                    ASSERT_EQ(index, 0) << "blank column " << x;
                    continue;
                }
                const double place = (10 * std::log10(column.density[bin]) - low) / (high - low);
                // Levels are clamped to the scale and spread over indices 1 to 255. With 7
                // windows, 0 dB gives 1 and 51.95 dB gives 1 + round(0.866 * 254) = 221. With 2000
                // windows the first column's 0 dB lies below the scale and is clamped to 1.
                const double expected = 1 + std::round(std::fmin(std::fmax(place, 0.0), 1.0) * 254);
                ASSERT_EQ(index, expected) << "column " << x << " bin " << bin;
            }
        }
        // The picture spans the columns' time on the chart's axis.
        const ChartAxis axis = chartAxis(inputWith(&signal, windows));
        // Each window lasts 10 s. The width comes from whole columns, so 2000 windows count as 667
        // * 3 * 10 = 20010 s although the last column is not full. The tolerance below leaves room
        // for a width rounded to a tenth.
        const double seconds = static_cast<double>(signal.columns.size()) * signal.windowsPerColumn * 10;
        EXPECT_NEAR(number(image, "width"), seconds / axis.endSeconds * axis.width, 0.051);
        // The cast drops the fraction, since std::to_string on a double would give "60.000000".
        EXPECT_NE(page.find(std::to_string(static_cast<long long>(high)) + " dB</text>"), std::string::npos);
    }
}

TEST(SignalPanel, RelativeLinesBreakAtBlankColumns) {
    const PageSignal signal = madeSignal(7);
    const std::string page = renderPage(inputWith(&signal, 7));
    for (const char* band : {"delta", "theta", "alpha", "beta", "gamma"}) {
        const std::vector<std::string> paths = elements(page, "path", std::string("rel ") + band);
        ASSERT_EQ(paths.size(), 1u) << band;
        const std::vector<pagemarkup::Point> points = pagemarkup::pathPoints(attribute(paths[0], "d"));
        // Columns 0, 1, 3, 4, 6 are lit; 2 and 5 are blank.
        ASSERT_EQ(points.size(), 5u) << band;
        // Columns 0 and 1 form a run, 3 and 4 another, and 6 stands alone. A run of one column
        // still has to begin with a move.
        const bool starts[] = {true, false, true, false, true};
        for (std::size_t k = 0; k < points.size(); ++k) EXPECT_EQ(points[k].startsRun, starts[k]) << band << k;
    }
    const std::vector<pagemarkup::Point> alpha =
        pagemarkup::pathPoints(attribute(elements(page, "path", "rel alpha")[0], "d"));
    const std::vector<pagemarkup::Point> delta =
        pagemarkup::pathPoints(attribute(elements(page, "path", "rel delta")[0], "d"));
    const std::vector<pagemarkup::Point> gamma =
        pagemarkup::pathPoints(attribute(elements(page, "path", "rel gamma")[0], "d"));
    // Shares 0.3, 0.1 and 0 of a 90-high plot.
    EXPECT_NEAR(delta[0].y - alpha[0].y, 0.2 * 90, 0.11);
    // SVG's y grows downwards, so the smaller share has the larger y. The tolerance allows for
    // both values being rounded to a tenth.
    EXPECT_NEAR(gamma[0].y - delta[0].y, 0.1 * 90, 0.11);
    EXPECT_NE(page.find("<i class=\"key rel-line gamma\"></i>gamma"), std::string::npos);
    EXPECT_NE(page.find("blank: no spectrum"), std::string::npos);
}

TEST(SignalPanel, TableGainsTheIntervalsRelativeBands) {
    PageSignal signal = madeSignal(7);
    // The first interval's powers are twice those of the whole recording, so its percentages are
    // the same; the second has no segments and must show n/a.
    signal.spans.intervals = {spanOf(2, {2, 4, 6, 8, 0, 20}), spanOf(0, {})};
    PageInput input = inputWith(&signal, 7);
    input.intervalsName = "intervals.txt";
    input.intervals = {{1, 0, 30, "rest"}, {2, 50, 40, "backwards"}};
    const std::string page = renderPage(input);
    EXPECT_NE(page.find("<th>Alpha %</th>"), std::string::npos);
    EXPECT_NE(page.find("<td class=\"num\">10.0</td><td class=\"num\">20.0</td><td class=\"num\">"
                        "30.0</td><td class=\"num\">40.0</td></tr>"),
              std::string::npos);
    EXPECT_NE(page.find("backwards</td><td class=\"num\">50</td><td class=\"num\">40</td><td "
                        "class=\"num\">5 to 4</td><td class=\"na\">n/a</td>"),
              std::string::npos);
    // Number 0 asks for the whole recording and 1 for the first interval. The cells agree because
    // 2 of 20 and 1 of 10 are the same share, which shows that shares and not powers are printed.
    EXPECT_EQ(bandShareCells(input, 0), bandShareCells(input, 1));
    EXPECT_EQ(bandShareCells(input, -1), "<td class=\"na\"></td><td class=\"na\"></td>"
                                         "<td class=\"na\"></td><td class=\"na\"></td>");
    // There are only two intervals, so number 3 is out of range and gets the same four empty cells
    // as -1.
    EXPECT_EQ(bandShareCells(input, 3), bandShareCells(input, -1));
}

// Shares to the nearest tenth of a percent, whatever the share.
TEST(SignalPanel, BandSharesAreRoundedToTheNearestTenth) {
    // The cases round both up and down, carry over into a further digit (9.996 to 10.0 and 99.996
    // to 100.0) and hit an exact tenth (12.5). Where the total is larger than the sum of the
    // bands, as with 27 against 15, the share must be taken of the total. The segment counts vary
    // without affecting the result.
    const struct {
        long long segments;
        std::array<double, BAND_COUNT> power;
        const char* percents[4];
    } cases[] = {
        {1, {2, 1, 0, 0, 0, 3}, {"66.7", "33.3", "0.0", "0.0"}},
        {3, {1, 5, 0, 0, 0, 6}, {"16.7", "83.3", "0.0", "0.0"}},
        {1, {1, 1, 1, 4, 0, 7}, {"14.3", "14.3", "14.3", "57.1"}},
        {2, {99996, 4, 0, 0, 0, 100000}, {"100.0", "0.0", "0.0", "0.0"}},
        {1, {9996, 4, 0, 0, 0, 100000}, {"10.0", "0.0", "0.0", "0.0"}},
        {1, {1, 2, 4, 8, 0, 27}, {"3.7", "7.4", "14.8", "29.6"}},
        {1, {1, 0, 0, 0, 0, 8}, {"12.5", "0.0", "0.0", "0.0"}},
    };
    for (const auto& c : cases) {
        PageSignal signal = madeSignal(3);
        signal.spans.intervals = {spanOf(c.segments, c.power)};
        std::string expected;
        for (const char* percent : c.percents) expected += std::string("<td class=\"num\">") + percent + "</td>";
        EXPECT_EQ(bandShareCells(inputWith(&signal, 3), 1), expected) << c.percents[0];
    }
}

// In the report's table: an interval line takes its interval's bands, the
// All line those of every window, the other summary lines none.
TEST(SignalPanel, ReportLinesTakeTheirIntervalsOrAllWindows) {
    PageSignal signal = madeSignal(7);
    // Shares of 50, 0, 50 and 0 cannot be mistaken for the whole recording's 10, 20, 30 and 40, so
    // a line that took the wrong span would show.
    signal.spans.intervals = {spanOf(1, {5, 0, 5, 0, 0, 10})};
    SessionReport report{"0.33", "0.67", 0.33, 0.67, 12, {}};
    const auto row = [](bool summary, long long number, const char* description) {
        return ReportRow{summary, number, description, 0, 10, 1, 0, false, {"0", "100", "0"}, {0, 100, 0}};
    };
    report.rows = {row(false, 1, "rest"), row(true, 0, "All"), row(true, 0, "Intervals"),
                   row(true, 0, "Unmarked")};
    PageInput input = inputWith(&signal, 7);
    input.report = &report;
    input.reportName = "TAV_statistics.txt";
    const std::string page = renderPage(input);
    // Only the three summary lines have a class starting with "summary", in the order given above;
    // the interval's line is looked for in the whole page further down.
    const std::vector<std::string> rows = elements(page, "tr", "summary");
    ASSERT_EQ(rows.size(), 3u);
    // The closing tag is part of the text searched for, so the band cells must be the last in the
    // row.
    EXPECT_NE(rows[0].find(bandShareCells(input, 0) + "</tr>"), std::string::npos) << rows[0];
    EXPECT_NE(bandShareCells(input, 0).find("<td class=\"num\">10.0</td>"), std::string::npos);
    for (std::size_t k = 1; k < 3; ++k) {
        EXPECT_NE(rows[k].find(bandShareCells(input, -1) + "</tr>"), std::string::npos) << rows[k];
    }
    EXPECT_NE(page.find("<td class=\"num\">50.0</td><td class=\"num\">0.0</td><td class=\"num\">"
                        "50.0</td><td class=\"num\">0.0</td></tr>"),
              std::string::npos);
}

// Searches only inside the signal panel, because the chart above uses some of the same classes,
// such as "tick". If the panel is missing, `at` throws and the test fails there instead of reading
// past an empty vector.
std::vector<std::string> signalElements(const std::string& page, const std::string& tag,
                                        const std::string& classPrefix) {
    return elements(elements(page, "svg", "chart signal").at(0), tag, classPrefix);
}

// x, y, width, height of a rect.
std::vector<double> boxOf(const std::string& rect) {
    return {number(rect, "x"), number(rect, "y"), number(rect, "width"), number(rect, "height")};
}

// Over the spectrogram and under the lines, each interval stands where the
// chart above shades it, across the whole height of each plot.
TEST(SignalPanel, ShadesTheIntervalsOverBothPlotsWhereTheChartDoes) {
    const PageSignal signal = madeSignal(30);
    PageInput input = inputWith(&signal, 30);
    // Thirty windows last 300 s. The third interval ends before it starts and the fourth runs past
    // the end; both must still be drawn just as the chart draws them.
    input.intervals = {{1, 20, 120, "rest"}, {2, 100, 250, "task"}, {3, 280, 270, "backwards"},
                       {4, 290, 400, "past the end"}};
    const std::string page = renderPage(input);
    // The quote in the prefix closes the class attribute, so this finds the svg whose class is
    // exactly "chart" and not the "chart signal" panel.
    const std::vector<std::string> chartShades =
        elements(elements(page, "svg", "chart\"").at(0), "rect", "shade");
    const std::vector<std::string> frames = signalElements(page, "rect", "frame");
    ASSERT_EQ(frames.size(), 2u);
    // The first frame belongs to the spectrogram, whose shades have the class "over", and the
    // second to the lines, whose shades have the class "under".
    const struct {
        const char* kind;
        std::vector<double> frame;
    } plots[] = {{"over", boxOf(frames[0])}, {"under", boxOf(frames[1])}};
    for (const auto& plot : plots) {
        const std::vector<std::string> shades = signalElements(page, "rect", plot.kind);
        ASSERT_EQ(shades.size(), input.intervals.size()) << plot.kind;
        for (std::size_t k = 0; k < shades.size(); ++k) {
            const std::vector<double> box = boxOf(shades[k]), above = boxOf(chartShades[k]);
            // Position and width in time come from the chart's shade, while top and height come
            // from the plot's own frame.
            EXPECT_DOUBLE_EQ(box[0], above[0]) << plot.kind << " " << k;
            EXPECT_DOUBLE_EQ(box[2], above[2]) << plot.kind << " " << k;
            EXPECT_DOUBLE_EQ(box[1], plot.frame[1]) << plot.kind << " " << k;
            EXPECT_DOUBLE_EQ(box[3], plot.frame[3]) << plot.kind << " " << k;
            // Replacing the five letters of "shade" with the plot's kind leaves the rest of the
            // class, which must be the same in both places.
            EXPECT_EQ(attribute(shades[k], "class"), attribute(chartShades[k], "class")
                                                          .replace(0, 5, plot.kind))
                << "the chart's colour";
        }
    }
}

// The panel's own time axis: the chart's ticks, labelled under the lines.
TEST(SignalPanel, LabelsTheTimeAxisUnderTheSignal) {
    // Thirty windows are 5 minutes and 8640 are 24 hours, so both units of the caption are
    // covered.
    for (const int windows : {30, 8640}) {
        const PageSignal signal = madeSignal(windows);
        const std::string page = renderPage(inputWith(&signal, windows));
        const std::vector<std::string> chartTicks =
            elements(elements(page, "svg", "chart\"").at(0), "text", "tick");
        const std::vector<std::string> ticks = signalElements(page, "text", "tick");
        ASSERT_EQ(ticks.size(), chartTicks.size()) << windows;
        ASSERT_GT(ticks.size(), 1u);
        const std::vector<double> lines = boxOf(signalElements(page, "rect", "frame").at(1));
        for (std::size_t k = 0; k < ticks.size(); ++k) {
            // Compared from the end of the start tag, so only the label's text counts; the
            // attributes differ because the two axes lie at different heights.
            EXPECT_EQ(ticks[k].substr(ticks[k].find('>')),
                      chartTicks[k].substr(chartTicks[k].find('>')));
            EXPECT_DOUBLE_EQ(number(ticks[k], "x"), number(chartTicks[k], "x"));
            EXPECT_GT(number(ticks[k], "y"), lines[1] + lines[3]);
        }
        const std::string caption = signalElements(page, "text", "caption").at(0);
        // The leading ">" ties the words to the start of the caption's text.
        EXPECT_NE(caption.find(windows == 30 ? ">minutes from the start of w1"
                                             : ">hours from the start of w1"),
                  std::string::npos)
            << caption;
        const std::string svg = elements(page, "svg", "chart signal").at(0);
        const std::string viewBox = attribute(svg, "viewBox");
        // The last number of a viewBox is its height; a caption placed below it would be cut off.
        EXPECT_GT(std::strtod(viewBox.substr(viewBox.rfind(' ')).c_str(), nullptr),
                  number(caption, "y"));
    }
}

TEST(SignalPanel, ADaysPageStaysUnderOneAndAHalfMegabytes) {
    const PageSignal signal = madeSignal(8640);
    PageInput input = inputWith(&signal, 8640);
    // The intervals start 870 s apart and last 500 s each. The last runs from 85360 s to 85860 s,
    // still inside the day's 86400 s.
    for (long long k = 0; k < 99; ++k) input.intervals.push_back({k + 1, k * 870 + 100, k * 870 + 600, "task"});
    const std::string page = renderPage(input);
    EXPECT_LT(page.size(), 1500000u);
    EXPECT_EQ(page.find("<script"), std::string::npos);
    // This rules out any external address in the page, including one in a namespace attribute.
    EXPECT_EQ(page.find("http"), std::string::npos);
}

// A day's picture, 960 columns of 88 bins, is deflated: stored as they
// are, its rows would take a third of the page.
TEST(SignalPanel, ADaysPictureIsDeflated) {
    const PageSignal signal = madeSignal(8640);
    const std::string page = renderPage(inputWith(&signal, 8640));
    const std::size_t at = page.find("<image");
    const std::string image = page.substr(at, page.find("/>", at) - at);
    const Picture picture = decodedPicture(attribute(image, "href"));
    // The pixels are empty if the picture did not inflate to its stated size, so this has to hold
    // before the sizes are compared.
    ASSERT_EQ(picture.pixels.size(), static_cast<std::size_t>(picture.width) * picture.height);
    EXPECT_GT(picture.pixels.size(), 50000u);
    EXPECT_LT(picture.deflated.size(), picture.pixels.size() / 4);
}

TEST(SignalColumns, ComputedFromTheWindowsAsTheBandsVerbDoes) {
    const std::filesystem::path session = eegtest::freshFolder();
    // Three windows of 5120 samples, 10 s each at 512 samples a second, and a last one of 700, too
    // short for a single spectrum. The signal is a 10 Hz sine of amplitude 60, whose power is 60 *
    // 60 / 2 = 1800.
    eegtest::writeSignalWindows(session, {{{10, 60}}, 0, 0}, {5120, 5120, 5120, 700});
    const std::vector<IntervalRecord> records = {{10, 30, "two", 1}};
    const PageSignal signal = readPageSignal(session, records);
    EXPECT_EQ(signal.windowFiles, 4);
    ASSERT_EQ(signal.columns.size(), 4u);
    EXPECT_EQ(signal.columns[3].spectra, 0);
    for (int c = 0; c < 3; ++c) {
        const SignalColumn& column = signal.columns[static_cast<std::size_t>(c)];
        EXPECT_EQ(column.spectra, 1);
        // 10 Hz is bin 20, the 19th from 1 Hz: nearly all of the sine's 1800 uV^2 sits there.
        EXPECT_NEAR(column.density[18] * 0.5, 1800 * 2.0 / 3, 5);
        EXPECT_NEAR(column.power[ALPHA] / column.power[TOTAL], 1, 1e-4);
    }
    // The interval's own samples, 10 s to 30 s, and all 16,060 of the recording.
    EXPECT_EQ(signal.spans.intervals[0].range.first, 5120);
    // The count fits segments of 1024 samples starting every 512: the interval's 10240 samples
    // give (10240 - 1024) / 512 + 1 = 19.
    EXPECT_EQ(signal.spans.intervals[0].segments, 19);
    EXPECT_NEAR(signal.spans.intervals[0].power[ALPHA] / signal.spans.intervals[0].power[TOTAL], 1, 1e-4);
    EXPECT_EQ(signal.spans.all.range.end, 16060);
    // Segments here run across the window files, and so the short last window still counts: (16060
    // - 1024) / 512 is 29 whole steps, which makes 30 segments.
    EXPECT_EQ(signal.spans.all.segments, 30);
}

// Past 980 windows a column holds two: its density is their mean, its band
// powers their sum, each worked out here from the window's own spectrum. The
// windows differ in loudness, so that one window standing for both shows;
// the last column holds the last, short window alone.
TEST(SignalColumns, CombinedColumnsHoldTheMeanDensityAndSummedPowersOfTheirWindows) {
    const std::filesystem::path session = eegtest::freshFolder();
    const int windows = MOST_SIGNAL_COLUMNS + 1;
    // The two amplitudes repeat every 7 and every 5 windows, so the two neighbours sharing a
    // column always differ in both tones.
    const auto contentOf = [](int window) {
        return eegtest::SignalContent{{{10, 20.0 + 10 * (window % 7)}, {25, 40.0 - 5 * (window % 5)}}, 0, 0};
    };
    const auto linesOf = [last = windows](int window) { return window == last ? 2048 : 5120; };
    for (int window = 1; window <= windows; ++window) {
        eegtest::writeSignalWindow(session, contentOf(window), window, linesOf(window));
    }
    const PageSignal signal = readPageSignal(session, {});
    ASSERT_EQ(signal.windowsPerColumn, 2);
    ASSERT_EQ(signal.columns.size(), 491u);
    WelchEstimator estimator;
    // The first two columns, one from the middle, the last full one (windows 979 and 980) and the
    // last, which holds only window 981.
    for (const int c : {0, 1, 245, 489, 490}) {
        const SignalColumn& column = signal.columns[static_cast<std::size_t>(c)];
        std::vector<double> density(SIGNAL_BINS, 0.0);
        std::vector<double> power(BAND_COUNT, 0.0);
        int spectra = 0;
        for (int window = 2 * c + 1; window <= std::min(2 * c + 2, windows); ++window) {
            // These must be the same arguments the file was written with, or the spectrum would
            // not be that of the window the column was computed from.
            const std::vector<std::int16_t> counts = eegtest::signalCounts(contentOf(window), window, linesOf(window));
            Spectrum spectrum;
            estimator.estimate(counts.data(), linesOf(window), &spectrum);
            const WindowFigures figures = windowFigures(window, counts.data(), linesOf(window), spectrum);
            // A column's bin 0 is the spectrum's bin SIGNAL_FIRST_BIN, so the offset is needed to
            // compare like frequencies.
            for (int b = 0; b < SIGNAL_BINS; ++b) density[static_cast<std::size_t>(b)] += spectrum.density[SIGNAL_FIRST_BIN + b];
            for (int b = 0; b < BAND_COUNT; ++b) power[static_cast<std::size_t>(b)] += figures.power[b];
            ++spectra;
        }
        ASSERT_EQ(column.spectra, spectra) << c;
        for (int b = 0; b < SIGNAL_BINS; ++b) {
            const double mean = density[static_cast<std::size_t>(b)] / spectra;
            // The small fixed part of the tolerance is for bins whose mean is almost zero, where a
            // purely relative bound would be too tight.
            ASSERT_NEAR(column.density[b], mean, 1e-9 * mean + 1e-12) << "column " << c << " bin " << b;
        }
        for (int b = 0; b < BAND_COUNT; ++b) {
            EXPECT_NEAR(column.power[b], power[static_cast<std::size_t>(b)], 1e-9 * power[static_cast<std::size_t>(b)]) << c;
        }
    }
    // The recording's end counts real samples: 980 * 5120 + 2048 = 5,019,648, with the short last
    // window not taken as a full one.
    EXPECT_EQ(signal.spans.all.range.end, (windows - 1) * 5120LL + 2048);
}

}  // namespace
