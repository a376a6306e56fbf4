// Parsing of the command line, the help and version texts, and the one place
// where a verb's failure becomes an exit status.
#include "frame/command_line.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "frame/messages.h"

namespace fs = std::filesystem;

#ifndef EEGSESSION_VERSION
#error "EEGSESSION_VERSION must be defined by the build (the project's version)"
#endif

// Turns argv into the run of one verb. runCommandLine answers help and version requests, finds the
// verb by its exact name, lets parseVerbArguments fill an Invocation and passes that to runVerb,
// which maps exceptions to exit statuses. Values are stored under the long option name, so "-o x"
// and "--output=x" look the same to outputPath and sessionFile. The help texts and the parser read
// the same option tables, so an option added to a verb's table shows up in both.
const VerbOption OUTPUT_OPTION = {"-o", "--output", "FILE",
                                  "write FILE instead of the output named above"};
const VerbOption MARKERS_OPTION = {nullptr, "--markers", "FILE",
                                   "the markers file (default: markers.txt in SESSION_DIR)"};
const VerbOption INTERVALS_OPTION = {nullptr, "--intervals", "FILE",
                                     "the intervals file (default: intervals.txt in SESSION_DIR)"};

namespace {

const char* const PROGRAM = "eegsession";
// Width of the name column, not counting the two spaces that start each line.
const int HELP_COLUMN = 26;

struct Arguments {
    int count;
    char** values;
};

void printGeneralHelp(const std::vector<Verb>& verbs) {
    std::printf("Usage: %s VERB [SESSION_DIR] [options]\n", PROGRAM);
    std::printf("       %s VERB --help\n", PROGRAM);
    std::printf("       %s --help | --version\n\n", PROGRAM);
    std::printf("Works on a recorded session: the folder that holds window_files/, markers.txt\n"
                "and intervals.txt. SESSION_DIR defaults to the current folder; files named by\n"
                "options are relative to the current folder.\n\nVerbs:\n");
    for (const Verb& verb : verbs) std::printf("  %-8s%s\n", verb.name, verb.summary);
    std::printf("\nExit status: 0 done, 1 bad input or a failed write, 2 wrong command line.\n");
}

bool isFlag(const VerbOption& option) { return option.valueName == nullptr; }

// The short name is preferred when there is one: " [-o FILE]", but " [--markers FILE]". The
// leading space lets the caller append the pieces directly.
std::string optionUsage(const VerbOption& option) {
    const char* name = option.shortName != nullptr ? option.shortName : option.longName;
    const std::string text = isFlag(option) ? name : std::string(name) + " " + option.valueName;
    return option.required ? " " + text : " [" + text + "]";
}

void printVerbHelp(const Verb& verb) {
    std::string usage = std::string("Usage: ") + PROGRAM + " " + verb.name + " [" + verb.operand + "]";
    for (const VerbOption& option : verb.options) usage += optionUsage(option);
    std::printf("%s\n\n%s\n\n", usage.c_str(), verb.description);
    if (verb.defaultOutput != nullptr) {
        std::printf("Output: %s in %s unless -o is given.\n\n", verb.defaultOutput, verb.operand);
    }
    std::printf("Options:\n");
    for (const VerbOption& option : verb.options) {
        // Four spaces take the place of "-o, ", so the long names line up whether or not there is
        // a short one.
        std::string names = option.shortName != nullptr
                                ? std::string(option.shortName) + ", " + option.longName
                                : std::string("    ") + option.longName;
        if (!isFlag(option)) names += std::string(" ") + option.valueName;
        // Names that fill the column would run into the help text, so they get a line of their
        // own. "--channel NAME" with its indent is 18 characters and fits; --start with its
        // value's pattern is 33, and its help moves to the next line.
        if (names.size() >= static_cast<std::size_t>(HELP_COLUMN)) {
            std::printf("  %s\n  %-*s%s\n", names.c_str(), HELP_COLUMN, "", option.help);
        } else {
            std::printf("  %-*s%s\n", HELP_COLUMN, names.c_str(), option.help);
        }
    }
    std::printf("  %-*s%s\n", HELP_COLUMN, "-h, --help", "print this help and end");
}

bool isHelp(const char* argument) {
    return std::strcmp(argument, "--help") == 0 || std::strcmp(argument, "-h") == 0;
}

// Names must match in full, so "--mark" does not find "--markers". The pointer leads into
// verb.options and is valid only as long as the verb is.
const VerbOption* findOption(const Verb& verb, const std::string& name) {
    for (const VerbOption& option : verb.options) {
        if (name == option.longName || (option.shortName != nullptr && name == option.shortName)) {
            return &option;
        }
    }
    return nullptr;
}

// Fills `invocation` from the arguments after the verb; on a wrong command
// line returns what is wrong, else an empty text.
std::string parseVerbArguments(const Arguments& arguments, int first, Invocation* invocation) {
    // The caller must have set invocation->verb, since its table decides which options exist and
    // which take a value.
    const Verb& verb = *invocation->verb;
    // Kept apart from sessionDir, because an empty argument also counts as the folder and leaves
    // the path empty.
    bool sawDirectory = false;
    bool optionsEnded = false;
    for (int k = first; k < arguments.count; ++k) {
        const std::string argument = arguments.values[k];
        // Only the first "--" ends the options; a second one is taken as the folder's name.
        if (!optionsEnded && argument == "--") {
            optionsEnded = true;
            continue;
        }
        // A lone "-" and an empty argument are operands, not options; after "--" so is a name such
        // as "-data".
        if (optionsEnded || argument.empty() || argument[0] != '-' || argument == "-") {
            if (sawDirectory) return std::string("more than one ") + verb.operand + ": '" + argument + "'";
            invocation->sessionDir = argument;
            sawDirectory = true;
            continue;
        }
        const std::size_t equals = argument.find('=');
        // Only long options can be joined to a value. "--output=a=b" splits at the first '=' into
        // "--output" and "a=b", while "-o=x" is looked up whole and is unknown.
        const bool joined = argument.compare(0, 2, "--") == 0 && equals != std::string::npos;
        const std::string name = joined ? argument.substr(0, equals) : argument;
        const VerbOption* option = findOption(verb, name);
        if (option == nullptr) return "unknown option '" + name + "' for " + verb.name;
        // The check uses the long name, so "-o a --output b" is refused as a repetition too.
        if (invocation->has(option->longName)) return "option '" + name + "' given twice";
        if (isFlag(*option)) {
            if (joined) return "option '" + name + "' takes no value";
            // A flag is stored with an empty value, so that has() finds it.
            invocation->values[option->longName] = std::string();
            continue;
        }
        if (!joined && k + 1 >= arguments.count) return "option '" + name + "' needs a value";
        // ++k consumes the next argument whatever it looks like, so "--markers -x" names the file
        // "-x". The check above keeps the index below count.
        const std::string value = joined ? argument.substr(equals + 1) : arguments.values[++k];
        // Refuses both "--output=" and a separate empty argument, so a stored empty value can only
        // belong to a flag.
        if (value.empty()) return "option '" + name + "' needs a value";
        invocation->values[option->longName] = value;
    }
    return std::string();
}

// CommandLineError returns its own status at once; the SessionError and bad_alloc branches only
// print and fall through to EXIT_BAD_INPUT.
int runVerb(const Invocation& invocation) {
    try {
        return invocation.verb->run(invocation);
    } catch (const CommandLineError& error) {
        printCommandLineError(error.what, invocation.verb->name);
        return EXIT_WRONG_COMMAND_LINE;
    } catch (const SessionError& error) {
        printError(error);
    } catch (const std::bad_alloc&) {
        printError(SessionError("", 0, "out of memory"));
    }
    return EXIT_BAD_INPUT;
}

}  // namespace

