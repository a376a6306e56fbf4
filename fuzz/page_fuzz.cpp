// Draws the view's page from a session made of the fuzzer's bytes: a few
// intervals with any seconds and any description bytes, maybe a signal panel
// of a few columns and interval figures of any bit pattern, then marker
// values of any bit pattern (not a number, infinite, -2, out of range). Beyond what
// the sanitizers catch: the page is valid UTF-8, and no description adds a
// single '<' to it (the page with every description emptied has as many).
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "view/page.h"
#include "view/signal_columns.h"
#include "session/text_encoding.h"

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
    signal->spans.intervals.assign(intervals, SpanFigures{0, {}});
    for (SpanFigures& span : signal->spans.intervals) {
        bytes->take(&span.windows, 1);
        for (double& sum : span.sum) bytes->take(&sum, 8);
    }
}

PageInput sessionOf(Bytes* bytes, PageSignal* signal) {
    PageInput input{};
    input.sessionName = "fuzz";
    input.markersName = "markers.txt";
    input.intervalsName = "intervals.txt";
    input.thresholds = defaultThresholds();
    std::uint8_t intervals = 0;
    bytes->take(&intervals, 1);
    for (int k = 0; k < intervals % 8; ++k) {
        std::int32_t start = 0, end = 0;
        std::uint8_t length = 0;
        if (!bytes->take(&start, 4) || !bytes->take(&end, 4) || !bytes->take(&length, 1)) break;
        std::string description(std::min<std::size_t>(length, bytes->size - bytes->at), '\0');
        bytes->take(&description[0], description.size());
        input.intervals.push_back(PageInterval{k + 1, start, end, description});
    }
    std::uint8_t withSignal = 0;
    bytes->take(&withSignal, 1);
    if (withSignal % 2 == 1) {
        addSignal(bytes, input.intervals.size(), signal);
        input.signal = signal;
    }
    float value = 0.0f;
    while (input.markers.size() < 5000 && bytes->take(&value, 4)) input.markers.push_back(value);
    return input;
}

std::size_t openings(const std::string& page) {
    return static_cast<std::size_t>(std::count(page.begin(), page.end(), '<'));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Bytes bytes{data, size, 0};
    PageSignal signal{0, 1, {}, IntervalSpans{{}, SpanFigures{0, {}}}};
    PageInput input = sessionOf(&bytes, &signal);
    const std::string page = renderPage(input);
    if (!isValidUtf8(page)) std::abort();
    for (PageInterval& interval : input.intervals) interval.description.clear();
    if (openings(renderPage(input)) != openings(page)) std::abort();
    return 0;
}
