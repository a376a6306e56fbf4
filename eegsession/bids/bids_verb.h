// The bids verb: its entry in the verb table and its run function.
#pragma once

#include "frame/command_line.h"

Verb bidsVerb();
