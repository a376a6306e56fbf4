// What every verb's process tests share: the run of the built program in a
// folder with what it printed, and the table of bad sessions, each refused
// with one message naming the file and the line at fault and leaving no
// output and no temporary.
#pragma once

#include <filesystem>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "process_runner.h"

namespace eegtest {

struct VerbOutcome {
    int status;
    std::string out;
    std::string err;
};

VerbOutcome runVerbIn(const std::filesystem::path& program, const std::filesystem::path& folder,
                      const Arguments& arguments);

// window_files/wK as the program names it on this system.
std::string windowName(int k);

// `count` copies of a window line.
std::string windowLines(int count, const std::string& line = "21.97\t0\n");

struct BadSession {
    const char* what;
    std::vector<std::pair<std::string, std::string>> files;  // name, bytes
    Arguments arguments;
    int status;
    std::string message;  // the error, or how it starts; VERB stands for the verb run
};

inline void PrintTo(const BadSession& c, std::ostream* out) { *out << c.what; }

// The refusals of every verb that reads the windows and the intervals file:
// the window reader's errors, a bad interval record, a named intervals file
// that does not open and an output into the window folder; then `own`.
std::vector<BadSession> windowReaderRefusals(std::vector<BadSession> own);

// A markers file that holds more records than the session has window files,
// the default one and one named by --markers, each refused naming both counts;
// `needed` are the arguments the verb cannot run without.
std::vector<BadSession> earlierMarkersRefusals(const Arguments& needed);

// Writes the case's files into a fresh folder with window_files/, runs
// `verb` with its arguments and checks the refusal; `outputs` must not exist.
void expectRefusal(const std::filesystem::path& program, const std::string& verb,
                   const BadSession& c, const std::vector<std::string>& outputs);

}  // namespace eegtest
