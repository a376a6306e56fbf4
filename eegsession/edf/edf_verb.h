// The edf verb: its entry in the verb table and its run function.
#pragma once

#include "frame/command_line.h"

extern const VerbOption START_OPTION;

Verb edfVerb();
