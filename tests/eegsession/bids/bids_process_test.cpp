// The built eegsession's bids verb run as a user runs it: the files of one
// recording and the rows it adds, the same bytes on every system, every
// refusal leaving the dataset byte for byte as it was (a full disk too),
// --replace, adds at the same moment, a lock left by a killed add, an add
// stopped by Ctrl+C or killed.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>

#include "../../bandstats/case_name.h"
#include "output/file_lock.h"
#include "formats/json_text.h"
#include "dataset_files.h"
#include "process_runner.h"
#include "session_fixture.h"
#include "verb_cases.h"

namespace {

namespace fs = std::filesystem;
using eegtest::datasetFiles;
using eegtest::kPathSeparator;
using eegtest::namesIn;
using eegtest::readFile;
using eegtest::standardErrorOf;
using eegtest::textMode;
using eegtest::writeMakingFolders;

const fs::path PROGRAM = EEGSESSION_PROGRAM;

using Outcome = eegtest::VerbOutcome;

// The arguments name the session and the dataset by relative paths, so they resolve inside the
// folder given here, and two tests with folders of their own do not meet.
Outcome runIn(const fs::path& folder, const eegtest::Arguments& arguments) {
    return eegtest::runVerbIn(PROGRAM, folder, arguments);
}

// The places in this list matter to the tests that overwrite an argument by index: 1 is the
// session folder, 3 the dataset, 5 the subject, 7 the task and 9 the start. Extra options go after
// these, so they do not shift them.
eegtest::Arguments addOf(const std::string& subject, eegtest::Arguments more = {}) {
    eegtest::Arguments arguments = {"bids", "session", "--dataset", "ds", "--subject", subject,
                                    "--task", "rest", "--start", eegtest::SHARED_SESSION_START};
    arguments.insert(arguments.end(), more.begin(), more.end());
    return arguments;
}

// A folder with the shared session in session/.
fs::path sessionFolder() {
    const fs::path folder = eegtest::freshFolder();
    eegtest::writeSharedSession(folder / "session");
    return folder;
}

// The names are the keys of datasetFiles, relative to the root; folders are among them and end in
// a slash, which is how a caller can tell them from files.
std::vector<std::string> filesUnder(const fs::path& root) {
    std::vector<std::string> names;
    for (const auto& file : datasetFiles(root)) names.push_back(file.first);
    return names;
}

TEST(BidsAdd, WritesTheRecordingItsSidecarsAndItsRows) {
    const fs::path folder = sessionFolder();
    // The quotes and the backslash in the reference are there for the JSON sidecar, where both
    // have to be escaped. The line frequency is given as text but must come out as a bare number.
    const Outcome run = runIn(folder, addOf("01", {"--line-frequency", "50", "--reference",
                                                   "Cz \"linked\" \\ ears"}));
    ASSERT_EQ(run.status, 0) << run.err;
    // The two windows hold 5120 and 700 samples, together 5820, and 5820 / 512 = 11.3671875 s. The
    // duration is printed in full because the sidecar and the padding event rest on the same
    // value.
    EXPECT_EQ(run.out, textMode("Added sub-01_task-rest to ds: 2 windows, 5820 samples "
                                "(11.3671875 s), 2 markers, 2 intervals.\n"));
    // A backwards interval costs a note on standard error and its own row, not the add: the status
    // is still 0, and the two intervals counted above are the ones that remain.
    EXPECT_EQ(run.err, textMode(std::string("eegsession: note: session") + kPathSeparator +
                                "intervals.txt:3: interval 3 ends at 3 s, not after its start at "
                                "9 s; skipped\n"));
    const fs::path ds = folder / "ds";
    EXPECT_EQ(filesUnder(ds),
              (std::vector<std::string>{"README", "dataset_description.json", "participants.json",
                                        "participants.tsv", "sub-01/", "sub-01/eeg/",
                                        "sub-01/eeg/sub-01_task-rest_channels.tsv",
                                        "sub-01/eeg/sub-01_task-rest_eeg.edf",
                                        "sub-01/eeg/sub-01_task-rest_eeg.json",
                                        "sub-01/eeg/sub-01_task-rest_events.tsv",
                                        "sub-01/sub-01_scans.tsv", "task-rest_events.json"}));
    const fs::path eeg = ds / "sub-01" / "eeg";
    EXPECT_EQ(readFile(eeg / "sub-01_task-rest_eeg.json"),
              "{\n  \"TaskName\": \"rest\",\n  \"SamplingFrequency\": 512,\n"
              "  \"EEGChannelCount\": 1,\n  \"PowerLineFrequency\": 50,\n"
              "  \"EEGReference\": \"Cz \\\"linked\\\" \\\\ ears\",\n"
              "  \"SoftwareFilters\": \"n/a\",\n  \"RecordingType\": \"continuous\",\n"
              "  \"RecordingDuration\": 11.3671875\n}\n");
    EXPECT_EQ(readFile(eeg / "sub-01_task-rest_channels.tsv"),
              "name\ttype\tunits\tstatus\nEEG\tEEG\t\xC2\xB5V\tgood\n");
    // Rows stand in order of onset. A marker covers its window's 10 s, so the second one starts at
    // 10. The padding starts where the samples stop and fills the recording up to a whole second:
    // 11.3671875 + 0.6328125 = 12. An unusable marker keeps its row with the value invalid, and
    // text in Windows-1252 comes out as UTF-8.
    EXPECT_EQ(readFile(eeg / "sub-01_task-rest_events.tsv"),
              "onset\tduration\ttrial_type\tvalue\n"
              "0\t10\tTAV\t0.3333\n"
              "0\t10\tcaf\xC3\xA9 \"cr\xC3\xA8me\"\tn/a\n"
              "2\t2\tna\xC3\xAFve 'single'\tn/a\n"
              "10\t10\tTAV\tinvalid\n"
              "11.3671875\t0.6328125\tBAD_padding\tn/a\n");
    EXPECT_EQ(readFile(ds / "sub-01" / "sub-01_scans.tsv"),
              "filename\tacq_time\neeg/sub-01_task-rest_eeg.edf\t2026-12-21T01:02:03\n");
    EXPECT_EQ(readFile(ds / "participants.tsv"), "participant_id\nsub-01\n");
    // The search stops after the version, so what follows it in the file is free to change without
    // breaking this test. The version comes from the build's own macro and needs no edit at a
    // release.
    EXPECT_NE(readFile(ds / "dataset_description.json")
                  .find("  \"Name\": \"ds\",\n  \"BIDSVersion\": \"1.9.0\",\n"
                        "  \"DatasetType\": \"raw\",\n  \"GeneratedBy\": [\n    {\n"
                        "      \"Name\": \"eegsession\",\n      \"Version\": \"" EEGSESSION_VERSION "\""),
              std::string::npos);
}

// w2's 700 samples took 14 s of the clock: about 13 s dropped, an event at its onset.
TEST(BidsAdd, DroppedSignalIsAnEventAtItsWindowsOnset) {
    const fs::path folder = sessionFolder();
    // The second window closes 14 s after the first but holds 700 / 512 = 1.37 s of signal, which
    // leaves 12.63 s, given in the events as the whole number 13. The event has duration 0, since
    // the lost time takes up no room among the samples.
    eegtest::closeWindowsAt(folder / "session", 1.7e9, {0, 14});
    const Outcome run = runIn(folder, addOf("01"));
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(readFile(folder / "ds" / "sub-01" / "eeg" / "sub-01_task-rest_events.tsv"),
              "onset\tduration\ttrial_type\tvalue\n"
              "0\t10\tTAV\t0.3333\n"
              "0\t10\tcaf\xC3\xA9 \"cr\xC3\xA8me\"\tn/a\n"
              "2\t2\tna\xC3\xAFve 'single'\tn/a\n"
              "10\t10\tTAV\tinvalid\n"
              "10\t0\tdropped\t13\n"
              "11.3671875\t0.6328125\tBAD_padding\tn/a\n");
}

TEST(BidsAdd, TheRecordingIsTheEdfVerbsFileAndTheSourceIsCopiedUnchanged) {
    const fs::path folder = sessionFolder();
    // The line ending is CR LF on purpose: a copy made in text mode would change these bytes on
    // one system or another.
    writeMakingFolders(folder / "session" / "TAV_statistics.txt", "the report\r\n");
    ASSERT_EQ(runIn(folder, addOf("01", {"--session", "b", "--run", "02", "--with-source"})).status, 0);
    const Outcome edf = runIn(folder, {"edf", "session", "-o", "plain.edf", "--start",
                                       eegtest::SHARED_SESSION_START});
    ASSERT_EQ(edf.status, 0) << edf.err;
    const fs::path ds = folder / "ds";
    // Compared byte for byte with what the edf verb writes for the same session and start, so a
    // change to one verb's recording that misses the other shows up here.
    EXPECT_EQ(readFile(ds / "sub-01/ses-b/eeg/sub-01_ses-b_task-rest_run-02_eeg.edf"),
              readFile(folder / "plain.edf"));
    const fs::path source = ds / "sourcedata/sub-01/ses-b/sub-01_ses-b_task-rest_run-02";
    EXPECT_EQ(namesIn(source), (std::vector<std::string>{"TAV_statistics.txt", "intervals.txt",
                                                        "markers.txt", "window_files"}));
    for (const char* name : {"TAV_statistics.txt", "intervals.txt", "markers.txt",
                             "window_files/w1", "window_files/w2"}) {
        EXPECT_EQ(readFile(source / name), readFile(folder / "session" / name)) << name;
    }
    EXPECT_EQ(readFile(ds / "sub-01/ses-b/sub-01_ses-b_scans.tsv"),
              "filename\tacq_time\neeg/sub-01_ses-b_task-rest_run-02_eeg.edf\t2026-12-21T01:02:03\n");
}

// The recorder's windows carry the recording's times in their modification
// times; a copy that lost them would give edf on it another start.
TEST(BidsAdd, TheSourceKeepsItsModificationTimes) {
    const fs::path folder = sessionFolder();
    const fs::path session = folder / "session";
    const char* const names[] = {"window_files/w1", "window_files/w2", "markers.txt",
                                 "intervals.txt"};
    // The times are set back from one the file system itself gave, by 30, 23, 16 and 9 hours. As
    // the four differ, a copy that gave one file's time to another would not pass.
    const fs::file_time_type base = fs::last_write_time(session / "markers.txt");
    int hours = 30;
    for (const char* name : names) {
        fs::last_write_time(session / name, base - std::chrono::hours(hours));
        hours -= 7;
    }
    ASSERT_EQ(runIn(folder, addOf("01", {"--with-source"})).status, 0);
    const fs::path source = folder / "ds/sourcedata/sub-01/sub-01_task-rest";
    for (const char* name : names) {
        EXPECT_EQ(fs::last_write_time(source / name), fs::last_write_time(session / name)) << name;
    }
    // Without --start, edf has to take the start from the session's files, so both runs leave it
    // out. The add above was given a start, which does not matter here, because it is the copied
    // source that is read again.
    ASSERT_EQ(runIn(folder, {"edf", "session", "-o", "original.edf"}).status, 0);
    ASSERT_EQ(runIn(folder, {"edf", source.string(), "-o", "copy.edf"}).status, 0);
    // In an EDF header the start date and start time are 8 characters each from byte 168 on, after
    // the version (8), the patient (80) and the recording (80). The comparison is kept to these 16
    // bytes.
    EXPECT_EQ(readFile(folder / "copy.edf").substr(168, 16),
              readFile(folder / "original.edf").substr(168, 16));
}

// The run's text goes into the file names as typed, 01 with its zero and 2 without one. Replacing
// therefore has to name the run in the form it was added in, as the last add does; the refusal
// cases further down cover the other forms.
TEST(BidsAdd, ARunKeepsTheFormItIsGivenIn) {
    const fs::path folder = sessionFolder();
    ASSERT_EQ(runIn(folder, addOf("01", {"--run", "01"})).status, 0);
    ASSERT_EQ(runIn(folder, addOf("01", {"--run", "2"})).status, 0);
    const fs::path eeg = folder / "ds" / "sub-01" / "eeg";
    EXPECT_TRUE(fs::is_regular_file(eeg / "sub-01_task-rest_run-01_eeg.edf"));
    EXPECT_TRUE(fs::is_regular_file(eeg / "sub-01_task-rest_run-2_eeg.edf"));
    const Outcome replaced = runIn(folder, addOf("01", {"--run", "01", "--replace"}));
    EXPECT_EQ(replaced.status, 0) << replaced.err;
}

// Labels that differ only in case are different labels to BIDS; only where
// they would share a folder or a file name on Windows are they refused.
TEST(BidsAdd, ASessionLabelMayDifferInCaseFromAnotherSubjectsOne) {
    const fs::path folder = sessionFolder();
    ASSERT_EQ(runIn(folder, addOf("01", {"--session", "a"})).status, 0);
    // Session a is in the folder of subject 01 and A in that of subject 02, so the two names do
    // not meet in one folder, and the file names differ by their subject as well.
    const Outcome run = runIn(folder, addOf("02", {"--session", "A"}));
    EXPECT_EQ(run.status, 0) << run.err;
}

// A run's number names a run within its subject, session and task alone.
TEST(BidsAdd, TheSameRunNumberElsewhereIsAnotherRecording) {
    const fs::path folder = sessionFolder();
    ASSERT_EQ(runIn(folder, addOf("01", {"--session", "a", "--run", "01"})).status, 0);
    // The recording already there is subject 01, session a, task rest, run 01. A case changes one
    // of the first three and asks for run 1, the same number in another form, so a check that
    // compared run numbers alone would refuse it.
    const struct {
        const char* what;
        eegtest::Arguments arguments;
    } cases[] = {
        {"another session", addOf("01", {"--session", "b", "--run", "1"})},
        {"another task", {"bids", "session", "--dataset", "ds", "--subject", "01", "--session", "a",
                          "--task", "count", "--run", "1", "--start", eegtest::SHARED_SESSION_START}},
        {"another subject", addOf("02", {"--session", "a", "--run", "1"})},
    };
    for (const auto& c : cases) {
        const Outcome run = runIn(folder, c.arguments);
        EXPECT_EQ(run.status, 0) << c.what << ": " << run.err;
    }
    // Here subject, session and task agree, and 001 and 01 are both run 1. The message has to name
    // the form in the dataset, since that is the one --replace would need.
    const Outcome same = runIn(folder, addOf("01", {"--session", "a", "--run", "001"}));
    EXPECT_EQ(same.status, 1);
    EXPECT_NE(same.err.find("is already in the dataset as run 01"), std::string::npos) << same.err;
}

// The listing of every file's digest, pinned here and checked by the reader
// tests with the validator and MNE, is the same for the Windows build.
// The shared session added twice, in ds/ of the folder returned.
fs::path sharedDataset() {
    const fs::path folder = sessionFolder();
    // EXPECT and not ASSERT, because a failing ASSERT returns without a value and so cannot stand
    // in a function that returns one. The two adds differ in source, reference, session, run and
    // line frequency, so that both the given and the default value of the optional entries are in
    // the dataset.
    EXPECT_EQ(runIn(folder, addOf("01", {"--with-source", "--reference", "Cz"})).status, 0);
    EXPECT_EQ(runIn(folder, addOf("02", {"--session", "1", "--run", "1", "--line-frequency", "60"}))
                  .status,
              0);
    return folder;
}

TEST(BidsAdd, SharedSessionGivesTheSameDatasetOnEverySystem) {
    const fs::path folder = sharedDataset();
    // A change to any byte of any file in this dataset changes the listing, and the stored one
    // then has to be renewed together with it. The next test helps to see which file changed, as
    // it states the contents in plain text.
    EXPECT_EQ(eegtest::digestListing(folder / "ds"), readFile(BIDS_GOLDEN_LISTING));
}

// The same two adds read file by file, not against the digests: what
// each file says, written out here.
TEST(BidsAdd, SharedDatasetsFilesSayWhatTheyShould) {
    const fs::path folder = sharedDataset();
    const fs::path ds = folder / "ds";
    std::vector<std::string> files;
    for (const std::string& name : filesUnder(ds)) {
        // Folders end in a slash and are left out, so the list below is of files alone.
        if (name.back() != '/') files.push_back(name);
    }
    const std::string two = "sub-02/ses-1/eeg/sub-02_ses-1_task-rest_run-1_";
    EXPECT_EQ(files, (std::vector<std::string>{
                         "README", "dataset_description.json", "participants.json", "participants.tsv",
                         "sourcedata/sub-01/sub-01_task-rest/intervals.txt",
                         "sourcedata/sub-01/sub-01_task-rest/markers.txt",
                         "sourcedata/sub-01/sub-01_task-rest/window_files/w1",
                         "sourcedata/sub-01/sub-01_task-rest/window_files/w2",
                         "sub-01/eeg/sub-01_task-rest_channels.tsv", "sub-01/eeg/sub-01_task-rest_eeg.edf",
                         "sub-01/eeg/sub-01_task-rest_eeg.json", "sub-01/eeg/sub-01_task-rest_events.tsv",
                         "sub-01/sub-01_scans.tsv", two + "channels.tsv", two + "eeg.edf", two + "eeg.json",
                         two + "events.tsv", "sub-02/ses-1/sub-02_ses-1_scans.tsv",
                         "task-rest_events.json"}));
    // The title is the dataset's name, underlined to its own length: two letters, two signs.
    EXPECT_EQ(readFile(ds / "README").substr(0, 7), "ds\n==\n\n");
    EXPECT_EQ(readFile(ds / "participants.tsv"), "participant_id\nsub-01\nsub-02\n");
    std::string what;
    const auto participants = readJsonObject(readFile(ds / "participants.json"), &what);
    ASSERT_TRUE(participants) << what;
    ASSERT_EQ(participants->size(), 1u);
    EXPECT_EQ(participants->at(0).key, "participant_id");
    const auto events = readJsonObject(readFile(ds / "task-rest_events.json"), &what);
    ASSERT_TRUE(events) << what;
    // One dictionary serves every recording of the task in the dataset, which is why it lies at
    // the top and describes the columns without naming a subject.
    ASSERT_EQ(events->size(), 2u);
    EXPECT_EQ(events->at(0).key, "trial_type");
    EXPECT_EQ(events->at(1).key, "value");
    EXPECT_NE(events->at(1).valueText.find("invalid"), std::string::npos);
    EXPECT_EQ(readFile(ds / (two + "eeg.json")),
              "{\n  \"TaskName\": \"rest\",\n  \"SamplingFrequency\": 512,\n"
              "  \"EEGChannelCount\": 1,\n  \"PowerLineFrequency\": 60,\n"
              "  \"EEGReference\": \"n/a\",\n  \"SoftwareFilters\": \"n/a\",\n"
              "  \"RecordingType\": \"continuous\",\n  \"RecordingDuration\": 11.3671875\n}\n");
    EXPECT_NE(readFile(ds / "sub-01/eeg/sub-01_task-rest_eeg.json")
                  .find("  \"PowerLineFrequency\": \"n/a\",\n  \"EEGReference\": \"Cz\",\n"),
              std::string::npos);
    EXPECT_EQ(readFile(ds / "sub-02/ses-1/sub-02_ses-1_scans.tsv"),
              "filename\tacq_time\neeg/sub-02_ses-1_task-rest_run-1_eeg.edf\t2026-12-21T01:02:03\n");
    // The two adds share the session and the start, so their recordings are the same bytes. An EDF
    // that carried the subject, the session label or the run would fail here.
    EXPECT_EQ(readFile(ds / (two + "eeg.edf")), readFile(ds / "sub-01/eeg/sub-01_task-rest_eeg.edf"));
    EXPECT_EQ(readFile(ds / (two + "events.tsv")), readFile(ds / "sub-01/eeg/sub-01_task-rest_events.tsv"));
    EXPECT_EQ(readFile(ds / (two + "channels.tsv")), "name\ttype\tunits\tstatus\nEEG\tEEG\t\xC2\xB5V\tgood\n");
    EXPECT_EQ(readFile(ds / "sourcedata/sub-01/sub-01_task-rest/window_files/w2"),
              readFile(folder / "session" / "window_files" / "w2"));
}

TEST(BidsAdd, ReplaceReplacesTheRecordingsFilesAndRowAndNothingElse) {
    const fs::path folder = sessionFolder();
    ASSERT_EQ(runIn(folder, addOf("01", {"--with-source"})).status, 0);
    ASSERT_EQ(runIn(folder, addOf("02")).status, 0);
    // The other subject's files are kept for comparison at the end: replacing sub-01 has to leave
    // them as they are, names and contents.
    const auto otherBefore = datasetFiles(folder / "ds" / "sub-02");
    // Another tool has filled in the subjects' ages since.
    const std::string participants = "participant_id\tage\nsub-01\t31\nsub-02\tn/a\n";
    writeMakingFolders(folder / "ds" / "participants.tsv", participants);
    // The session itself is changed between the adds, to 5120 + 5120 + 100 = 10340 samples, which
    // is 10340 / 512 = 20.1953125 s, and its markers go. What is left over from the first add can
    // then be told from what the second one wrote.
    eegtest::writeWindows(folder / "session", {{5120, 5120, 100}, false});
    fs::remove(folder / "session" / "markers.txt");
    // Tried first without --replace. The changed session does not make it another recording; the
    // name built from subject and task decides, and the refusal offers the option that would go
    // on.
    const Outcome again = runIn(folder, addOf("01"));
    EXPECT_EQ(again.status, 1);
    EXPECT_NE(again.err.find("recording sub-01_task-rest is already in the dataset; --replace "
                             "replaces it; nothing changed"),
              std::string::npos)
        << again.err;
    eegtest::Arguments arguments = addOf("01", {"--replace"});
    // Index 9 is the value of --start. With another start, the row in the scans table has to be
    // rewritten in place, and a second row for the same file would show.
    arguments[9] = "2026-12-22 08:00:00";
    ASSERT_EQ(runIn(folder, arguments).status, 0);
    const fs::path ds = folder / "ds";
    EXPECT_EQ(readFile(ds / "sub-01" / "sub-01_scans.tsv"),
              "filename\tacq_time\neeg/sub-01_task-rest_eeg.edf\t2026-12-22T08:00:00\n");
    // The subject already has a row, so the table has to come through with the age column and its
    // values as the other tool left them.
    EXPECT_EQ(readFile(ds / "participants.tsv"), participants);
    EXPECT_NE(readFile(ds / "sub-01/eeg/sub-01_task-rest_eeg.json")
                  .find("\"RecordingDuration\": 20.1953125\n"),
              std::string::npos);
    // The markers are gone from the session, so no TAV row may remain from the first add. The
    // padding now runs from 20.1953125 s to the whole second 21.
    EXPECT_EQ(readFile(ds / "sub-01/eeg/sub-01_task-rest_events.tsv"),
              "onset\tduration\ttrial_type\tvalue\n0\t10\tcaf\xC3\xA9 \"cr\xC3\xA8me\"\tn/a\n"
              "2\t2\tna\xC3\xAFve 'single'\tn/a\n"
              "20.1953125\t0.8046875\tBAD_padding\tn/a\n");
    // The first add copied the source and this one was not asked to, so the old copy must go: it
    // would belong to a recording that is no longer there. The sourcedata folder itself stays, as
    // the listing below shows.
    EXPECT_FALSE(fs::exists(ds / "sourcedata" / "sub-01" / "sub-01_task-rest"));
    EXPECT_EQ(datasetFiles(ds / "sub-02"), otherBefore);
    EXPECT_EQ(namesIn(ds), (std::vector<std::string>{"README", "dataset_description.json",
                                                    "participants.json", "participants.tsv",
                                                    "sourcedata", "sub-01", "sub-02",
                                                    "task-rest_events.json"}));
}

TEST(BidsAdd, MakesTheDatasetFolderHoweverItIsNamed) {
    const fs::path folder = sessionFolder();
    // The order counts: an add makes the dataset's own folder but not the one above it, so slash/
    // has to be there before slash/inner/. The trailing slashes and the way through session/.. are
    // forms in which the last part of the path as typed is not simply the name.
    for (const std::string& named : {std::string("slash/"), std::string("slash/inner/"),
                                     std::string("session/../dotted")}) {
        eegtest::Arguments arguments = addOf("01");
        arguments[3] = named;
        const Outcome run = runIn(folder, arguments);
        EXPECT_EQ(run.status, 0) << named << ": " << run.err;
        EXPECT_TRUE(fs::is_regular_file(folder / named / "sub-01" / "sub-01_scans.tsv")) << named;
    }
    // The dataset is named after the folder the path leads to, with the .. and the trailing slash
    // resolved.
    EXPECT_NE(readFile(folder / "dotted" / "dataset_description.json").find("\"Name\": \"dotted\""),
              std::string::npos);
    EXPECT_NE(readFile(folder / "slash" / "inner" / "dataset_description.json")
                  .find("\"Name\": \"inner\""),
              std::string::npos);
}

// The markers that --markers names are the recording's: its events and the
// source's markers.txt are theirs, not those of the session's own file.
TEST(BidsAdd, TheMarkersNamedByMarkersAreTheOnesKeptAndCopied) {
    const fs::path folder = sessionFolder();
    // The values differ from those in the session's own markers.txt, so events and copied source
    // show which file was read. They are also written with fewer digits than the events table
    // prints, 0.25 against 0.2500, while the copy keeps the text as it was.
    writeMakingFolders(folder / "mine.txt", "1 0.25\n2 0.75\n");
    const Outcome run = runIn(folder, addOf("01", {"--markers", "mine.txt", "--with-source"}));
    ASSERT_EQ(run.status, 0) << run.err;
    const fs::path ds = folder / "ds";
    EXPECT_EQ(readFile(ds / "sourcedata/sub-01/sub-01_task-rest/markers.txt"), "1 0.25\n2 0.75\n");
    const std::string events = readFile(ds / "sub-01/eeg/sub-01_task-rest_events.tsv");
    EXPECT_NE(events.find("0\t10\tTAV\t0.2500\n"), std::string::npos) << events;
    EXPECT_NE(events.find("10\t10\tTAV\t0.7500\n"), std::string::npos) << events;
    // The session's own file has an unusable second marker, so the word would appear here if that
    // file had been used for any of the rows.
    EXPECT_EQ(events.find("invalid"), std::string::npos) << events;
}

// ---- refusals: the dataset stays byte for byte as it was --------------------

struct RefusalCase {
    const char* what;
    // Run after the shared session is written and before the dataset is recorded for comparison,
    // so whatever it does counts as the state to be kept.
    std::function<void(const fs::path& folder)> prepare;  // the shared session is there
    eegtest::Arguments arguments;
    // 2 where the command line itself is wrong, 1 where the command is well formed but the session
    // or the dataset stands against it.
    int status;
    std::string message;  // a part of standard error
};

// GoogleTest finds this by its name and argument type and prints the case's description; without
// it a failure would show the bytes of the struct.
void PrintTo(const RefusalCase& c, std::ostream* out) { *out << c.what; }

void withOneRecording(const fs::path& folder) {
    // ASSERT leaves just this function and not the test that called it; the test goes on, with the
    // failure recorded.
    ASSERT_EQ(runIn(folder, addOf("01", {"--with-source"})).status, 0);
}

std::function<void(const fs::path&)> withRecording(const eegtest::Arguments& arguments) {
    // The arguments are captured by value because the returned function runs long after the
    // caller's list is gone.
    return [arguments](const fs::path& folder) { ASSERT_EQ(runIn(folder, arguments).status, 0); };
}

// Starts from a valid add of subject 02, so that a case built on a dataset holding subject 01 is
// refused for its own reason. An option already there gets the new value, another is appended with
// it. The search compares every argument, so "bids" works as an option too: the value after it is
// the session folder. "--replace=yes" is not found and goes to the end, with "x" after it.
eegtest::Arguments withLabel(const char* option, const std::string& value) {
    eegtest::Arguments arguments = addOf("02");
    for (std::size_t k = 0; k + 1 < arguments.size(); ++k) {
        if (arguments[k] == option) {
            arguments[k + 1] = value;
            return arguments;
        }
    }
    arguments.push_back(option);
    arguments.push_back(value);
    return arguments;
}

// Takes out the option together with the value after it; the value alone would be left as a stray
// argument and be refused for another reason.
eegtest::Arguments without(const char* option) {
    eegtest::Arguments arguments = addOf("02");
    for (std::size_t k = 0; k + 1 < arguments.size(); ++k) {
        if (arguments[k] == option) arguments.erase(arguments.begin() + k, arguments.begin() + k + 2);
    }
    return arguments;
}

std::vector<RefusalCase> refusalCases() {
    const auto nothing = [](const fs::path&) {};
    // Shared by the label cases and holding the hint at the help as well, so a case that uses it
    // also checks that the message ends there.
    const std::string notLabel = "is not a BIDS label: letters and digits only, at most 64\n"
                                 "Try 'eegsession bids --help'.";
    // A case gives its description, preparation, arguments, exit status and the part of the
    // message to look for. The mistakes on the command line come first and use a dataset that
    // already holds a recording, so that there is something to damage; after them come clashes
    // with what the dataset holds, then sessions and tables that do not read.
    std::vector<RefusalCase> cases = {
        {"empty subject", withOneRecording, withLabel("--subject", ""), 2, "'--subject' needs a value"},
        {"underscore in subject", withOneRecording, withLabel("--subject", "01_a"), 2,
         "--subject '01_a' " + notLabel},
        {"parent folder as task", withOneRecording, withLabel("--task", "../x"), 2,
         "--task '../x' " + notLabel},
        {"slash in session", withOneRecording, withLabel("--session", "a/b"), 2,
         "--session 'a/b' " + notLabel},
        {"space in subject", withOneRecording, withLabel("--subject", "a b"), 2,
         "--subject 'a b' " + notLabel},
        // Windows passes the argument in its own code page, so the label's bytes
        // in the message differ there.
        {"non ascii letter in task", withOneRecording, withLabel("--task", "caf\xC3\xA9"), 2,
         "' " + notLabel},
        {"subject with its prefix", withOneRecording, withLabel("--subject", "sub-01"), 2,
         "eegsession: --subject 'sub-01': give the label without its prefix 'sub-' (--subject "
         "01)\nTry 'eegsession bids --help'.\n"},
        {"session with its prefix", withOneRecording, withLabel("--session", "ses-a"), 2,
         "--session 'ses-a': give the label without its prefix 'ses-' (--session a)\n"},
        {"task with its prefix", withOneRecording, withLabel("--task", "task-rest"), 2,
         "--task 'task-rest': give the label without its prefix 'task-' (--task rest)\n"},
        {"run with its prefix", withOneRecording, withLabel("--run", "run-1"), 2,
         "--run 'run-1': give the label without its prefix 'run-' (--run 1)\n"},
        {"prefix alone", withOneRecording, withLabel("--subject", "sub-"), 2,
         "--subject 'sub-' " + notLabel},
        {"prefix before what is no label either", withOneRecording,
         withLabel("--subject", "sub-01_a"), 2, "--subject 'sub-01_a' " + notLabel},
        {"letters in run", withOneRecording, withLabel("--run", "1a"), 2,
         "--run '1a' is not a run's index: digits only, at most 64"},
        {"channel with a slash", withOneRecording, withLabel("--channel", "Fp1/ref"), 2,
         "--channel 'Fp1/ref' is not an electrode's name: letters, digits and '-' only, at most "
         "16\nTry 'eegsession bids --help'.\n"},
        {"other line frequency", withOneRecording, withLabel("--line-frequency", "55"), 2,
         "--line-frequency '55' is neither 50 nor 60"},
        {"no dataset", withOneRecording, without("--dataset"), 2, "--dataset DIR is required"},
        {"no task", withOneRecording, without("--task"), 2, "--task LABEL is required"},
        {"bad start", withOneRecording, withLabel("--start", "2026-13-01 00:00:00"), 2,
         "--start '2026-13-01 00:00:00' is not a date and time"},
        {"value after a flag", withOneRecording, withLabel("--replace=yes", "x"), 2,
         "option '--replace' takes no value"},
        {"recording already there", withOneRecording, withLabel("--subject", "01"), 1,
         "recording sub-01_task-rest is already in the dataset; --replace replaces it; nothing "
         "changed"},
        {"same run in another form", withRecording(addOf("02", {"--run", "01"})),
         addOf("02", {"--run", "1"}), 1,
         "recording sub-02_task-rest_run-1 is already in the dataset as run 01 (--run 1 and "
         "--run 01 are the same run); --run 01 --replace replaces it; nothing changed\n"},
        {"same run with more zeros", withRecording(addOf("02", {"--run", "7"})),
         addOf("02", {"--run", "007"}), 1,
         "recording sub-02_task-rest_run-007 is already in the dataset as run 7 "},
        {"same run in another form with replace", withRecording(addOf("02", {"--run", "01"})),
         addOf("02", {"--run", "1", "--replace"}), 1, "is already in the dataset as run 01 "},
        {"subject differing in case", withRecording(addOf("a1")), addOf("A1"), 1,
         "--subject 'A1' differs only in case from 'a1' in the dataset, and Windows' file systems "
         "cannot hold both; give 'a1' or another label; nothing changed\n"},
        {"subject differing in case with replace", withRecording(addOf("a1")),
         addOf("A1", {"--replace"}), 1, "--subject 'A1' differs only in case from 'a1'"},
        {"subject differing in case under sourcedata alone",
         [](const fs::path& folder) {
             // The subject exists only under sourcedata, where no add of eegsession put it. Its
             // folder there would clash with the new one as soon as a source is copied, so the
             // check has to look in both places, even for an add without --with-source.
             writeMakingFolders(folder / "ds" / "sourcedata" / "sub-a1" / "notes.txt", "theirs\n");
         },
         addOf("A1"), 1, "--subject 'A1' differs only in case from 'a1'"},
        {"task differing in case under another subject", withOneRecording,
         withLabel("--task", "REST"), 1, "--task 'REST' differs only in case from 'rest'"},
        {"task differing in case in another tool's recording alone",
         [](const fs::path& folder) {
             // No recording of eegsession's is in this dataset, so the task can be known from the
             // file name alone, two folders down below a session.
             writeMakingFolders(folder / "ds" / "sub-07" / "ses-a" / "eeg" / "sub-07_ses-a_task-rest_eeg.edf",
                                "theirs\n");
         },
         withLabel("--task", "REST"), 1, "--task 'REST' differs only in case from 'rest'"},
        {"task differing in case in another tool's source alone",
         [](const fs::path& folder) {
             // Under sourcedata the task stands in the name of a folder and not of a recording, so
             // this case needs a search of its own beside the one above.
             writeMakingFolders(folder / "ds" / "sourcedata" / "sub-07" / "ses-a" / "sub-07_ses-a_task-rest" / "notes.txt",
                                "theirs\n");
         },
         withLabel("--task", "REST"), 1, "--task 'REST' differs only in case from 'rest'"},
        {"subject differing in case in its last letter", withRecording(addOf("az")), addOf("aZ"), 1,
         "--subject 'aZ' differs only in case from 'az'"},
        {"session differing in case", withRecording(addOf("02", {"--session", "pre"})),
         addOf("02", {"--session", "PRE"}), 1, "--session 'PRE' differs only in case from 'pre'"},
        {"recording listed by another tool's scans file",
         [](const fs::path& folder) {
             // The table lists the recording but no such file is on disk. The row alone has to
             // count, or the add would leave two rows for one file name.
             writeMakingFolders(folder / "ds" / "sub-02" / "sub-02_scans.tsv",
                       "filename\tacq_time\neeg/sub-02_task-rest_eeg.edf\tn/a\n");
         },
         addOf("02"), 1, "recording sub-02_task-rest is already in the dataset"},
        {"dataset path is a file",
         [](const fs::path& folder) { writeMakingFolders(folder / "ds", "not a folder"); }, addOf("02"), 1,
         "eegsession: ds: is not a folder; a BIDS dataset is a folder; nothing changed"},
        {"dataset's parent missing", nothing, withLabel("--dataset", "missing/ds"), 1,
         "cannot be made: the folder it goes in does not exist"},
        {"session without windows",
         [](const fs::path& folder) { fs::remove_all(folder / "session" / "window_files"); },
         addOf("02"), 1,
         "w1: not found: bids needs the session folder, the one that holds window_files/\n"},
        {"session folder missing", nothing, withLabel("bids", "nowhere"), 1,
         "eegsession: nowhere: does not exist\n"},
        {"markers of an earlier recording",
         [](const fs::path& folder) {
             // Three markers against two windows: it cannot be told from the numbers which of them
             // belong to this recording, so the add is refused instead of taking the first two.
             writeMakingFolders(folder / "session" / "markers.txt", "1 0.5\n2 0.5\n3 0.5\n");
         },
         addOf("02"), 1,
         std::string("eegsession: session") + kPathSeparator +
             "markers.txt: holds 3 markers but the session has 2 window files: the file holds an "
             "earlier recording's markers too"},
        {"broken window", [](const fs::path& folder) {
             writeMakingFolders(folder / "session" / "window_files" / "w2", "1.00\t0\nbroken\n");
         },
         addOf("02"), 1, "w2:2: does not read as a window line"},
        {"another tool's participants table does not read",
         [](const fs::path& folder) {
             withOneRecording(folder);
             // The dataset is made by an ordinary add first, then the table is overwritten with a
             // row of one cell under a header of two. An add has to read this table before it can
             // put in its row, and must not write one it could not read.
             writeMakingFolders(folder / "ds" / "participants.tsv", "participant_id\tage\nsub-01\n");
         },
         addOf("02"), 1, "participants.tsv:2: holds 1 cells where the header names 2; not changed"},
        {"another tool's dictionary is no JSON",
         [](const fs::path& folder) {
             withOneRecording(folder);
             // The value after the key is missing. The dictionary would have to be merged with the
             // add's own entries, which cannot be done to a text that does not parse.
             writeMakingFolders(folder / "ds" / "task-rest_events.json", "{\"onset\": }");
         },
         addOf("02"), 1, "task-rest_events.json: is not a JSON object in UTF-8; not changed"},
        {"a file where the subject's folder goes",
         [](const fs::path& folder) { writeMakingFolders(folder / "ds" / "sub-02", "a file"); }, addOf("02"),
         1, "is a file where the dataset has a folder; nothing changed"},
    };
#ifndef _WIN32
    // Making symbolic links on Windows needs a right that an ordinary account may lack, so the two
    // link cases are left to the other systems.
    cases.push_back({"subject folder is a link out of the dataset",
                     [](const fs::path& folder) {
                         fs::create_directories(folder / "outside");
                         fs::create_directories(folder / "ds");
                         // A relative target is resolved from the folder that holds the link, so
                         // ../outside seen from ds is the folder beside it. Files written through
                         // the link would land there, outside the dataset.
                         fs::create_directory_symlink("../outside", folder / "ds" / "sub-02");
                     },
                     addOf("02"), 1,
                     "is a symbolic link; eegsession writes nothing through links in a dataset"});
    cases.push_back({"participants table is a link",
                     [](const fs::path& folder) {
                         writeMakingFolders(folder / "outside" / "participants.tsv", "participant_id\n");
                         fs::create_directories(folder / "ds");
                         // Here the link is the file itself and its target is a valid table, so
                         // the refusal can come from nothing but its being a link.
                         fs::create_symlink("../outside/participants.tsv",
                                            folder / "ds" / "participants.tsv");
                     },
                     addOf("02"), 1, "participants.tsv: is a symbolic link"});
#endif
    return cases;
}

class BidsRefusal : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(BidsRefusal, LeavesTheDatasetAsItWas) {
    const RefusalCase& c = GetParam();
    const fs::path folder = sessionFolder();
    c.prepare(folder);
    // Taken after the preparation and over the whole folder, not just ds: a refused add may not
    // leave anything beside the dataset or in the session either.
    const auto before = datasetFiles(folder);
    const Outcome run = runIn(folder, c.arguments);
    EXPECT_EQ(run.status, c.status) << run.err;
    EXPECT_EQ(run.out, "");
    // The expected text goes through textMode because several messages span lines, and the
    // program's line ends differ between systems.
    EXPECT_NE(run.err.find(textMode(c.message)), std::string::npos) << run.err;
    EXPECT_EQ(datasetFiles(folder), before);
}

// The list is built before the first test runs, when no test folder exists. That is why a case
// carries its preparation as a function: the adds in it start when the case itself runs, in a
// folder of its own.
INSTANTIATE_TEST_SUITE_P(Cases, BidsRefusal, ::testing::ValuesIn(refusalCases()), NameByWhat());

class BidsEarlierMarkers : public ::testing::TestWithParam<eegtest::BadSession> {};

TEST_P(BidsEarlierMarkers, AreRefusedBeforeTheDatasetIsMade) {
    eegtest::expectRefusal(PROGRAM, "bids", GetParam(), {"ds"});
}

INSTANTIATE_TEST_SUITE_P(Cases, BidsEarlierMarkers,
                         ::testing::ValuesIn(eegtest::earlierMarkersRefusals(
                             {"--dataset", "ds", "--subject", "01", "--task", "rest"})),
                         NameByWhat());

// ---- a full disk ---------------------------------------------------------------

// Runs, in a private mount namespace, `mounts` then an add of `session` as
// subject 02 into disk/ds, and copies disk/ds back out to after/. False when
// this system gives no such namespace, so that the add never ran: whatever
// follows the add (the copy of a dataset it might have lost) is for the test
// to judge, never a reason to skip.
bool addInMountNamespace(const fs::path& folder, const std::string& mounts,
                         const std::string& session) {
    const std::string script =
        "cd '" + folder.string() + "' && mkdir -p disk && unshare -rm sh -c '" + mounts +
        " && \"" + PROGRAM.string() + "\" bids " + session +
        " --dataset disk/ds --subject 02 --task rest --start \"2026-12-21 10:00:00\" "
        ">out.txt 2>err.txt; echo $? >status.txt; cp -a disk/ds after' >unshare.txt 2>&1";
    std::system(script.c_str());
    return fs::exists(folder / "status.txt");
}

// Windows has no file system a test can make small or mount inside a dataset.
#ifdef _WIN32
#define EEG_SKIP_ON_WINDOWS() \
    GTEST_SKIP() << "needs a tmpfs in a private mount namespace; Windows has none"
#else
#define EEG_SKIP_ON_WINDOWS()
#endif

#define EEG_SKIP_WITHOUT_MOUNT_NAMESPACE(folder)                                          \
    GTEST_SKIP() << "no private mount namespace here (unshare: "                           \
                 << readFile((folder) / "unshare.txt") << ")"

// A small tmpfs holds a copy of the dataset; the add of a larger session
// fills it.
TEST(BidsFullDisk, AFailedWriteLeavesTheDatasetAsItWas) {
    EEG_SKIP_ON_WINDOWS();
    const fs::path folder = sessionFolder();
    withOneRecording(folder);
    // 40 windows of 5120 samples are 204800 samples, and at 2 bytes each in the EDF that is 409600
    // bytes, well over the 160k of the disk, while the small dataset copied there first still
    // fits.
    eegtest::writeWindows(folder / "big", {std::vector<int>(40, 5120), false});
    if (!addInMountNamespace(folder, "mount -t tmpfs -o size=160k tmpfs disk && cp -a ds disk/ds",
                             "big")) {
        EEG_SKIP_WITHOUT_MOUNT_NAMESPACE(folder);
    }
    EXPECT_EQ(readFile(folder / "status.txt"), "1\n");
    EXPECT_NE(readFile(folder / "err.txt").find("No space left on device"), std::string::npos)
        << readFile(folder / "err.txt");
    // The line that reports an added recording may not have been printed before the failure was
    // known.
    EXPECT_EQ(readFile(folder / "out.txt"), "");
    // ds is the original from which the disk's copy was made and no add has touched it since, so
    // it serves as the state before the failure.
    EXPECT_EQ(datasetFiles(folder / "after"), datasetFiles(folder / "ds"));
}

// The subject's folder is another file system, which no rename reaches: the
// files moved before it are taken back out: a new README, and the
// dictionary of another tool with ours added, whose old version comes back.
TEST(BidsFullDisk, AMoveThatFailsPutsBackTheMovesMadeBeforeIt) {
    EEG_SKIP_ON_WINDOWS();
    const fs::path folder = sessionFolder();
    // An earlier run of the same subject, so that sub-02 exists and can be made a mount point. The
    // failing add is then run 2, a recording that is not there yet.
    ASSERT_EQ(runIn(folder, addOf("02", {"--run", "1"})).status, 0);
    // With the README gone the add has to create one, and with a foreign key in participants.json
    // it has to change that file. The two stand for the two things an undo must do: remove what is
    // new and bring back what was there.
    fs::remove(folder / "ds" / "README");
    writeMakingFolders(folder / "ds" / "participants.json", "{\"age\": {\"Units\": \"year\"}}\n");
    // The mount hides the subject's folder, so its files are copied in again; the add then sees
    // the dataset it expects. A rename from the staging folder to another file system fails,
    // however much room there is on it.
    if (!addInMountNamespace(folder,
                             "cp -a ds disk/ds && mount -t tmpfs tmpfs disk/ds/sub-02 && "
                             "cp -a ds/sub-02/. disk/ds/sub-02/",
                             "session --run 2")) {
        EEG_SKIP_WITHOUT_MOUNT_NAMESPACE(folder);
    }
    EXPECT_EQ(readFile(folder / "status.txt"), "1\n");
    EXPECT_NE(readFile(folder / "err.txt").find("cannot move into place"), std::string::npos)
        << readFile(folder / "err.txt");
    // The README must be missing again and participants.json hold its old text, exactly as in the
    // original.
    EXPECT_EQ(datasetFiles(folder / "after"), datasetFiles(folder / "ds"));
}

// ---- adds at the same moment, locks and stopped adds ---------------------------

std::string participantsOf(int count) {
    // The zero is fixed, so this fits up to 9 subjects.
    std::string table = "participant_id\n";
    for (int k = 1; k <= count; ++k) table += "sub-0" + std::to_string(k) + "\n";
    return table;
}

TEST(BidsConcurrency, EightAddsAtOnceAllLandEachRowOnce) {
    const fs::path folder = sessionFolder();
    std::vector<eegtest::StartedProgram> adds;
    const fs::path input = folder / "input.txt";
    writeMakingFolders(input, "");
    for (int k = 1; k <= 8; ++k) {
        // The program's output files go into a folder beside run, so eight adds in one working
        // folder would write over each other's. With a console folder for each, session and
        // dataset lie two levels up, which the overwritten arguments 1 and 3 take into account.
        const fs::path console = folder / ("console-" + std::to_string(k)) / "run";
        fs::create_directories(console);
        eegtest::Arguments arguments = addOf("0" + std::to_string(k));
        arguments[1] = "../../session";
        arguments[3] = "../../ds";
        adds.push_back(eegtest::startProgram(PROGRAM, console, input, {}, arguments));
    }
    // The wait begins after the last of them has been started, so that they overlap. The limit is
    // wide because the adds take turns at the lock and the last one waits for seven others.
    for (int k = 1; k <= 8; ++k) {
        const eegtest::RunResult result = eegtest::waitForProgram(adds[k - 1], std::chrono::seconds(60));
        EXPECT_EQ(result.status, 0)
            << standardErrorOf(folder / ("console-" + std::to_string(k)) / "run");
    }
    const fs::path ds = folder / "ds";
    // Whichever add gets the lock first, the rows are expected in the order of the subjects. An
    // add that read the table before it held the lock would lose another's row here.
    EXPECT_EQ(readFile(ds / "participants.tsv"), participantsOf(8));
    for (int k = 1; k <= 8; ++k) {
        const std::string subject = "sub-0" + std::to_string(k);
        EXPECT_TRUE(fs::is_regular_file(ds / subject / "eeg" / (subject + "_task-rest_eeg.edf")));
        EXPECT_EQ(readFile(ds / subject / (subject + "_scans.tsv")),
                  "filename\tacq_time\neeg/" + subject + "_task-rest_eeg.edf\t2026-12-21T01:02:03\n");
    }
    // Neither the lock file nor a staging folder may remain once the last add is done.
    EXPECT_TRUE(eegtest::hiddenNamesIn(ds).empty());
}

// A killed add may leave the lock file (on POSIX) and its staging folder; the
// system holds no lock for a dead process, so the next add takes the lock at
// once (it never says it waits) and clears the folder.
TEST(BidsLock, ALockLeftByAKilledAddDoesNotBlock) {
    const fs::path folder = sessionFolder();
    withOneRecording(folder);
    // These three files are what an add could leave if killed halfway: the lock with its process
    // number, a staged part of a recording, and the staging folder's note of its owner. The number
    // is written by hand, and no process holds a lock on the file, which is the thing that counts.
    writeMakingFolders(folder / "ds" / ".eegsession-bids.lock", "999999\n");
    writeMakingFolders(folder / "ds" / ".eegsession-bids-12345678" / "files" / "sub-02" / "eeg" / "x.edf",
              "half an EDF");
    writeMakingFolders(folder / "ds" / ".eegsession-bids-12345678" / ".owner", "999999\n");
    const Outcome run = runIn(folder, addOf("02"));
    EXPECT_EQ(run.status, 0) << run.err;
    // The status alone would not show a wait that ended in time, so the message is looked for as
    // well.
    EXPECT_EQ(run.err.find("waiting"), std::string::npos) << run.err;
    EXPECT_TRUE(eegtest::hiddenNamesIn(folder / "ds").empty());
    EXPECT_EQ(readFile(folder / "ds" / "participants.tsv"), participantsOf(2));
}

TEST(BidsLock, AnAddWaitsWhileAnotherHoldsTheLock) {
    const fs::path folder = sessionFolder();
    withOneRecording(folder);
    // The test process takes the lock itself, with the program's own class and at the path the add
    // will use, so the wait is certain and does not hang on how fast another add is.
    std::unique_ptr<FileLock> held = FileLock::tryTake(folder / "ds" / ".eegsession-bids.lock");
    ASSERT_TRUE(held);
    const fs::path console = folder / "console" / "run";
    fs::create_directories(console);
    writeMakingFolders(folder / "input.txt", "");
    eegtest::Arguments arguments = addOf("02");
    arguments[1] = "../../session";
    arguments[3] = "../../ds";
    eegtest::StartedProgram add =
        eegtest::startProgram(PROGRAM, console, folder / "input.txt", {}, arguments);
    const fs::path err = folder / "console" / "io" / "stderr.txt";
    // The message is the sign that the add has reached the lock. The file is checked for first,
    // since the program may not have been started far enough to have one.
    EXPECT_TRUE(eegtest::waitFor(
        [&] { return fs::exists(err) && readFile(err).find("waiting for another add") != std::string::npos; },
        std::chrono::seconds(20)));
    // While it waits, the add may not have put any of its recording into the dataset.
    EXPECT_FALSE(fs::exists(folder / "ds" / "sub-02"));
    // The lock has to be let go before the wait below; with it still held, the add would go on
    // waiting until the 30 seconds are over.
    held.reset();
    const eegtest::RunResult result = eegtest::waitForProgram(add, std::chrono::seconds(30));
    EXPECT_EQ(result.status, 0) << readFile(err);
    EXPECT_EQ(readFile(folder / "ds" / "participants.tsv"), participantsOf(2));
}

struct StoppedAdd {
    fs::path folder;
    std::map<std::string, std::string> before;  // the dataset before the add
    eegtest::StartedProgram add;
};

// An add of a long session, started and seen to have begun its staging.
StoppedAdd startLongAdd() {
    const fs::path folder = sessionFolder();
    withOneRecording(folder);
    // 400 windows are over two million samples, 4000 s of signal, and the source is copied too.
    // The add has to last long enough for the test to see it begin and stop it before it is done.
    eegtest::writeWindows(folder / "long", {std::vector<int>(400, 5120), false});
    writeMakingFolders(folder / "input.txt", "");
    fs::create_directories(folder / "console" / "run");
    eegtest::Arguments arguments = addOf("02", {"--with-source"});
    arguments[1] = "../../long";
    arguments[3] = "../../ds";
    // The members of a braced list are initialised from left to right, so the dataset is recorded
    // before the program starts. With the two in the other order, staged files could get into the
    // comparison.
    StoppedAdd stopped{folder, datasetFiles(folder / "ds"), eegtest::startProgram(PROGRAM, folder / "console" / "run",
                                                     folder / "input.txt", {}, arguments)};
    // The first hidden name in the dataset shows that the add is at work there. Stopping it
    // earlier would prove little, since nothing would have been written yet.
    EXPECT_TRUE(eegtest::waitFor([&] { return !eegtest::hiddenNamesIn(folder / "ds").empty(); },
                                 std::chrono::seconds(20)));
    return stopped;
}

TEST(BidsStopped, CtrlCLeavesTheDatasetAsItWasWithNothingStaged) {
    StoppedAdd stopped = startLongAdd();
    eegtest::interruptProgram(stopped.add);
    const eegtest::RunResult result = eegtest::waitForProgram(stopped.add, std::chrono::seconds(30));
    // Status 1 is the program's own exit after a failure: it noticed the interruption and cleaned
    // up, and was not ended by the signal.
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(standardErrorOf(stopped.folder / "console" / "run").find("interrupted"),
              std::string::npos);
    // Hidden names are part of this comparison, so a staging folder or a lock file left behind
    // would fail it.
    EXPECT_EQ(datasetFiles(stopped.folder / "ds"), stopped.before);
}

TEST(BidsStopped, AKilledAddShowsNoPartOfItsRecordingAndTheNextAddClearsIt) {
    StoppedAdd stopped = startLongAdd();
    // A time limit of zero is how the add gets killed here: it is still running when the wait
    // begins, and a status from 1000 up marks a program that was ended for it. Unlike Ctrl+C, this
    // gives it no chance to clean up.
    const eegtest::RunResult killed = eegtest::waitForProgram(stopped.add, std::chrono::milliseconds(0));
    EXPECT_GE(killed.status, 1000);
    EXPECT_FALSE(fs::exists(stopped.folder / "ds" / "sub-02"));
    EXPECT_FALSE(fs::exists(stopped.folder / "ds" / "sourcedata" / "sub-02"));
    auto visible = datasetFiles(stopped.folder / "ds");
    for (auto it = visible.begin(); it != visible.end();) {
        // Hidden entries are what a killed add is allowed to leave, so they are set aside before
        // the comparison. erase returns the next position, which keeps the loop valid after a
        // removal.
        it = it->first[0] == '.' ? visible.erase(it) : std::next(it);
    }
    EXPECT_EQ(visible, stopped.before);
    // Another subject is added, not 02 again, so the clearing cannot depend on the new add having
    // the same files as the one that was killed.
    const Outcome next = runIn(stopped.folder, addOf("03"));
    EXPECT_EQ(next.status, 0) << next.err;
    EXPECT_TRUE(eegtest::hiddenNamesIn(stopped.folder / "ds").empty());
    // No row for sub-02: the killed add had not reached the table, and clearing its folder must
    // not bring any of it in.
    EXPECT_EQ(readFile(stopped.folder / "ds" / "participants.tsv"),
              "participant_id\nsub-01\nsub-03\n");
}

}  // namespace
