// Where the recorder dropped poor signal, as the page shows it: a clause
// in the line under the title with the total and its share of the clock time, and a mark
// under the time axis at the onset of every window that lost more than 1 s.
#pragma once

#include <string>

#include "view/page_chart.h"
#include "view/signal_columns.h"

extern const char* const DROPPED_STYLE;

// The sentence, to end the line of the page's sources; empty without window files.
std::string droppedSentence(const PageSignal* signal);

// The marks, their tips on the line at `y`; empty without window files.
std::string droppedMarks(const PageSignal* signal, const ChartAxis& axis, double y);
