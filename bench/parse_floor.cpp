// The floor the analyser is measured against: the same "%d %f" records parsed
// with std::from_chars from one buffer holding the whole file, and nothing
// else. With --fscanf it times the loop the analyser would otherwise run,
// std::fscanf(file, "%d %f") to the end of the file, for comparison.
// Prints the best time of the runs in seconds, the records read and the sum
// of the values, which keeps the compiler from dropping the work.
//
//   parse_floor [--fscanf] MARKERS_FILE [RUNS]
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

struct Pass {
    double seconds;
    long records;
    double sum;
};

bool readWhole(const char* path, std::string* text) {
    std::FILE* file = std::fopen(path, "rb");
    if (file == nullptr) return false;
    char chunk[1 << 16];
    std::size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) text->append(chunk, got);
    return std::fclose(file) == 0;
}

const char* skipSpace(const char* p, const char* end) {
    while (p < end && (*p == ' ' || (*p >= '\t' && *p <= '\r'))) ++p;
    return p;
}

Pass parseBuffer(const std::string& text) {
    const Clock::time_point start = Clock::now();
    const char* p = text.data();
    const char* end = p + text.size();
    Pass pass = {0.0, 0, 0.0};
    for (;;) {
        int integer = 0;
        float value = 0.0f;
        p = skipSpace(p, end);
        const std::from_chars_result i = std::from_chars(p, end, integer);
        if (i.ec != std::errc()) break;
        p = skipSpace(i.ptr, end);
        const std::from_chars_result v = std::from_chars(p, end, value);
        if (v.ec != std::errc()) break;
        p = v.ptr;
        ++pass.records;
        pass.sum += static_cast<double>(value);
    }
    pass.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    return pass;
}

Pass scanFile(const char* path) {
    const Clock::time_point start = Clock::now();
    Pass pass = {0.0, 0, 0.0};
    std::FILE* file = std::fopen(path, "r");
    if (file == nullptr) return pass;
    int integer = 0;
    float value = 0.0f;
    while (std::fscanf(file, "%d %f", &integer, &value) == 2) {
        ++pass.records;
        pass.sum += static_cast<double>(value);
    }
    std::fclose(file);
    pass.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    return pass;
}

}  // namespace

int main(int argc, char** argv) {
    const bool fscanfLoop = argc > 1 && std::strcmp(argv[1], "--fscanf") == 0;
    const int first = fscanfLoop ? 2 : 1;
    if (argc <= first) {
        std::fprintf(stderr, "usage: parse_floor [--fscanf] MARKERS_FILE [RUNS]\n");
        return 2;
    }
    const char* path = argv[first];
    const int runs = argc > first + 1 ? std::atoi(argv[first + 1]) : 3;
    std::string text;
    if (!fscanfLoop && !readWhole(path, &text)) {
        std::fprintf(stderr, "parse_floor: cannot read %s\n", path);
        return 1;
    }
    Pass best = {0.0, 0, 0.0};
    for (int run = 0; run < runs; ++run) {
        const Pass pass = fscanfLoop ? scanFile(path) : parseBuffer(text);
        if (run == 0 || pass.seconds < best.seconds) best = pass;
    }
    std::printf("%.6f %ld %.4f\n", best.seconds, best.records, best.sum);
    return 0;
}
