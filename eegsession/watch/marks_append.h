// The one write of eegsession watch: a mark appended to marks.tsv. The file
// is opened for each mark and closed again, so that a spreadsheet may open
// it meanwhile (on Windows it is opened sharing reading and writing). A last
// line without its line end was a write cut short and never acknowledged:
// it is taken off before the append. The line goes out in one write and is
// on the disk (fsync, FlushFileBuffers) before this returns, so a mark the
// page has shown survives a kill or a power cut. Chosen by CMake:
// marks_append_posix.cpp, marks_append_windows.cpp.
#pragma once

#include <filesystem>
#include <string>

// Appends `line` (with its LF), after `header` (with its LF) when the file
// is new or holds no whole line. Returns an empty text when the line is on
// the disk, else why not (the system's words); a failed write leaves no part
// of the line behind where the system lets it be taken off.
std::string appendMarkLine(const std::filesystem::path& path, const std::string& header,
                           const std::string& line);
