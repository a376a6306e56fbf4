// Closing a file the recorder wrote. A write that failed in the middle of a
// file leaves the stream's error flag set and the file cut short; a close
// that succeeds afterwards must not make it count as written.
#pragma once

#include <cstdio>

// Closes `file`, always; false if any write to it failed or the close did.
bool closeChecked(std::FILE* file);
