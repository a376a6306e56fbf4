// Datasets made by the bids verb, judged by readers we did not write: the
// official BIDS validator (no error, no warning but those about what only the
// laboratory can give), Python's json and csv readers, and MNE-Python reading
// every _eeg.edf, its annotations against the _events.tsv. Native only: the
// readers are Debian's and the validator is installed for this system.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

#include "../../bandstats/case_name.h"
#include "dataset_files.h"
#include "process_runner.h"
#include "session_fixture.h"

namespace {

namespace fs = std::filesystem;
using eegtest::readFile;
using eegtest::writeMakingFolders;

// A start of one-digit month and day, so that the validator sees acq_time's
// leading zeros; never the day the suite runs.
const char* const START = "2027-03-04 05:06:07";

// Runs the program to its end in folder, so the relative "ds" always lands in folder/ds and
// repeated calls add to the same dataset. ASSERT_EQ returns only from this helper: after a failed
// add, the calling case goes on with its next step.
void add(const fs::path& folder, const std::string& session, eegtest::Arguments options) {
    eegtest::Arguments arguments = {"bids", session, "--dataset", "ds", "--task", "rest",
                                    "--start", START};
    arguments.insert(arguments.end(), options.begin(), options.end());
    const eegtest::RunResult run = eegtest::runProgram(EEGSESSION_PROGRAM, folder, "", arguments);
    ASSERT_EQ(run.status, 0) << eegtest::standardErrorOf(folder);
}

// Passes when the checking script exits with 0 for the dataset. A missing validator fails the test
// instead of skipping it.
void checkDataset(const fs::path& dataset) {
    ASSERT_TRUE(fs::exists(BIDS_VALIDATOR))
        << "the BIDS validator is not installed: run scripts/install-validator.sh";
    // The report lies beside the dataset, not in it, or the validator would meet a file that the
    // program didn't write.
    const fs::path report = dataset.parent_path() / "check.txt";
    // The two macros are string literals joined to their neighbours by the compiler. The quotes
    // keep paths with spaces whole, and 2>&1 comes after the file redirection so that errors reach
    // the report too.
    const std::string command = "/usr/bin/python3 \"" CHECK_BIDS "\" \"" BIDS_VALIDATOR "\" \"" +
                                dataset.string() + "\" >\"" + report.string() + "\" 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0) << readFile(report);
}

struct DatasetCase {
    const char* what;
    // Must leave its result in folder/ds, the one place the test checks afterwards.
    std::function<void(const fs::path& folder)> make;  // the shared session is in session/
};

// googletest finds this by argument type and prints the case's words; without it a failure would
// show the raw bytes of the struct.
void PrintTo(const DatasetCase& c, std::ostream* out) { *out << c.what; }

// Deliberately spaced unlike the program's own output, so the case that uses it sees the entries
// laid out anew with their content and order kept.
const char* const THEIR_PARTICIPANTS_JSON =
    "{\"age\": {\"Description\": \"age at the first session\", \"Units\": \"year\"},\n"
    " \"group\": {\"Description\": \"study group\", \"Levels\": {\"control\": \"no training\"}}}\n";

// Called before any test runs, so it only builds the list; the work inside each lambda waits until
// its test calls make.
std::vector<DatasetCase> datasetCases() {
    return {
        {"one subject", [](const fs::path& folder) {
             add(folder, "session", {"--subject", "01", "--line-frequency", "50", "--reference", "Cz"});
         }},
        {"subjects with sessions and runs", [](const fs::path& folder) {
             // Three subjects, two sessions and two runs: twelve adds into one dataset.
             for (const char* subject : {"01", "02", "10"}) {
                 for (const char* session : {"1", "2"}) {
                     for (const char* run : {"1", "2"}) {
                         add(folder, "session", {"--subject", subject, "--session", session,
                                                 "--run", run});
                     }
                 }
             }
         }},
        {"another tool's columns and dictionaries", [](const fs::path& folder) {
             add(folder, "session", {"--subject", "05"});
             // Written after the first add, so that these files take the place of the program's
             // own and the later adds must merge into them.
             writeMakingFolders(folder / "ds" / "participants.tsv",
                       "participant_id\tage\tgroup\nsub-05\t31\tcontrol\n");
             writeMakingFolders(folder / "ds" / "participants.json", THEIR_PARTICIPANTS_JSON);
             writeMakingFolders(folder / "ds" / "task-rest_events.json",
                       "{\"value\": {\"Description\": \"their words\"}}");
             // 06 goes in before 04, so the expected table shows rows sorted by subject and not by
             // time of adding. The new rows get n/a in the columns the program can't fill, and the
             // row of sub-05 keeps its values.
             add(folder, "session", {"--subject", "06"});
             add(folder, "session", {"--subject", "04"});
             EXPECT_EQ(readFile(folder / "ds" / "participants.tsv"),
                       "participant_id\tage\tgroup\nsub-04\tn/a\tn/a\nsub-05\t31\tcontrol\n"
                       "sub-06\tn/a\tn/a\n");
             const std::string dictionary = readFile(folder / "ds" / "participants.json");
             // Position 4 is just past the opening brace, the newline and two spaces, so the other
             // tool's keys must come first, in their order, with participant_id after them.
             EXPECT_EQ(dictionary.find("\"age\": {\n    \"Description\": \"age at the first session\",\n"
                                       "    \"Units\": \"year\"\n  },\n  \"group\": {\n    \"Description\": "
                                       "\"study group\",\n    \"Levels\": {\n      \"control\": \"no training\"\n"
                                       "    }\n  },\n  \"participant_id\": {"),
                       4u)
                 << dictionary;
             EXPECT_NE(readFile(folder / "ds" / "task-rest_events.json")
                           .find("\"value\": {\n    \"Description\": \"their words\"\n  }"),
                       std::string::npos);
         }},
        {"interval with a tab quotes and windows 1252", [](const fs::path& folder) {
             // The first label holds what could upset a tab-separated table: a tab, both kinds of
             // quotes and a backslash. Its bytes E9 and 80 are Windows-1252 and not valid UTF-8,
             // while the third line is UTF-8. The second line has no label, and the third starts
             // before the second.
             writeMakingFolders(folder / "session" / "intervals.txt",
                       "0 5 0 0 0 0 a\ttab \"quoted\" 'single' caf\xE9 \x80 \\ back\r\n"
                       "5 8 0 0 0 0\r\n"
                       "1 3 0 0 0 0 na\xC3\xAFve\r\n");
             add(folder, "session", {"--subject", "01"});
         }},
        {"runs in their forms", [](const fs::path& folder) {
             // Run labels of unequal width, 01 and 2, stand side by side in one session, for two
             // subjects.
             add(folder, "session", {"--subject", "01", "--session", "a", "--run", "01"});
             add(folder, "session", {"--subject", "01", "--session", "a", "--run", "2"});
             add(folder, "session", {"--subject", "02", "--session", "a", "--run", "01"});
             add(folder, "session", {"--subject", "02", "--session", "a", "--run", "2"});
         }},
        {"electrode sites", [](const fs::path& folder) {
             add(folder, "session", {"--subject", "01", "--channel", "Fp1"});
             add(folder, "session", {"--subject", "02", "--channel", "T7-ref"});
             // C2 B5 is the micro sign in UTF-8, so the unit reads as microvolts.
             EXPECT_EQ(readFile(folder / "ds" / "sub-01" / "eeg" / "sub-01_task-rest_channels.tsv"),
                       "name\ttype\tunits\tstatus\nFp1\tEEG\t\xC2\xB5V\tgood\n");
         }},
        {"invalid markers", [](const fs::path& folder) {
             writeMakingFolders(folder / "session" / "markers.txt", "1 -2\n2 -2\n");
             add(folder, "session", {"--subject", "01"});
         }},
        {"signal dropped", [](const fs::path& folder) {
             // Has to come before add, which reads the session folder as it then stands.
             eegtest::closeWindowsAt(folder / "session", 1.7e9, {0, 14});
             add(folder, "session", {"--subject", "01"});
             // The newline closes the searched row, so a last field of 130 wouldn't pass for 13.
             EXPECT_NE(readFile(folder / "ds" / "sub-01" / "eeg" / "sub-01_task-rest_events.tsv")
                           .find("10\t0\tdropped\t13\n"),
                       std::string::npos);
         }},
        {"with the source", [](const fs::path& folder) {
             writeMakingFolders(folder / "session" / "TAV_statistics.txt", "report\n");
             add(folder, "session", {"--subject", "01", "--with-source"});
             add(folder, "session", {"--subject", "02", "--with-source"});
             // Adds subject 02 a second time; with --replace this must succeed too, since add
             // demands status 0.
             add(folder, "session", {"--subject", "02", "--with-source", "--replace"});
         }},
        {"eight adds at once", [](const fs::path& folder) {
             writeMakingFolders(folder / "input.txt", "");
             // All eight are started before the first wait, so they can overlap while writing to
             // one dataset. The add helper wouldn't do, as it waits for each run.
             std::vector<eegtest::StartedProgram> adds;
             for (int k = 1; k <= 8; ++k) {
                 // Each program gets its own working folder, two levels down, hence the ../../
                 // before session and ds.
                 const fs::path console = folder / ("c" + std::to_string(k)) / "run";
                 fs::create_directories(console);
                 adds.push_back(eegtest::startProgram(
                     EEGSESSION_PROGRAM, console, folder / "input.txt", {},
                     {"bids", "../../session", "--dataset", "../../ds", "--subject",
                      "0" + std::to_string(k), "--task", "rest", "--start", START}));
             }
             for (eegtest::StartedProgram& program : adds) {
                 // EXPECT, not ASSERT, so that one failure doesn't leave the remaining programs
                 // without a wait.
                 EXPECT_EQ(eegtest::waitForProgram(program, std::chrono::seconds(60)).status, 0);
             }
         }},
    };
}

class BidsDataset : public ::testing::TestWithParam<DatasetCase> {};

// The shared session must exist before make runs, since the cases alter or read it. Each test
// starts from a fresh folder, so no dataset carries over between cases.
TEST_P(BidsDataset, IsValidAndReadsBackAsWritten) {
    const fs::path folder = eegtest::freshFolder();
    eegtest::writeSharedSession(folder / "session");
    GetParam().make(folder);
    checkDataset(folder / "ds");
}

INSTANTIATE_TEST_SUITE_P(Cases, BidsDataset, ::testing::ValuesIn(datasetCases()), NameByWhat());

}  // namespace
