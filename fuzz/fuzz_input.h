// What the analyser's fuzz targets share: the fuzzer's bytes as a read-only
// stream, and standard output sent nowhere, since the jobs print their
// messages there and a fuzzer calls them millions of times.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace fuzzinput {

// fmemopen refuses an empty buffer; an empty file is a temporary one.
inline std::FILE* openBytes(const std::uint8_t* data, std::size_t size) {
    std::FILE* file =
        size == 0 ? std::tmpfile() : fmemopen(const_cast<std::uint8_t*>(data), size, "r");
    if (file == nullptr) std::abort();
    return file;
}

inline void silenceStdout() {
    if (std::freopen("/dev/null", "w", stdout) == nullptr) std::abort();
}

}  // namespace fuzzinput
