// The page's signal panel under the index chart, on its time axis: the
// spectrogram from 1 to 45 Hz (density in dB on the viridis map, with its
// scale), the relative delta, theta, alpha, beta and gamma as lines below
// it, the intervals shaded over both as over the chart, and the intervals'
// relative bands for the report table. Without window files
// the panel is a note saying that it needs them.
#pragma once

#include <string>

#include "view/page.h"

// Style rules of the panel, for the page's head.
extern const char* const SIGNAL_STYLE;

std::string signalPanel(const PageInput& input);

// The table's cells of relative bands: the head cells, and the cells of the
// interval with `number` (from 1), 0 for the whole recording, -1 for none (blank).
std::string bandShareHead(const PageInput& input);
std::string bandShareCells(const PageInput& input, long long number);
