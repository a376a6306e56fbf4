// The bands verb: what the signal holds, window by window (bands.tsv) and
// interval by interval (bands-intervals.tsv).
#pragma once

#include "frame/command_line.h"

Verb bandsVerb();

// The intervals table beside `output`: its name with "-intervals" before
// its extension.
std::filesystem::path intervalsOutputPath(const std::filesystem::path& output);
