// The command line against a table of two made-up verbs: what each command
// line runs, prints and returns.
#include "frame/command_line.h"

#include <gtest/gtest.h>

#include "../../bandstats/case_name.h"
#include "frame/messages.h"

namespace {

// The null first field means the option has no short form; the third names its value in the usage
// line.
const VerbOption LEVEL_OPTION = {nullptr, "--level", "N", "how far"};
// The final true makes the option required, which the usage line shows by leaving out the
// brackets.
const VerbOption NEEDED_LEVEL_OPTION = {nullptr, "--level", "N", "how far (required)", true};
// A null value name makes this a flag, so "--quiet=yes" is an error.
const VerbOption QUIET_FLAG = {nullptr, "--quiet", nullptr, "say nothing"};

// What the last verb to run was given. run() clears it before each command line, so a null verb
// afterwards means that recordRun was not reached.
Invocation lastRun{nullptr, {}, {}};

int recordRun(const Invocation& invocation) {
    lastRun = invocation;
    return EXIT_DONE;
}

// Has no return statement because failAt does not return; runCommandLine has to turn the failure
// into a message and an exit status.
int failRun(const Invocation&) { failAt("in.txt", 7, "what is wrong"); }

// A verb may reject a value itself. The error must end like one found while parsing, with the same
// status and the pointer to the verb's help.
int refuseRun(const Invocation&) { throw CommandLineError{"bad level"}; }

const std::vector<Verb>& testVerbs() {
    // Static, because lastRun keeps a pointer to the verb it was given, and the tests follow it
    // after runCommandLine has returned.
    static const std::vector<Verb> verbs = {
        {"copy", "copies", "Copies the session.", "copy.out",
         {OUTPUT_OPTION, MARKERS_OPTION, LEVEL_OPTION}, recordRun},
        {"fail", "fails", "Fails on bad input.", "fail.out", {}, failRun},
        {"refuse", "refuses", "Refuses its option.", "refuse.out", {}, refuseRun},
        {"need", "needs its level", "Needs its level.", nullptr, {NEEDED_LEVEL_OPTION, QUIET_FLAG},
         recordRun}};
    return verbs;
}

struct Outcome {
    int status;
    std::string out;
    std::string err;
};

// Runs one command line as main would and collects its status and both output streams. The
// arguments come by value, as the program's name is put in front of them.
Outcome run(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), "eegsession");
    std::vector<char*> argv;
    // The pointers reach into the strings themselves, so they are taken only after the insertion,
    // which can move the strings.
    for (std::string& argument : arguments) argv.push_back(&argument[0]);
    lastRun = Invocation{nullptr, {}, {}};
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    const int status = runCommandLine(static_cast<int>(argv.size()), argv.data(), testVerbs());
    // Both captures have to end on each run, whether or not the test looks at the text, since
    // GoogleTest allows only one capture of a stream at a time.
    std::string out = ::testing::internal::GetCapturedStdout();
    std::string err = ::testing::internal::GetCapturedStderr();
    return {status, out, err};
}

struct WrongCase {
    const char* what;
    std::vector<std::string> arguments;
    const char* message;
    // An error found before a verb is known points to the general help, a later one to the help of
    // that verb.
    const char* hint;  // the command whose help the last line points to
};

void PrintTo(const WrongCase& c, std::ostream* out) { *out << c.what; }

class WrongCommandLine : public ::testing::TestWithParam<WrongCase> {};

TEST_P(WrongCommandLine, SaysWhatIsWrongAndPointsToHelp) {
    const Outcome outcome = run(GetParam().arguments);
    EXPECT_EQ(outcome.status, EXIT_WRONG_COMMAND_LINE);
    EXPECT_EQ(outcome.out, "");
    // Compares all of standard error, so an extra line or a message printed twice fails too.
    EXPECT_EQ(outcome.err, std::string("eegsession: ") + GetParam().message + "\nTry '" +
                               GetParam().hint + " --help'.\n");
    // Holds for the refuse case as well, whose function does run but throws without recording
    // anything.
    EXPECT_EQ(lastRun.verb, nullptr);
}

// The short and long forms count as one option, so "-o a --output b" is given twice, and the
// message names the second spelling. An empty value after "=" counts as missing.
INSTANTIATE_TEST_SUITE_P(
    Cases, WrongCommandLine,
    ::testing::Values(
        WrongCase{"nothing", {}, "no verb given", "eegsession"},
        WrongCase{"unknown verb", {"edit"}, "unknown verb 'edit'", "eegsession"},
        WrongCase{"unknown option first", {"--frobnicate"}, "unknown option '--frobnicate'",
                  "eegsession"},
        WrongCase{"option of another verb", {"fail", "--markers", "m"},
                  "unknown option '--markers' for fail", "eegsession fail"},
        WrongCase{"missing value", {"copy", "dir", "-o"}, "option '-o' needs a value",
                  "eegsession copy"},
        WrongCase{"empty joined value", {"copy", "--markers="}, "option '--markers' needs a value",
                  "eegsession copy"},
        WrongCase{"option twice", {"copy", "-o", "a", "--output", "b"},
                  "option '--output' given twice", "eegsession copy"},
        WrongCase{"two session folders", {"copy", "one", "two"},
                  "more than one SESSION_DIR: 'two'", "eegsession copy"},
        WrongCase{"value to a flag", {"need", "--quiet=yes"}, "option '--quiet' takes no value",
                  "eegsession need"},
        WrongCase{"verb refuses a value", {"refuse"}, "bad level", "eegsession refuse"}),
    NameByWhat());

