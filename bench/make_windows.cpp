// Writes the window files of a recording for the benchmarks, as the recorder
// writes them: WINDOWS files window_files/w1... of 5120 lines "%4.2f\t0", the
// raw counts of a slow alpha-like wave with noise, converted the recorder's
// way. The same arguments always give the same files.
//
//   make_windows WINDOWS SESSION_DIR
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

const int WINDOW_LINES = 5120;
const int COUNT_SPAN = 4096;  // counts -2048 to 2047

unsigned nextRandom(unsigned* state) {
    *state = *state * 1664525u + 1013904223u;
    return *state >> 8;
}

// The recorder's line for each count, made once.
std::vector<std::string> recorderLines() {
    std::vector<std::string> lines(COUNT_SPAN);
    for (int k = 0; k < COUNT_SPAN; ++k) {
        const float scaled = static_cast<float>(k - COUNT_SPAN / 2) * 1000000.0f;
        char text[32];
        std::snprintf(text, sizeof text, "%4.2f\t0\n",
                      static_cast<double>(scaled) * 0.000439453125 / 2000.0);
        lines[static_cast<std::size_t>(k)] = text;
    }
    return lines;
}

bool writeWindow(const std::string& path, long first, const std::vector<std::string>& lines,
                 unsigned* state) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) return false;
    for (long i = first; i < first + WINDOW_LINES; ++i) {
        const double wave = 180.0 * std::sin(static_cast<double>(i) * 0.1227) +
                            60.0 * std::sin(static_cast<double>(i) * 0.0245);
        const int noise = static_cast<int>(nextRandom(state) % 201) - 100;
        int count = static_cast<int>(wave) + noise;
        if (count < -COUNT_SPAN / 2) count = -COUNT_SPAN / 2;
        if (count >= COUNT_SPAN / 2) count = COUNT_SPAN / 2 - 1;
        std::fputs(lines[static_cast<std::size_t>(count + COUNT_SPAN / 2)].c_str(), file);
    }
    return std::fclose(file) == 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_windows WINDOWS SESSION_DIR\n");
        return 2;
    }
    const long windows = std::atol(argv[1]);
    const std::vector<std::string> lines = recorderLines();
    unsigned state = 2024u;
    for (long k = 1; k <= windows; ++k) {
        const std::string path = std::string(argv[2]) + "/window_files/w" + std::to_string(k);
        if (!writeWindow(path, (k - 1) * WINDOW_LINES, lines, &state)) {
            std::fprintf(stderr, "make_windows: cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
