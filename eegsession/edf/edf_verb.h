// The edf verb: its entry in the verb table and its run function.
#pragma once

#include <optional>
#include <string>

#include "edf/edf_export.h"
#include "frame/command_line.h"

extern const VerbOption START_OPTION;

// --start as given, or nothing; throws CommandLineError for a malformed one.
std::optional<EdfStart> startOption(const Invocation& invocation);

// "2 windows, 5820 samples (11.3671875 s), 3 markers, 2 intervals".
std::string exportCounts(const EdfExportSummary& summary);

Verb edfVerb();
