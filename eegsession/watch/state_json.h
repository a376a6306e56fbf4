// The JSON texts the server sends: the state on one line, the markers and
// the intervals. Numbers are written in their shortest form that reads back
// to the same double; texts as UTF-8 (see session/text_encoding.h).
#pragma once

#include <string>
#include <vector>

#include "session/session_input.h"
#include "watch/watch_state.h"

std::string stateJson(const WatchState& state);

// [[k, x], ...] in the file's order.
std::string markersJson(const std::vector<Marker>& markers);

// [[start, end, "description"], ...].
std::string intervalsJson(const std::vector<IntervalRecord>& intervals);

// `bytes` as a JSON string, quotes included, for the other texts the server sends.
std::string jsonText(const std::string& bytes);
