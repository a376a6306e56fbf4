// Feeds any bytes to the general EDF reader as a file. Beyond what the
// sanitizers catch: a header that reads promises records that fill the file
// exactly, and every signal then reads as exactly its samples, each a finite
// value inside the range its scaling can give.
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "edf/edf_reader.h"
#include "frame/messages.h"

namespace {

std::string scratchFile(const std::uint8_t* data, std::size_t size) {
    static const std::string path = "/tmp/edf_reader_fuzz." + std::to_string(getpid()) + ".edf";
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr || std::fwrite(data, 1, size, file) != size || std::fclose(file) != 0) std::abort();
    return path;
}

void checkSignals(const std::string& path, const EdfFileHeader& header, std::size_t size) {
    if (static_cast<unsigned long long>(header.headerBytes + header.dataRecords * header.recordBytes) != size) {
        std::abort();
    }
    std::vector<double> values;
    for (std::size_t s = 0; s < header.signals.size(); ++s) {
        const EdfSignalHeader& signal = header.signals[s];
        readEdfSignal(path, header, static_cast<int>(s), &values);
        if (values.size() != static_cast<std::size_t>(header.dataRecords * signal.samplesPerRecord)) std::abort();
        const double reach = std::fabs(signal.scale) * 65536.0 + std::fabs(signal.offset) + 1.0;
        for (const double v : values) {
            if (!std::isfinite(v) || std::fabs(v) > reach) std::abort();
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string path = scratchFile(data, size);
    try {
        checkSignals(path, readEdfHeader(path), size);
    } catch (const SessionError&) {
    }
    return 0;
}
