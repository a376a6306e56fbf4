// eegsession: the session tool. Everything is in the library; see
// command_line.h for how a verb is chosen and run.
#include "frame/command_line.h"
#include "verbs.h"

int main(int argc, char** argv) { return runCommandLine(argc, argv, eegsessionVerbs()); }