TEST(CommandLine, VerbGetsTheFolderAndItsOptionsInAnyOrder) {
    // The folder stands between options, and values come both as a separate argument and joined
    // with "=".
    const Outcome outcome = run({"copy", "--level", "3", "session", "--markers=m.txt", "-o", "x"});
    EXPECT_EQ(outcome.status, EXIT_DONE);
    ASSERT_NE(lastRun.verb, nullptr);
    EXPECT_STREQ(lastRun.verb->name, "copy");
    EXPECT_EQ(lastRun.sessionDir, std::filesystem::path("session"));
    EXPECT_EQ(lastRun.value("--level"), "3");
    EXPECT_EQ(lastRun.value("--markers"), "m.txt");
    EXPECT_EQ(outputPath(lastRun), std::filesystem::path("x"));
}

TEST(CommandLine, DefaultFilesLieInTheSessionFolder) {
    run({"copy", "session"});
    ASSERT_NE(lastRun.verb, nullptr);
    EXPECT_EQ(outputPath(lastRun), std::filesystem::path("session") / "copy.out");
    const SessionFile markers = sessionFile(lastRun, MARKERS_OPTION, "markers.txt");
    EXPECT_EQ(markers.path, std::filesystem::path("session") / "markers.txt");
    // named tells a path given on the command line from the default one.
    EXPECT_FALSE(markers.named);
    // Without a folder the session path is empty, so the default output is plain "copy.out",
    // relative to the current directory.
    run({"copy", "--markers", "elsewhere.txt"});
    const SessionFile named = sessionFile(lastRun, MARKERS_OPTION, "markers.txt");
    EXPECT_EQ(named.path, std::filesystem::path("elsewhere.txt"));
    EXPECT_TRUE(named.named);
    EXPECT_EQ(outputPath(lastRun), std::filesystem::path("copy.out"));
}

TEST(CommandLine, DoubleDashEndsTheOptions) {
    // Without the "--" a folder whose name starts with a dash would be taken for an option.
    run({"copy", "--", "-folder"});
    ASSERT_NE(lastRun.verb, nullptr);
    EXPECT_EQ(lastRun.sessionDir, std::filesystem::path("-folder"));
}

TEST(CommandLine, BadInputIsPrintedOnceWithFileAndLine) {
    const Outcome outcome = run({"fail"});
    EXPECT_EQ(outcome.status, EXIT_BAD_INPUT);
    EXPECT_EQ(outcome.err, "eegsession: in.txt:7: what is wrong\n");
    EXPECT_EQ(outcome.out, "");
}

TEST(CommandLine, HelpGoesToStandardOutput) {
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"--help"}, std::vector<std::string>{"-h"}}) {
        const Outcome outcome = run(arguments);
        EXPECT_EQ(outcome.status, EXIT_DONE);
        EXPECT_EQ(outcome.err, "");
        // Position 0 means that the output starts with this line, not just that it holds it.
        EXPECT_EQ(outcome.out.find("Usage: eegsession VERB [SESSION_DIR] [options]\n"), 0u);
        // The names are padded to the longest one, "refuse", plus two blanks, so "copy" is
        // followed by four.
        EXPECT_NE(outcome.out.find("  copy    copies\n"), std::string::npos);
        EXPECT_NE(outcome.out.find("  refuse  refuses\n"), std::string::npos);
    }
}

TEST(CommandLine, VerbHelpListsItsOptions) {
    const Outcome outcome = run({"copy", "dir", "--help"});
    EXPECT_EQ(outcome.status, EXIT_DONE);
    EXPECT_EQ(outcome.err, "");
    // Asking for help must keep the verb from running, even though the command line is otherwise
    // complete.
    EXPECT_EQ(lastRun.verb, nullptr);
    EXPECT_EQ(outcome.out.find("Usage: eegsession copy [SESSION_DIR] [-o FILE] [--markers FILE] "
                               "[--level N]\n\nCopies the session.\n"),
              0u);
    EXPECT_NE(outcome.out.find("--level N"), std::string::npos);
    // The help also has to name the verb's default output file, which comes from its table entry
    // and not from its options.
    EXPECT_NE(outcome.out.find("copy.out"), std::string::npos);
}

TEST(CommandLine, UsageShowsARequiredOptionWithoutBracketsAndAFlagWithoutValue) {
    // The required --level is missing here, yet asking for help must succeed and not complain
    // about it.
    const Outcome outcome = run({"need", "--help"});
    EXPECT_EQ(outcome.status, EXIT_DONE);
    EXPECT_EQ(outcome.out.find("Usage: eegsession need [SESSION_DIR] --level N [--quiet]\n\n"
                               "Needs its level.\n\nOptions:\n"),
              0u);
}

TEST(CommandLine, VersionIsTheProjects) {
    const Outcome outcome = run({"--version"});
    EXPECT_EQ(outcome.status, EXIT_DONE);
    EXPECT_EQ(outcome.out, std::string("eegsession ") + EEGSESSION_VERSION + "\n");
}

}  // namespace
