// The refusal check: after any notes, the one message, and nothing else.
#include "verb_cases.h"

#include <gtest/gtest.h>

namespace eegtest {

namespace fs = std::filesystem;

// Standard error is not part of the RunResult used here but is read back through the folder, so
// the run has to come first.
VerbOutcome runVerbIn(const fs::path& program, const fs::path& folder, const Arguments& arguments) {
    const RunResult result = runProgram(program, folder, "", arguments);
    return {result.status, result.output, standardErrorOf(folder)};
}

// Expected messages use this form with the system's separator, while the files of a case are named
// with a plain slash.
std::string windowName(int k) {
    return std::string("window_files") + kPathSeparator + "w" + std::to_string(k);
}

// A count of zero or less gives an empty text.
std::string windowLines(int count, const std::string& line) {
    std::string text;
    for (int k = 0; k < count; ++k) text += line;
    return text;
}

// Each row holds the label, the files, the arguments after the verb, the exit status and the
// message. A message that ends in a newline is matched to the end of its line; one without, such
// as the one for "hello", fixes only the beginning. Line numbers count from 1 and name the first
// line at fault: 5121 lines fail at 5121, while a middle window of 4000 lines fails at 4001, where
// the next line should have been.
std::vector<BadSession> windowReaderRefusals(std::vector<BadSession> own) {
    const auto lines = [](int count) { return windowLines(count); };
    const std::string w1 = "window_files/w1", w2 = "window_files/w2";
    std::vector<BadSession> cases = {
        {"no first window", {{w2, lines(10)}}, {}, 1,
         "eegsession: " + windowName(1) + ": not found: VERB needs the session folder, the one "
         "that holds window_files/\n"},
        {"session folder missing", {}, {"nowhere"}, 1, "eegsession: nowhere: does not exist\n"},
        {"session folder a file", {{"plain", "text\n"}}, {"plain"}, 1,
         "eegsession: plain: is not a folder\n"},
        {"line that does not read", {{w1, "21.97\t0\n-0.22\t0\n21.97 0\n"}}, {}, 1,
         "eegsession: " + windowName(1) +
             ":3: does not read as a window line (microvolts with a tab and 0)\n"},
        {"text in a window", {{w1, lines(7) + "hello\r\n"}}, {}, 1,
         "eegsession: " + windowName(1) + ":8: does not read as a window line"},
        {"window short before the last",
         {{w1, lines(5120)}, {w2, lines(4000)}, {"window_files/w3", lines(10)}}, {}, 1,
         "eegsession: " + windowName(2) + ":4001: window ends after 4000 lines; only "
         "the last window may hold fewer than 5120\n"},
        {"window too long", {{w1, lines(5121)}}, {}, 1,
         "eegsession: " + windowName(1) + ":5121: more than 5120 lines\n"},
        {"value beyond the range", {{w1, lines(3) + "7200.00\t0\n"}}, {}, 1,
         "eegsession: " + windowName(1) + ":4: 7200.00 uV lies outside what the EDF "
         "signal holds (-7200 to 7171.875 uV)\n"},
        {"bad interval record", {{w1, lines(10)}, {"intervals.txt", "0 10 0 0 0 0 a\r\n10 2x\r\n"}},
         {}, 1, "eegsession: intervals.txt:2: record 2 is invalid"},
        {"named intervals file missing", {{w1, lines(10)}}, {"--intervals", "nope.txt"}, 1,
         "eegsession: nope.txt: cannot open for reading: "},
        {"output into the window folder", {{w1, lines(10)}}, {"-o", "window_files/w9"}, 1,
         "eegsession: window_files/w9: is one of the session's own files; not overwritten\n"}};
    // The verb's own cases go last and pass through the same check as the shared ones.
    cases.insert(cases.end(), own.begin(), own.end());
    return cases;
}

// The rows give more marker records than window files, and otherwise well-formed windows, so that
// the count is what gets refused. It is records that count, not their numbers: "1 0.5" and "1
// 0.25" make 2 markers against 1 window file.
std::vector<BadSession> earlierMarkersRefusals(const Arguments& needed) {
    const std::string w1 = "window_files/w1", w2 = "window_files/w2";
    // A window before the last must have all 5120 lines, or the run could be refused for a short
    // window instead.
    const std::string full = windowLines(5120);
    const std::string advice =
        ": the file holds an earlier recording's markers too; move markers.txt aside before "
        "recording, or give --markers a file of this recording's markers\n";
    // The copy keeps the needed arguments first and adds the option. In its case markers.txt holds
    // just 1 marker for 2 windows, so the 4 in the message can only come from earlier.txt.
    Arguments named = needed;
    named.insert(named.end(), {"--markers", "earlier.txt"});
    return {
        {"one marker more than windows",
         {{w1, full}, {w2, windowLines(10)}, {"markers.txt", "1 0.5\n2 0.5\n3 0.5\n"}}, needed, 1,
         "eegsession: markers.txt: holds 3 markers but the session has 2 window files" + advice},
        {"two recordings in one file",
         {{w1, windowLines(700)}, {"markers.txt", "1 0.5\n1 0.25\n"}}, needed, 1,
         "eegsession: markers.txt: holds 2 markers but the session has 1 window file" + advice},
        {"named markers file of an earlier recording",
         {{w1, full}, {w2, full}, {"markers.txt", "1 0.5\n"},
          {"earlier.txt", "1 0.5\n2 0.5\n3 0.5\n4 0.5\n"}},
         named, 1,
         "eegsession: earlier.txt: holds 4 markers but the session has 2 window files" + advice}};
}

// The checks are EXPECTs, which do not stop the function, so one run reports every way in which a
// refusal differs.
void expectRefusal(const fs::path& program, const std::string& verb, const BadSession& c,
                   const std::vector<std::string>& outputs) {
    const fs::path folder = freshFolder();
    // Made even for cases that list no window, so that "no first window" meets a folder that
    // exists but lacks w1.
    fs::create_directories(folder / "window_files");
    for (const auto& [name, bytes] : c.files) writeFile(folder / name, bytes);
    Arguments arguments{verb};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    const VerbOutcome run = runVerbIn(program, folder, arguments);
    std::string message = c.message;
    // Only the first VERB is replaced, and a message without one stays as it is.
    const std::size_t placeholder = message.find("VERB");
    if (placeholder != std::string::npos) message.replace(placeholder, 4, verb);
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.out, "");
    // Searching for the message anywhere lets notes come before it.
    EXPECT_NE(run.err.find(textMode(message)), std::string::npos) << run.err;
    // The message itself starts with "eegsession: ", so the search begins one character past its
    // last occurrence: found at 40, it looks from 41 and any hit is a second message. If the
    // message is absent, npos + 1 wraps to 0 and the whole text is searched.
    EXPECT_EQ(run.err.find("eegsession: ", run.err.rfind(textMode(message)) + 1),
              std::string::npos) << run.err;
    for (const std::string& output : outputs) EXPECT_FALSE(fs::exists(folder / output)) << output;
    // A name starting with a dot is taken as a temporary left behind.
    for (const std::string& name : namesIn(folder)) EXPECT_NE(name[0], '.') << name;
}

}  // namespace eegtest
