// The floor the recorder is measured against: the same window lines, each a
// raw count converted to microvolts and written with "%4.2f\t%d\n", into
// window files of WINDOW_SAMPLES lines, with nothing polled and nothing
// tested. Prints the time in seconds.
//
//   write_floor SAMPLES FOLDER
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "window_writer.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: write_floor SAMPLES FOLDER\n");
        return 2;
    }
    const long samples = std::atol(argv[1]);
    const std::string folder = argv[2];
    const auto start = std::chrono::steady_clock::now();
    std::FILE* window = nullptr;
    for (long i = 0; i < samples; ++i) {
        if (i % WINDOW_SAMPLES == 0) {
            if (window != nullptr) std::fclose(window);
            const std::string path = folder + "/w" + std::to_string(i / WINDOW_SAMPLES + 1);
            window = std::fopen(path.c_str(), "w");
            if (window == nullptr) return 1;
        }
        // Counts of a few tens of microvolts either way, like the stand-in's.
        const float raw = static_cast<float>(i * 37 % 401 - 200);
        writeSampleLine(window, toMicrovolts(raw));
    }
    if (window != nullptr) std::fclose(window);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("%.6f\n", seconds);
    return 0;
}
