// A float is written as its own shortest text, not its double's: 0.1f is
// "0.1", not "0.10000000149011612".
#include "formats/number_text.h"

#include <charconv>

namespace {

template <typename Number>
std::string shortestText(Number value) {
    char text[32];
    const std::to_chars_result result = std::to_chars(text, text + sizeof text, value);
    return std::string(text, result.ptr);
}

}  // namespace

std::string numberText(double value) { return shortestText(value); }

std::string floatText(float value) { return shortestText(value); }
