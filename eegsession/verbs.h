// The table of eegsession's verbs: adding one is an entry here plus its own
// run function and option set.
#pragma once

#include <vector>

#include "frame/command_line.h"

const std::vector<Verb>& eegsessionVerbs();
