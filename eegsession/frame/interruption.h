// Ctrl+C (and SIGTERM where there is one) during a long job: the handler only
// sets a flag, and the job looks at it between pieces of work and throws, so
// that the output's temporary file is removed on the ordinary way out.
#pragma once

void watchForInterruption();
bool interruptionRequested();

// Forgets a request, for a job that starts over after one.
void clearInterruption();

// Throws SessionError when an interruption was requested.
void stopIfInterrupted();
