// Google Benchmark figures for the inner pieces of the two programs: reading
// a marker record (against std::fscanf on the same bytes), the rule that
// turns a tally into band percentages, and the recorder's sample conversion
// and window line.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>

#include "marker_reader.h"
#include "report.h"
#include "window_writer.h"

namespace {

const int RECORDS = 100000;

// Records like a real markers file: the ordinal and a value of four decimals.
std::string markerText() {
    std::string text;
    char line[32];
    for (int i = 1; i <= RECORDS; ++i) {
        const int length = i % 20 == 0 ? std::snprintf(line, sizeof line, "%d -2\n", i)
                                       : std::snprintf(line, sizeof line, "%d 0.%04d\n", i,
                                                       (i * 7919) % 10000);
        text.append(line, static_cast<std::size_t>(length));
    }
    return text;
}

void readMarkersWithReader(benchmark::State& state) {
    std::string text = markerText();
    auto reader = std::make_unique<MarkerReader>();
    for (auto _ : state) {
        std::FILE* file = fmemopen(text.data(), text.size(), "r");
        startMarkerReader(reader.get(), file, MARKER_READER_BUFFER);
        int integer = 0;
        float value = 0.0f;
        while (readMarkerRecord(reader.get(), &integer, &value) == 2) benchmark::DoNotOptimize(value);
        std::fclose(file);
    }
    state.SetItemsProcessed(state.iterations() * RECORDS);
}
BENCHMARK(readMarkersWithReader);

void readMarkersWithFscanf(benchmark::State& state) {
    std::string text = markerText();
    for (auto _ : state) {
        std::FILE* file = fmemopen(text.data(), text.size(), "r");
        int integer = 0;
        float value = 0.0f;
        while (std::fscanf(file, "%d %f", &integer, &value) == 2) benchmark::DoNotOptimize(value);
        std::fclose(file);
    }
    state.SetItemsProcessed(state.iterations() * RECORDS);
}
BENCHMARK(readMarkersWithFscanf);

// Tallies that change from call to call, valid and not, so that neither the
// result nor the branch can be known in advance.
void turnTallyIntoPercentages(benchmark::State& state) {
    BandTally tallies[64];
    for (int i = 0; i < 64; ++i) {
        tallies[i] = BandTally{12 + i * 7, i % 9, 3 + i, 5 + 2 * i, 4 + (i * 5) % 11};
    }
    int i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(bandPercentages(tallies[i], 12));
        i = (i + 1) & 63;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(turnTallyIntoPercentages);

// Raw counts of a few tens of microvolts either way, like the headset's.
float rawCount(int i) {
    return static_cast<float>(i * 37 % 401 - 200);
}

void convertSample(benchmark::State& state) {
    int i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(toMicrovolts(rawCount(i)));
        i = (i + 1) & 1023;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(convertSample);

// The conversion and its line through stdio's buffer; /dev/null keeps the
// disk out of the figure.
void writeSample(benchmark::State& state) {
    std::FILE* sink = std::fopen("/dev/null", "w");
    int i = 0;
    for (auto _ : state) {
        writeSampleLine(sink, toMicrovolts(rawCount(i)));
        i = (i + 1) & 1023;
    }
    std::fclose(sink);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(writeSample);

}  // namespace

BENCHMARK_MAIN();
