// Writes a markers file of a given number of records and an intervals file
// that spans the same recording, for the benchmarks: one record a line, the
// ordinal and a value of four decimals wandering through the bands the way an
// alpha share does, 5% of the values -2; forty named intervals with gaps
// between them (or as many as asked). The same arguments always give the
// same files.
//
//   make_session RECORDS MARKERS_FILE INTERVALS_FILE [INTERVALS]
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

const int DEFAULT_INTERVALS = 40;

// A small fixed generator, so the files do not depend on the library's.
unsigned nextRandom(unsigned* state) {
    *state = *state * 1664525u + 1013904223u;
    return *state >> 8;
}

bool writeMarkers(const char* path, long records) {
    std::FILE* file = std::fopen(path, "w");
    if (file == nullptr) return false;
    unsigned state = 12345u;
    for (long i = 1; i <= records; ++i) {
        if (nextRandom(&state) % 100 < 5) {
            std::fprintf(file, "%ld -2\n", i);
            continue;
        }
        const double swell = 0.5 + 0.35 * std::sin(static_cast<double>(i) / 40.0);
        const double noise = static_cast<double>(nextRandom(&state) % 3001) / 10000.0 - 0.15;
        double value = swell + noise;
        if (value < 0.0) value = 0.0;
        if (value > 0.9999) value = 0.9999;
        std::fprintf(file, "%ld %.4f\n", i, value);
    }
    return std::fclose(file) == 0;
}

bool writeIntervals(const char* path, long records, int intervals) {
    std::FILE* file = std::fopen(path, "w");
    if (file == nullptr) return false;
    const long slot = records / intervals;
    for (int k = 0; k < intervals && slot >= 4; ++k) {
        const long start = (slot * k + slot / 4) * 10;
        const long end = (slot * k + 3 * slot / 4) * 10;
        std::fprintf(file, "%ld %ld 0 0 0 0 task %d\n", start, end, k + 1);
    }
    return std::fclose(file) == 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4 && argc != 5) {
        std::fprintf(stderr, "usage: make_session RECORDS MARKERS_FILE INTERVALS_FILE [INTERVALS]\n");
        return 2;
    }
    const long records = std::atol(argv[1]);
    const int intervals = argc == 5 ? std::atoi(argv[4]) : DEFAULT_INTERVALS;
    if (intervals < 1) {
        std::fprintf(stderr, "make_session: INTERVALS must be at least 1\n");
        return 2;
    }
    if (!writeMarkers(argv[2], records) || !writeIntervals(argv[3], records, intervals)) {
        std::fprintf(stderr, "make_session: cannot write %s or %s\n", argv[2], argv[3]);
        return 1;
    }
    return 0;
}
