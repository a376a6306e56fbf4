// The edf verb: its entry in the verb table and its run function.
#pragma once

#include <optional>
#include <string>

#include "edf/edf_export.h"
#include "frame/command_line.h"

extern const VerbOption START_OPTION;
extern const VerbOption CHANNEL_OPTION;

// --start as given, or nothing; throws CommandLineError for a malformed one.
std::optional<EdfStart> startOption(const Invocation& invocation);

// --channel as given, or the default label; throws CommandLineError for a
// name that is not one.
std::string channelOption(const Invocation& invocation);

// "2 windows, 5820 samples (11.3671875 s), 3 markers, 2 intervals".
std::string exportCounts(const EdfExportSummary& summary);

Verb edfVerb();