fs::path inSession(const Invocation& invocation, const std::string& name) {
    return invocation.sessionDir.empty() ? fs::path(name) : invocation.sessionDir / name;
}

// A path given with -o is used as it stands, not placed inside SESSION_DIR. Without -o the verb's
// defaultOutput must not be nullptr, as it is made into a string.
fs::path outputPath(const Invocation& invocation) {
    if (invocation.has(OUTPUT_OPTION.longName)) return invocation.value(OUTPUT_OPTION.longName);
    return inSession(invocation, invocation.verb->defaultOutput);
}

SessionFile sessionFile(const Invocation& invocation, const VerbOption& option,
                        const std::string& defaultName) {
    // The second field records whether the user named the file, which decides if a missing one is
    // an error or is skipped.
    if (invocation.has(option.longName)) return {invocation.value(option.longName), true};
    return {inSession(invocation, defaultName), false};
}

int runCommandLine(int argc, char** argv, const std::vector<Verb>& verbs) {
    const Arguments arguments{argc, argv};
    if (argc < 2) {
        printCommandLineError("no verb given");
        return EXIT_WRONG_COMMAND_LINE;
    }
    const std::string first = argv[1];
    if (isHelp(argv[1])) {
        printGeneralHelp(verbs);
        return EXIT_DONE;
    }
    if (first == "--version") {
        std::printf("%s %s\n", PROGRAM, EEGSESSION_VERSION);
        return EXIT_DONE;
    }
    for (const Verb& verb : verbs) {
        if (first != verb.name) continue;
        // Help is looked for before parsing, so "edf --unknown --help" prints the help instead of
        // an error. The search stops at "--", after which "--help" can be a folder's name.
        for (int k = 2; k < argc && std::strcmp(argv[k], "--") != 0; ++k) {
            if (isHelp(argv[k])) {
                printVerbHelp(verb);
                return EXIT_DONE;
            }
        }
        // The invocation points into `verbs`, which therefore has to outlive the run.
        Invocation invocation{&verb, fs::path(), {}};
        const std::string wrong = parseVerbArguments(arguments, 2, &invocation);
        if (!wrong.empty()) {
            printCommandLineError(wrong, verb.name);
            return EXIT_WRONG_COMMAND_LINE;
        }
        return runVerb(invocation);
    }
    // For an empty first argument first[0] is the terminating null character, so it is reported as
    // an unknown verb.
    printCommandLineError(first[0] == '-' ? "unknown option '" + first + "'"
                                          : "unknown verb '" + first + "'");
    return EXIT_WRONG_COMMAND_LINE;
}
