// Draws the view's page from a session made of the fuzzer's bytes: the
// session's and the files' names, a few intervals with any seconds and any
// description bytes, perhaps a report with any rows (descriptions, share
// texts, shares, threshold texts), perhaps a signal panel of a few columns
// and interval figures of any bit pattern, then marker values of any bit pattern (not
// a number, infinite, -2, out of range); the report's numbers' texts are
// ASCII, as its reader leaves them. Beyond what the sanitizers catch: the
// page is valid UTF-8, and no '&', quote, '<' or '>' from any of those texts
// reaches it unescaped: the page equals, escapes counted as one character,
// the page drawn with each such character replaced by 'x'.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "page_markup.h"
#include "session/text_encoding.h"
#include "view/page.h"
#include "view/signal_columns.h"

namespace {

struct Bytes {
    const std::uint8_t* data;
    std::size_t size;
    std::size_t at;

    bool take(void* out, std::size_t count) {
        if (size - at < count) return false;
        std::memcpy(out, data + at, count);
        at += count;
        return true;
    }

    // A length byte, then that many bytes (as many as are left).
    std::string text() {
        std::uint8_t length = 0;
        take(&length, 1);
        std::string taken(std::min<std::size_t>(length, size - at), '\0');
        if (!taken.empty()) take(&taken[0], taken.size());
        return taken;
    }

    // The report's numbers reach the page as the report reader read them:
    // ASCII (see readShare and readDecimal), which the page escapes but does
    // not convert. Any ASCII here, markup characters and controls among it.
    std::string asciiText() {
        std::string taken = text();
        for (char& c : taken) c = static_cast<char>(c & 0x7F);
        return taken;
    }
};

// Columns whose densities and powers are any doubles, and as many interval
// figures as intervals.
void addSignal(Bytes* bytes, std::size_t intervals, PageSignal* signal) {
    std::uint8_t shape = 0;
    bytes->take(&shape, 1);
    signal->windowsPerColumn = 1 + shape % 4;
    for (int c = 0; c < shape / 16; ++c) {
        SignalColumn column{0, {}, {}};
        double density = 0;
        std::uint8_t spectra = 0;
        if (!bytes->take(&spectra, 1) || !bytes->take(&density, 8)) break;
        column.spectra = spectra % 3;
        for (int b = 0; b < SIGNAL_BINS; ++b) column.density[b] = density * (b % 7);
        for (double& power : column.power) bytes->take(&power, 8);
        signal->columns.push_back(column);
    }
    signal->windowFiles = static_cast<int>(signal->columns.size()) * signal->windowsPerColumn;
    signal->spans.intervals.assign(intervals, SpanFigures{{0, 0}, false, 0, 0, {}, 0, 0});
    for (SpanFigures& span : signal->spans.intervals) {
        bytes->take(&span.segments, 1);
        for (double& power : span.power) bytes->take(&power, 8);
    }
}

struct Session {
    SessionReport report;
    PageSignal signal{0, 1, {}, IntervalSpans{{}, SpanFigures{{0, 0}, false, 0, 0, {}, 0, 0}}, {}};
    PageInput input;
};

void readIntervals(Bytes* bytes, PageInput* input) {
    std::uint8_t count = 0;
    bytes->take(&count, 1);
    for (int k = 0; k < count % 8; ++k) {
        std::int32_t start = 0, end = 0;
        if (!bytes->take(&start, 4) || !bytes->take(&end, 4)) break;
        input->intervals.push_back(PageInterval{k + 1, start, end, bytes->text()});
    }
}

void readReport(Bytes* bytes, SessionReport* report) {
    report->lowThresholdText = bytes->asciiText();
    report->highThresholdText = bytes->asciiText();
    float thresholds[2] = {0.0f, 0.0f};
    bytes->take(thresholds, sizeof thresholds);
    report->lowThreshold = static_cast<double>(thresholds[0]);
    report->highThreshold = static_cast<double>(thresholds[1]);
    std::uint8_t count = 0;
    bytes->take(&count, 1);
    for (int k = 0; k < count % 8; ++k) {
        ReportRow row{};
        std::uint8_t flags = 0;
        std::int8_t number = 0;
        if (!bytes->take(&flags, 1) || !bytes->take(&number, 1)) break;
        row.summary = (flags & 1) != 0;
        row.tooShortOrHalfInvalid = (flags & 2) != 0;
        row.number = number;
        row.description = bytes->text();
        for (int band = 0; band < 3; ++band) {
            float share = 0.0f;
            bytes->take(&share, 4);
            row.share[band] = static_cast<double>(share);
            row.shareText[band] = bytes->asciiText();
        }
        report->rows.push_back(row);
    }
}

// Names, intervals, a report and a signal panel if the first byte says so,
// then markers.
void readSession(Bytes* bytes, Session* session) {
    PageInput& input = session->input;
    std::uint8_t flags = 0;
    bytes->take(&flags, 1);
    input.sessionName = bytes->text();
    input.markersName = bytes->text();
    input.intervalsName = bytes->text();
    readIntervals(bytes, &input);
    input.thresholds = defaultThresholds();
    if ((flags & 1) != 0) {
        input.reportName = bytes->text();
        readReport(bytes, &session->report);
        input.report = &session->report;
        input.thresholds = reportThresholds(session->report);
    }
    if ((flags & 2) != 0) {
        addSignal(bytes, input.intervals.size(), &session->signal);
        input.signal = &session->signal;
    }
    float value = 0.0f;
    while (input.markers.size() < 5000 && bytes->take(&value, 4)) input.markers.push_back(value);
}

// The same session with every markup character of every text made an 'x'.
void neutralise(Session* session) {
    using pagemarkup::neutral;
    PageInput& input = session->input;
    for (std::string* text : {&input.sessionName, &input.markersName, &input.intervalsName,
                              &input.reportName, &input.thresholds.lowText, &input.thresholds.highText}) {
        *text = neutral(*text);
    }
    for (PageInterval& interval : input.intervals) interval.description = neutral(interval.description);
    for (ReportRow& row : session->report.rows) {
        row.description = neutral(row.description);
        for (std::string& text : row.shareText) text = neutral(text);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Bytes bytes{data, size, 0};
    Session session{};
    readSession(&bytes, &session);
    const std::string page = renderPage(session.input);
    if (!isValidUtf8(page)) std::abort();
    neutralise(&session);
    if (pagemarkup::entitiesAsX(renderPage(session.input)) != pagemarkup::entitiesAsX(page)) {
        std::abort();
    }
    return 0;
}
