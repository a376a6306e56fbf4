// The floor the EDF export is measured against: each window file of a
// session read whole and its lines parsed with std::from_chars into counts,
// and nothing else (no checks, no output). Prints the best time of the runs
// in seconds, the samples read and their sum, which keeps the work from
// being dropped.
//
//   window_floor SESSION_DIR WINDOWS [RUNS]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "window_lines.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Pass {
    double seconds;
    long long samples;
    long long sum;
};

bool parseWindow(const std::string& path, std::vector<char>* buffer, Pass* pass) {
    return forEachWindowCount(path, buffer, [pass](long count) {
        pass->sum += count;
        ++pass->samples;
    });
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: window_floor SESSION_DIR WINDOWS [RUNS]\n");
        return 2;
    }
    const long windows = std::atol(argv[2]);
    const int runs = argc > 3 ? std::atoi(argv[3]) : 3;
    std::vector<char> buffer(1 << 20);
    Pass best = {0.0, 0, 0};
    for (int run = 0; run < runs; ++run) {
        const Clock::time_point start = Clock::now();
        Pass pass = {0.0, 0, 0};
        for (long k = 1; k <= windows; ++k) {
            const std::string path = std::string(argv[1]) + "/window_files/w" + std::to_string(k);
            if (!parseWindow(path, &buffer, &pass)) {
                std::fprintf(stderr, "window_floor: cannot read %s\n", path.c_str());
                return 1;
            }
        }
        pass.seconds = std::chrono::duration<double>(Clock::now() - start).count();
        if (run == 0 || pass.seconds < best.seconds) best = pass;
    }
    std::printf("%.6f %lld %lld\n", best.seconds, best.samples, best.sum);
    return 0;
}
