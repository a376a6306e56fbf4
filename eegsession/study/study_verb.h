// The study verb: a BIDS dataset's recordings in one table and one page,
// condition by condition.
#pragma once

#include "frame/command_line.h"

Verb studyVerb();
