// Feeds any bytes to the intervals reader as an intervals file. Beyond what
// the sanitizers catch, a load must keep within the table: at most 99
// intervals, and every loaded description slot filled to its 100 characters
// (text is copied only up to a NUL byte, so no slot may hold one).
#include <cstring>

#include "fuzz_input.h"
#include "intervals.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzinput::silenceStdout();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::FILE* file = fuzzinput::openBytes(data, size);
    static IntervalTable table;
    std::memset(&table, 0, sizeof table);
    loadIntervals(file, &table, "intervals.txt");
    std::fclose(file);
    if (table.count < 0 || table.count > MAX_INTERVALS) std::abort();
    for (int k = 1; k <= table.count; ++k) {
        if (std::memchr(table.description[k], '\0', DESCRIPTION_SLOT) != nullptr) std::abort();
    }
    return 0;
}
