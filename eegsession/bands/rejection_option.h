// --reject UV, shared by the verbs that compute Welch's spectra (bands,
// study), so a session and a study can be read with the same artefact rule:
// a 2 s segment whose peak to peak exceeds UV microvolts is left out.
#pragma once

#include "frame/command_line.h"

extern const VerbOption REJECT_OPTION;

// The limit in uV, or NO_REJECTION without the option. Throws
// CommandLineError for a value that is not a positive number.
double rejectionLimit(const Invocation& invocation);
