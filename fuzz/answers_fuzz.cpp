// Reads any bytes as the dialogue's standard input: answer after answer,
// alternating the name and number capacities, each converted as the size and
// threshold answers are. An answer must fit its buffer with no line end in
// it, the size must be what atoi gives wherever atoi is defined, and the
// threshold the float nearest to what atof gives (an infinity beyond the
// floats, not a number for not a number), with the default for an empty
// answer alone.
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <limits>

#include "dialogue.h"
#include "fuzz_input.h"

namespace {

bool sameFloat(float a, float b) { return a == b || (std::isnan(a) && std::isnan(b)); }

// No float lies nearer to `exact` than `converted` does.
bool isNearestFloat(float converted, double exact) {
    const double error = std::fabs(static_cast<double>(converted) - exact);
    for (const float neighbour : {std::nextafter(converted, std::numeric_limits<float>::infinity()),
                                  std::nextafter(converted, -std::numeric_limits<float>::infinity())}) {
        if (std::isfinite(neighbour) && std::fabs(static_cast<double>(neighbour) - exact) < error) {
            return false;
        }
    }
    return true;
}

void checkThreshold(const char* answer) {
    const float low = convertThreshold(answer, DEFAULT_LOW_THRESHOLD);
    const float high = convertThreshold(answer, DEFAULT_HIGH_THRESHOLD);
    if (isEmptyAnswer(answer)) {
        if (low != DEFAULT_LOW_THRESHOLD || high != DEFAULT_HIGH_THRESHOLD) std::abort();
        return;
    }
    if (!sameFloat(low, high)) std::abort();
    const double exact = std::atof(answer);
    const double largest = static_cast<double>(std::numeric_limits<float>::max());
    if (std::isnan(exact)) {
        if (!std::isnan(low)) std::abort();
    } else if (exact > largest || exact < -largest) {
        if (!std::isinf(low) || (low > 0) != (exact > 0)) std::abort();
    } else if (!std::isfinite(low) || !isNearestFloat(low, exact)) {
        std::abort();
    }
}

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
    checkThreshold(answer);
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
