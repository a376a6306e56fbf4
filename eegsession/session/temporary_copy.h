// Windows only: a file of our own in the system's temporary folder.
#pragma once

#include <cstdio>

// A new file in the system's temporary folder, open for writing and reading,
// deleted by the system when it is closed; null on failure.
std::FILE* openTemporaryCopy();
