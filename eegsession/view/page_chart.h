// The page's chart: the index over time as inline SVG, with the thresholds,
// the intervals in lanes above it, invalid markers on their own strip and
// values outside 0..1 clipped and flagged.
#pragma once

#include <string>

#include "view/page.h"

std::string chartSvg(const PageInput& input);

// The chart's time axis, for the panels drawn under it: seconds 0 to
// endSeconds over `width` user units from `left`, in a picture `totalWidth` wide.
struct ChartAxis {
    double left;
    double width;
    double endSeconds;
    double totalWidth;
};

ChartAxis chartAxis(const PageInput& input);

// The intervals' shades over the band of the picture from `top`, `height`
// high, where the chart puts them and in its colours; `kind` is their class.
std::string intervalShades(const PageInput& input, const char* kind, double top, double height);

// A tick's label on the time axis: whole minutes, or hours with " h".
std::string timeTickLabel(long long seconds, long long step);

// The ticks of the time axis: a round step in seconds (whole minutes or
// hours) that gives at most ten steps over `spanSeconds`.
long long tickStepSeconds(long long spanSeconds);
