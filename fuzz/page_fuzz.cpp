// Draws the view's page from a session made of the fuzzer's bytes: a few
// intervals with any seconds and any description bytes, then marker values
// of any bit pattern (not a number, infinite, -2, out of range). Beyond what
// the sanitizers catch: the page is valid UTF-8, and no description adds a
// single '<' to it (the page with every description emptied has as many).
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "view/page.h"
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

PageInput sessionOf(Bytes* bytes) {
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
    PageInput input = sessionOf(&bytes);
    const std::string page = renderPage(input);
    if (!isValidUtf8(page)) std::abort();
    for (PageInterval& interval : input.intervals) interval.description.clear();
    if (openings(renderPage(input)) != openings(page)) std::abort();
    return 0;
}
