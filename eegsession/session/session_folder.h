// What a verb checks of the session as a whole before it reads anything: the
// folder is there, it holds the recorder's windows when the verb needs them,
// and the markers file belongs to this recording. The companion appends to
// markers.txt, so a folder recorded in twice holds both recordings' markers.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

#include "frame/session_file.h"

// Throws SessionError when SESSION_DIR (empty: the current folder) does not
// exist or is not a folder.
void requireSessionFolder(const std::filesystem::path& sessionDir);

// As above, and when it holds no window_files/w1, saying that `verb` needs
// the folder that holds window_files/. Returns how many window files there are.
int requireWindowFiles(const std::filesystem::path& sessionDir, const std::string& verb);

// Throws SessionError when the session has window files and `markers` holds
// more records than there are of them.
void refuseEarlierMarkers(const SessionFile& markers, std::size_t records, int windows);
