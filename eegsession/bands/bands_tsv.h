// The lines of bands.tsv and bands-intervals.tsv: tab-separated, a header
// line, LF line ends, "n/a" for a figure that does not exist. Numbers are
// the shortest decimals that read back as the same double (numberText).
#pragma once

#include <string>

#include "bands/interval_figures.h"
#include "session/window_times.h"

// A description as one TSV field: UTF-8, in double quotes (a quote doubled),
// with control characters such as a tab shown as their Unicode pictures.
std::string descriptionField(const std::string& bytes);

std::string windowHeader();
// `time`: the window's wall-clock span and dropped time, to the millisecond.
std::string windowLine(const WindowFigures& figures, const WindowTime& time);

std::string intervalHeader();
std::string intervalLine(long long number, const IntervalRecord& record, const SpanFigures& span);
// The line of the whole recording: interval n/a (so the column reads as
// numbers), description "all", from 0 s to its samples / 512 s.
std::string wholeRecordingLine(const SpanFigures& all);
