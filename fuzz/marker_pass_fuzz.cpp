// Runs the marker pass over any bytes. The first few bytes choose the
// settings and a small interval table, so that intervals open, close, overlap
// and end out of order; the rest is the markers file. A pass that reports
// success must have read its file to the end and written the three summary
// lines last.
#include <cstring>
#include <string>

#include "fuzz_input.h"
#include "markers.h"

namespace {

const std::size_t SETTING_BYTES = 4;
const int MAX_FUZZ_INTERVALS = 8;

// Ordinals from -4 to 59: a few below the first marker, most within reach.
int ordinalOf(std::uint8_t byte) { return static_cast<int>(byte % 64) - 4; }

std::size_t chooseRun(const std::uint8_t* data, std::size_t size, RunSettings* settings,
                      IntervalTable* table) {
    if (size < SETTING_BYTES) return 0;
    settings->minIntervalSize = 6 + data[0] % 32;
    settings->lowThreshold = static_cast<float>(data[1]) / 255.0f;
    settings->highThreshold = static_cast<float>(data[2]) / 255.0f;
    const int wanted = data[3] % (MAX_FUZZ_INTERVALS + 1);
    std::size_t used = SETTING_BYTES;
    table->count = 0;
    for (int k = 1; k <= wanted && used + 2 <= size; ++k) {
        table->startOrdinal[k] = ordinalOf(data[used]);
        table->endOrdinal[k] = ordinalOf(data[used + 1]);
        std::memset(table->description[k], 'd', DESCRIPTION_SLOT);
        table->count = k;
        used += 2;
    }
    return used;
}

bool endsWithSummary(const std::string& report) {
    const std::size_t all = report.rfind("\tAll       \t");
    const std::size_t intervals = report.rfind("\tIntervals \t");
    const std::size_t unmarked = report.rfind("\tUnmarked  \t");
    return all != std::string::npos && all < intervals && intervals < unmarked &&
           intervals != std::string::npos && unmarked != std::string::npos &&
           report.find('\n', unmarked) == report.size() - 1;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzinput::silenceStdout();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    RunSettings settings{12, 1.0f / 3.0f, 2.0f / 3.0f};
    static IntervalTable table;
    table = IntervalTable{};
    const std::size_t used = chooseRun(data, size, &settings, &table);
    std::FILE* markers = fuzzinput::openBytes(data + used, size - used);
    std::FILE* report = std::tmpfile();
    if (report == nullptr) std::abort();
    const bool passed = processMarkers(markers, table, settings, report, "markers.txt");
    if (passed && !std::feof(markers) && size > used) std::abort();
    std::fflush(report);
    std::rewind(report);
    std::string text;
    for (int c = std::getc(report); c != EOF; c = std::getc(report)) text += static_cast<char>(c);
    if (passed && !endsWithSummary(text)) std::abort();
    std::fclose(report);
    std::fclose(markers);
    return 0;
}
