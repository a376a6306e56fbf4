// The watch verb: follows a session folder while the recorder and the
// companion write into it, and serves a live page of it to a browser.
#pragma once

#include "frame/command_line.h"

Verb watchVerb();
