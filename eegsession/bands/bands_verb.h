// The bands verb: what the signal holds, window by window (bands.tsv) and
// interval by interval (bands-intervals.tsv).
#pragma once

#include "frame/command_line.h"

Verb bandsVerb();
