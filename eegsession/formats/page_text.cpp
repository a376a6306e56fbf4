// Number formatting for the page, by the standard library's to_chars so
// that no locale enters, and the rough width of a label.
#include "formats/page_text.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

double textWidthEm(const std::string& utf8) {
    double width = 0.0;
    for (const char ch : utf8) {
        const unsigned char c = static_cast<unsigned char>(ch);
        if ((c & 0xC0) == 0x80) continue;  // a continuation byte
        // Scripts from U+1100 on (CJK above all) draw about twice as wide.
        width += c >= 0xE1 ? 1.0 : 0.6;
    }
    return width;
}

std::string fourDecimals(double value) {
    // The largest double has 309 digits before the point.
    char buffer[400];
    const std::to_chars_result result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 4);
    std::string text(buffer, result.ptr);
    if (text.find('.') != std::string::npos) {
        text.erase(text.find_last_not_of('0') + 1);
        if (text.back() == '.') text.pop_back();
    }
    // Negative zero is no value below 0; a tiny negative value keeps its sign.
    if (text == "-0" && !(value < 0.0)) text = "0";
    return text;
}

std::string markerValueText(float value) { return fourDecimals(static_cast<double>(value)); }

std::string coordinate(double value) {
    const long long tenths = std::llround(value * 10.0);
    const long long magnitude = std::llabs(tenths);
    std::string text = tenths < 0 ? "-" : "";
    text += std::to_string(magnitude / 10);
    if (magnitude % 10 != 0) text += "." + std::to_string(magnitude % 10);
    return text;
}

std::string clockText(long long seconds) {
    const bool negative = seconds < 0;
    const unsigned long long total =
        negative ? 0ULL - static_cast<unsigned long long>(seconds) : static_cast<unsigned long long>(seconds);
    const unsigned long long hours = total / 3600, minutes = total / 60 % 60, rest = total % 60;
    auto twoDigits = [](unsigned long long n) {
        return std::string(n < 10 ? "0" : "") + std::to_string(n);
    };
    std::string text = negative ? "-" : "";
    if (hours > 0) {
        text += std::to_string(hours) + ":" + twoDigits(minutes);
    } else {
        text += std::to_string(minutes);
    }
    return text + ":" + twoDigits(rest);
}
