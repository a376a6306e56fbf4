// Rounding decides here: a range below RELATIVE_RESOLUTION of its values'
// magnitude is rounding, not data, and a step that is no bigger than an ulp
// of the values would repeat a tick, so the loop is bounded by MAX_TICKS and
// each tick must rise above the one before.
#include "study/chart_axis.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace {

const double RELATIVE_RESOLUTION = 1e-12;
const double PADDING = 0.06;         // of the range, each side
const double PADDING_AROUND = 0.05;  // of the ceiling, each side of a single value

bool isNegligible(double low, double high) {
    const double magnitude = std::max(std::fabs(low), std::fabs(high));
    return high - low <= RELATIVE_RESOLUTION * magnitude || !(high - low > 0.0);
}

// 1, 2 or 5 times a power of ten, at least a fifth of the range (given as
// its fifth); 0 when there is none.
double tickStep(double fifth) {
    if (!(fifth > 0.0) || !std::isfinite(fifth)) return 0.0;
    const double power = std::pow(10.0, std::floor(std::log10(fifth)));
    for (const double m : {1.0, 2.0, 5.0, 10.0}) {
        if (m * power >= fifth && std::isfinite(m * power)) return m * power;
    }
    return fifth;
}

std::string fixedText(double value, int decimals) {
    char buffer[400];  // the largest double has 309 digits before the point
    const std::to_chars_result result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    std::string text(buffer, result.ptr);
    if (text.find('.') != std::string::npos) {
        text.erase(text.find_last_not_of('0') + 1);
        if (text.back() == '.') text.pop_back();
    }
    if (text == "-0") text = "0";
    return text;
}

}  // namespace

AxisRange axisRange(double low, double high, double ceiling) {
    const AxisRange whole{0.0, ceiling};
    if (!(low <= high) || !std::isfinite(low) || !std::isfinite(high)) return whole;
    double padded = 0.0;
    if (isNegligible(low, high)) {
        const double middle = low + (high - low) / 2.0;
        low = middle;
        high = middle;
        padded = PADDING_AROUND * ceiling;
    } else {
        padded = PADDING * (high / 2.0 - low / 2.0) * 2.0;
    }
    const AxisRange range{std::max(0.0, low - padded), std::min(ceiling, high + padded)};
    if (!(range.low < range.high) || isNegligible(range.low, range.high)) return whole;
    return range;
}

std::vector<double> axisTicks(double low, double high) {
    std::vector<double> ticks;
    if (!std::isfinite(low) || !std::isfinite(high) || low > high) return ticks;
    const double range = high - low;
    const double step = tickStep(std::isfinite(range) ? range / 5.0 : high / 5.0 - low / 5.0);
    if (step == 0.0) {
        ticks.push_back(low);
        if (high > low) ticks.push_back(high);
        return ticks;
    }
    const double first = std::ceil(low / step);
    const double tolerance = 1e-9 * step;
    for (int k = 0; k < MAX_TICKS; ++k) {
        const double value = (first + k) * step;
        if (!(value <= high + tolerance)) break;
        if (ticks.empty() || value > ticks.back()) ticks.push_back(value);
    }
    return ticks;
}

std::vector<std::string> tickLabels(const std::vector<double>& ticks) {
    const int decimals[] = {4, 6, 8, 10, 12, 14, 17};
    std::vector<std::string> labels;
    for (const int places : decimals) {
        labels.clear();
        bool distinct = true;
        for (const double tick : ticks) {
            labels.push_back(fixedText(tick, places));
            distinct = distinct && (labels.size() < 2 || labels[labels.size() - 2] != labels.back());
        }
        if (distinct) break;
    }
    return labels;
}
