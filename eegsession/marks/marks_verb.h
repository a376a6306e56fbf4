// The marks verb: the conditions marked live with eegsession watch
// (marks.tsv) turned into the analyser's intervals file.
#pragma once

#include "frame/command_line.h"

Verb marksVerb();
