// The view verb: one HTML page of a session, drawn from its markers file,
// its intervals file and the analyser's report, each used when it is there
// (the markers file is required).
#pragma once

#include "frame/command_line.h"

extern const VerbOption REPORT_OPTION;

// The verb's entry for the table in verbs.cpp.
Verb viewVerb();
