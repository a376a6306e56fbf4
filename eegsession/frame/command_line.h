// The command line "eegsession VERB [SESSION_DIR] [options]": the verbs are a
// table (verbs.cpp), each with the options it takes; parsing, the help texts,
// the paths of the session's files and the exit status are done here for all
// of them. A verb's run function gets the parsed invocation and may throw
// SessionError, which is printed once and ends the run with EXIT_BAD_INPUT.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "frame/session_file.h"

struct VerbOption {
    const char* shortName;  // "-o", or nullptr
    const char* longName;   // "--markers"; the key of the parsed value
    const char* valueName;  // "FILE"; nullptr for a flag, which takes no value
    const char* help;
    bool required = false;  // shown without brackets in the usage line; the verb checks it
};

struct Invocation;

struct Verb {
    const char* name;
    const char* summary;        // one line in the general help
    const char* description;    // a paragraph in the verb's help
    const char* defaultOutput;  // the output's name in SESSION_DIR without -o, or nullptr
    std::vector<VerbOption> options;
    int (*run)(const Invocation& invocation);
    const char* operand = "SESSION_DIR";  // what the folder on the command line is
};

struct Invocation {
    const Verb* verb;
    std::filesystem::path sessionDir;  // as given; empty for the current folder
    std::map<std::string, std::string> values;  // by long option name

    bool has(const std::string& longName) const { return values.count(longName) != 0; }
    const std::string& value(const std::string& longName) const { return values.at(longName); }
};

// Options shared by the verbs; help texts name the default files in SESSION_DIR.
extern const VerbOption OUTPUT_OPTION;
extern const VerbOption MARKERS_OPTION;
extern const VerbOption INTERVALS_OPTION;

// `name` inside SESSION_DIR ("name" alone for the current folder).
std::filesystem::path inSession(const Invocation& invocation, const std::string& name);

// -o FILE, or the verb's default output in SESSION_DIR.
std::filesystem::path outputPath(const Invocation& invocation);

// The file of `option` when given (then it must open), else `defaultName` in
// SESSION_DIR (skipped with a note when it does not exist).
SessionFile sessionFile(const Invocation& invocation, const VerbOption& option,
                        const std::string& defaultName);

// Thrown by a verb for a wrong option value found after parsing (a malformed
// --start): printed with the hint to --help, status EXIT_WRONG_COMMAND_LINE.
struct CommandLineError {
    std::string what;
};

// Parses the arguments, runs the verb and returns the exit status.
int runCommandLine(int argc, char** argv, const std::vector<Verb>& verbs);
