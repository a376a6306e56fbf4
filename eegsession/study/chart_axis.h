// A chart's vertical axis: the range drawn for the values it shows, and its
// ticks. Both are computed from the range's magnitude, never by counting in
// steps, so values a few units in the last place apart, or near the largest
// double, give a bounded axis as ordinary ones do.
#pragma once

#include <string>
#include <vector>

// At most this many ticks, whatever the range.
const int MAX_TICKS = 12;

struct AxisRange {
    double low;
    double high;  // above low
};

// The range drawn for values within [low, high] (low > high: there are none),
// padded, kept inside [0, ceiling]. A range of zero, or one too small to tell
// from rounding beside the values' magnitude, is drawn around the value.
AxisRange axisRange(double low, double high, double ceiling);

// The ticks in [low, high]: multiples of 1, 2 or 5 times a power of ten,
// about a fifth of the range apart, in increasing order, at most MAX_TICKS.
std::vector<double> axisTicks(double low, double high);

// The ticks' labels: four decimals with trailing zeros trimmed, as the page
// writes its figures, or as many more as it takes to tell neighbours apart.
std::vector<std::string> tickLabels(const std::vector<double>& ticks);
