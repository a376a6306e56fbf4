// Which intervals the analyser's report can hold. The analyser takes the
// intervals in file order and in ten-second steps: marker k (from 1) opens
// the awaited interval when k is its start / 10, and the interval is left at
// the first marker from its end / 10 on, one step after its start at the
// least. An interval whose step has passed when it is awaited is never
// entered, and neither is any after it, so the report has no line for them.
#pragma once

#include <string>
#include <vector>

#include "view/page.h"

// The index in `intervals` of the first interval the analyser never enters,
// or -1 when it enters every one the recording reaches.
long long firstIntervalNeverEntered(const std::vector<PageInterval>& intervals);

// A note naming that interval and why, for the page; empty when there is none.
std::string neverEnteredNote(const std::vector<PageInterval>& intervals);
