// Reads any bytes as the dialogue's standard input: answer after answer,
// alternating the name and number capacities, each converted as the size and
// threshold answers are. An answer must fit its buffer with no line end in
// it, and the size must be what atoi gives wherever atoi is defined.
#include <cerrno>
#include <climits>
#include <cstring>

#include "dialogue.h"
#include "fuzz_input.h"

namespace {

void checkAnswer(const char* answer, int capacity) {
    const void* terminator = std::memchr(answer, '\0', static_cast<std::size_t>(capacity));
    if (terminator == nullptr) std::abort();
    if (std::strchr(answer, '\n') != nullptr) std::abort();
    if (isEmptyAnswer(answer)) return;
    errno = 0;
    const long wide = std::strtol(answer, nullptr, 10);
    if (errno == 0 && wide >= INT_MIN && wide <= INT_MAX &&
        convertIntervalSize(answer) != std::atoi(answer)) {
        std::abort();
    }
    const float threshold = convertThreshold(answer, DEFAULT_LOW_THRESHOLD);
    static_cast<void>(threshold);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::FILE* in = fuzzinput::openBytes(data, size);
    // Guards on both sides show a write past the buffer even where the
    // sanitizer's redzone would not see one.
    char guarded[NAME_CAPACITY + 2];
    for (int k = 0; !std::feof(in) && k < 1000; ++k) {
        const int capacity = k % 2 == 0 ? NAME_CAPACITY : NUMBER_CAPACITY;
        guarded[0] = 'G';
        guarded[capacity + 1] = 'G';
        readAnswer(in, guarded + 1, capacity);
        if (guarded[0] != 'G' || guarded[capacity + 1] != 'G') std::abort();
        checkAnswer(guarded + 1, capacity);
    }
    std::fclose(in);
    return 0;
}
