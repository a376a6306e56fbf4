// Feeds the same bytes to std::fscanf(file, "%d %f") and to the marker reader
// and stops the fuzzer at the first call where they differ in result count,
// integer, float bits or input position. The reader is run twice: with a
// buffer of a few bytes, so records straddle buffer ends, and with its full
// buffer.
#include "marker_reader.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

struct Call {
    int count;
    int integer;
    std::uint32_t valueBits;
    long position;
};

const int MAX_FAILURES = 3;
MarkerReader reader;

std::uint32_t bitsOf(float value) {
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

std::FILE* openBytes(std::vector<char>* bytes) {
    // fmemopen refuses an empty buffer; an empty file is a temporary one.
    if (bytes->empty()) return std::tmpfile();
    return fmemopen(bytes->data(), bytes->size(), "r");
}

std::vector<Call> readWithFscanf(std::vector<char>* bytes) {
    std::vector<Call> calls;
    std::FILE* file = openBytes(bytes);
    if (file == nullptr) std::abort();
    for (int failures = 0; failures <= MAX_FAILURES;) {
        int integer = 0;
        float value = 0.0f;
        const int count = std::fscanf(file, "%d %f", &integer, &value);
        calls.push_back({count, integer, bitsOf(value), std::ftell(file)});
        if (count == EOF) break;
        if (count != 2) ++failures;
    }
    std::fclose(file);
    return calls;
}

void expectReaderAgrees(std::vector<char>* bytes, const std::vector<Call>& expected,
                        std::size_t chunk) {
    std::FILE* file = openBytes(bytes);
    if (file == nullptr) std::abort();
    startMarkerReader(&reader, file, chunk);
    for (const Call& want : expected) {
        int integer = 0;
        float value = 0.0f;
        const int count = readMarkerRecord(&reader, &integer, &value);
        const long position = static_cast<long>(markerReaderOffset(&reader));
        if (count != want.count || integer != want.integer || bitsOf(value) != want.valueBits ||
            position != want.position) {
            std::fprintf(stderr,
                         "buffer %zu: reader gave %d, %d, 0x%08x at %ld; "
                         "fscanf gave %d, %d, 0x%08x at %ld\n",
                         chunk, count, integer, bitsOf(value), position, want.count,
                         want.integer, want.valueBits, want.position);
            std::abort();
        }
    }
    std::fclose(file);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<char> bytes(data, data + size);
    const std::vector<Call> expected = readWithFscanf(&bytes);
    expectReaderAgrees(&bytes, expected, 1 + size % 7);
    expectReaderAgrees(&bytes, expected, MARKER_READER_BUFFER);
    return 0;
}
