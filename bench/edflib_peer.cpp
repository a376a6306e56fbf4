// The peer of the EDF export: what a laboratory might write with EDFlib
// instead. It parses the same window files with std::from_chars, writes the
// same samples through EDFlib's digital-sample call, one record of 512 at a
// time, with the same signal header, and one annotation per marker line of
// the markers file.
//
//   edflib_peer SESSION_DIR WINDOWS OUTPUT
#include <edflib.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "window_lines.h"

namespace {

const int SAMPLES_PER_RECORD = 512;

bool setUpSignal(int handle) {
    return edf_set_samplefrequency(handle, 0, SAMPLES_PER_RECORD) == 0 &&
           edf_set_physical_maximum(handle, 0, 7171.875) == 0 &&
           edf_set_physical_minimum(handle, 0, -7200.0) == 0 &&
           edf_set_digital_maximum(handle, 0, 32640) == 0 &&
           edf_set_digital_minimum(handle, 0, -32768) == 0 &&
           edf_set_physical_dimension(handle, 0, "uV") == 0 && edf_set_label(handle, 0, "EEG") == 0 &&
           edf_set_startdatetime(handle, 2026, 12, 21, 10, 0, 0) == 0;
}

// Parses one window's lines into `samples`; returns how many.
std::size_t readWindow(const std::string& path, std::vector<char>* buffer, std::vector<short>* samples) {
    samples->clear();
    forEachWindowCount(path, buffer, [samples](long count) { samples->push_back(static_cast<short>(count)); });
    return samples->size();
}

void writeMarkers(int handle, const std::string& path) {
    std::FILE* file = std::fopen(path.c_str(), "r");
    if (file == nullptr) return;
    int ordinal = 0;
    float value = 0.0f;
    for (long long k = 0; std::fscanf(file, "%d %f", &ordinal, &value) == 2; ++k) {
        char text[32];
        std::snprintf(text, sizeof text, "TAV %.4f", static_cast<double>(value));
        edfwrite_annotation_utf8(handle, k * 100000, 100000, text);
    }
    std::fclose(file);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: edflib_peer SESSION_DIR WINDOWS OUTPUT\n");
        return 2;
    }
    const long windows = std::atol(argv[2]);
    const int handle = edfopen_file_writeonly(argv[3], EDFLIB_FILETYPE_EDFPLUS, 1);
    if (handle < 0 || !setUpSignal(handle)) {
        std::fprintf(stderr, "edflib_peer: cannot set up %s\n", argv[3]);
        return 1;
    }
    std::vector<char> buffer(1 << 20);
    std::vector<short> samples;
    for (long k = 1; k <= windows; ++k) {
        const std::size_t count =
            readWindow(std::string(argv[1]) + "/window_files/w" + std::to_string(k), &buffer, &samples);
        samples.resize((count + SAMPLES_PER_RECORD - 1) / SAMPLES_PER_RECORD * SAMPLES_PER_RECORD, 0);
        for (std::size_t first = 0; first < samples.size(); first += SAMPLES_PER_RECORD) {
            if (edfwrite_digital_short_samples(handle, samples.data() + first) != 0) {
                std::fprintf(stderr, "edflib_peer: cannot write %s\n", argv[3]);
                return 1;
            }
        }
    }
    writeMarkers(handle, std::string(argv[1]) + "/markers.txt");
    return edfclose_file(handle) == 0 ? 0 : 1;
}
