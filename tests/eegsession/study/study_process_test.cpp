// The study verb run as a program on datasets made by the bids verb: its
// files and summary, the same bytes on every system, another tool's
// recordings read or skipped, broken input refused with nothing written, and
// every TAV share against the session's own report.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <sstream>

#include "../../bandstats/case_name.h"
#include "../bids/dataset_files.h"
#include "process_runner.h"
#include "session_fixture.h"
#include "study_dataset.h"
#include "verb_cases.h"

namespace {

namespace fs = std::filesystem;
using eegtest::readFile;
using eegtest::writeFile;
using eegtest::named;
using eegtest::tableOf;

// Runs the program's study verb as a child process on a dataset built afresh for each fixture
// test, then judges it by exit status, standard output, standard error and the files it leaves. A
// test changes the dataset first, by adding a recording, rewriting a table or deleting a file, and
// then starts the run. Tables are read back by column name, so most checks follow a row from its
// recording to its figures. Refused input must end with a nonzero status and no derivatives
// folder, while a recording that cannot be used costs only a note. Paths in expected messages are
// relative because the program is started in the folder above the dataset.
const char* const OUTPUT = "derivatives/eegsession-study";

// Each test has its own folder, so it may spoil the dataset or leave output behind without
// affecting another test.
class StudyRun : public ::testing::Test {
  protected:
    void SetUp() override {
        root_ = eegtest::freshFolder();
        dataset_ = root_ / "dataset";
        eegtest::makeDataset(EEGSESSION_PROGRAM, root_, dataset_, eegtest::sharedStudySessions());
        // This has to follow makeDataset, because the bids verb builds the dataset and these
        // columns are then put in as another tool would.
        writeFile(dataset_ / "participants.tsv", eegtest::SHARED_PARTICIPANTS);
    }
    // The dataset is named relative to `root_`, which is why messages begin with "dataset" and not
    // with a temporary path; `more` follows it on the command line.
    eegtest::VerbOutcome study(const eegtest::Arguments& more = {}) {
        eegtest::Arguments arguments = {"study", "dataset"};
        arguments.insert(arguments.end(), more.begin(), more.end());
        return eegtest::runVerbIn(EEGSESSION_PROGRAM, root_, arguments);
    }
    // Reads from the default output folder only; tests that pass -o read their files themselves.
    std::string output(const std::string& name) const { return readFile(dataset_ / OUTPUT / name); }
    fs::path root_;
    fs::path dataset_;
};

const char* const HEADER =
    "participant_id\tsession\ttask\trun\tsampling_frequency\tcondition\tintervals\tseconds\tsegments\t"
    "segments_rejected\tdelta\ttheta\talpha\tbeta\t"
    "gamma\ttotal\trel_delta\trel_theta\trel_alpha\trel_beta\trel_gamma\tmains\tmarkers\tinvalid\tlow_pct\t"
    "middle_pct\thigh_pct\tage\tgroup\thandedness";

TEST_F(StudyRun, WritesOneRowPerRecordingAndConditionWithTheSubjectsColumns) {
    const eegtest::VerbOutcome run = study();
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, eegtest::textMode("Wrote dataset" + std::string(eegtest::kPathSeparator) + OUTPUT +
                                         ": 4 recordings read, 0 skipped; 3 conditions, 3 subjects.\n"));
    EXPECT_EQ(run.err, "");
    const auto table = tableOf(output("study.tsv"));
    ASSERT_EQ(table.size(), 11u);
    std::string header;
    for (const std::string& column : table[0]) header += (header.empty() ? "" : "\t") + column;
    EXPECT_EQ(header, HEADER);
    // Key, intervals, seconds, segments, markers, invalid, and the subject's columns.
    const std::vector<std::vector<std::string>> expected = {
        {"sub-01", "n/a", "rest", "n/a", "eyes closed", "2", "150", "148", "15", "34", "control", "R"},
        {"sub-01", "n/a", "rest", "n/a", "eyes open", "1", "80", "79", "8", "34", "control", "R"},
        {"sub-02", "n/a", "rest", "1", "arithmetic", "1", "70", "69", "7", "27", "patient", "L"},
        {"sub-02", "n/a", "rest", "1", "eyes closed", "1", "60", "59", "6", "27", "patient", "L"},
        {"sub-02", "n/a", "rest", "1", "eyes open", "1", "70", "69", "7", "27", "patient", "L"},
        // Cut at the end of the signal, not of the EDF's last record.
        // Markers whose 10 s lie inside: 140-300 s counts 15-20, not the 14th of 130-140 s.
        {"sub-02", "n/a", "rest", "2", "arithmetic", "1", "55.859375", "54", "6", "27", "patient", "L"},
        {"sub-02", "n/a", "rest", "2", "eyes closed", "1", "75", "74", "7", "27", "patient", "L"},
        {"sub-02", "n/a", "rest", "2", "eyes open", "1", "65", "64", "6", "27", "patient", "L"},
        {"sub-03", "ses-a", "rest", "n/a", "eyes closed", "1", "70", "69", "7", "n/a", "control", "R"},
        {"sub-03", "ses-a", "rest", "n/a", "eyes open", "1", "80", "79", "8", "n/a", "control", "R"},
    };
    for (std::size_t r = 0; r < expected.size(); ++r) {
        auto cells = named(table, r + 1);
        const std::vector<std::string> got = {cells["participant_id"], cells["session"], cells["task"], cells["run"],
                                              cells["condition"], cells["intervals"], cells["seconds"],
                                              cells["segments"], cells["markers"], cells["age"], cells["group"],
                                              cells["handedness"]};
        EXPECT_EQ(got, expected[r]) << "row " << r + 1;
        EXPECT_NE(cells["rel_alpha"], "n/a") << "row " << r + 1;
    }
    for (const char* name : {"dataset_description.json", "study.json", "study.html"}) {
        EXPECT_TRUE(fs::is_regular_file(dataset_ / OUTPUT / name)) << name;
    }
}

// Golden digests: the tests with SciPy, pandas, the validator and the
// browser look at these bytes natively; the Windows build must write them too.
TEST_F(StudyRun, WritesTheSameBytesOnEverySystem) {
    const eegtest::VerbOutcome run = study();
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(eegtest::digestOf(output("study.tsv")), "e5129d5f1d47163c");
    EXPECT_EQ(eegtest::digestOf(output("study.json")), "a8192a8f2bf28518");
    EXPECT_EQ(eegtest::digestOf(output("study.html")), "3278a12932c53911");
    EXPECT_EQ(eegtest::digestOf(output("dataset_description.json")), "1028bb3e218c78ad");
    EXPECT_EQ(eegtest::digestOf(output("study-differences.tsv")), "e103c7af61c5ed39");
    EXPECT_EQ(eegtest::digestOf(output("study-differences.json")), "fbdf359be2db5dae");
}

TEST_F(StudyRun, DashOWritesTheSameTableElsewhereAndNamesTheDataset) {
    ASSERT_EQ(study().status, 0);
    const std::string table = output("study.tsv");
    // A relative -o is taken from the working folder, not from the dataset, so the files land
    // beside the dataset.
    const eegtest::VerbOutcome run = study({"-o", "elsewhere"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(readFile(root_ / "elsewhere" / "study.tsv"), table);
    const std::string description = readFile(root_ / "elsewhere" / "dataset_description.json");
    EXPECT_NE(description.find("\"DatasetType\": \"derivative\""), std::string::npos) << description;
    EXPECT_NE(description.find("\"URL\": \"file://"), std::string::npos) << description;
    EXPECT_NE(description.find("/dataset\""), std::string::npos) << description;
    // Run inside the dataset, which is then ".", the URL names it the same.
    ASSERT_EQ(eegtest::runVerbIn(EEGSESSION_PROGRAM, dataset_, {"study", "-o", "../inside"}).status, 0);
    // Equality of the whole text shows that the URL is built from the resolved path, not from the
    // argument as typed.
    EXPECT_EQ(readFile(root_ / "inside" / "dataset_description.json"), description);
}

// Thresholds move markers between the bands: with both at 0.5 nothing is
// middle but a value of exactly 0.5.
TEST_F(StudyRun, ThresholdsFromTheCommandLine) {
    // Equal thresholds are allowed and both bounds belong to the middle band, so 0.5 is neither
    // low nor high.
    ASSERT_EQ(study({"--low", "0.5", "--high", "0.5"}).status, 0);
    const auto table = tableOf(output("study.tsv"));
    bool someMiddle = false;
    for (std::size_t r = 1; r < table.size(); ++r) {
        auto cells = named(table, r);
        someMiddle = someMiddle || (cells["middle_pct"] != "0" && cells["middle_pct"] != "n/a");
    }
    EXPECT_TRUE(someMiddle) << "the shared study has markers of exactly 0.5000";
    // A value out of range, one that is no number, and a low threshold above the high one are all
    // errors of usage: status 2 with a pointer to the help, where faulty data gives 1.
    for (const eegtest::Arguments& bad : {eegtest::Arguments{"--low", "1.5"}, eegtest::Arguments{"--high", "x"},
                                          eegtest::Arguments{"--low", "0.8", "--high", "0.2"}}) {
        const eegtest::VerbOutcome run = study(bad);
        EXPECT_EQ(run.status, 2) << bad[0];
        EXPECT_NE(run.err.find("Try 'eegsession study --help'."), std::string::npos) << run.err;
    }
}

// The analyser's own report on the session: where it enters an interval, the
// interval's shares rounded as it rounds them are its line's.
TEST_F(StudyRun, EveryTavShareIsTheSessionsReportRounded) {
    ASSERT_EQ(study({"--report-rule"}).status, 0);
    const auto table = tableOf(output("study.tsv"));
    const auto sessions = eegtest::sharedStudySessions();
    int compared = 0;
    for (std::size_t k = 0; k < sessions.size(); ++k) {
        const fs::path folder = root_ / ("session" + std::to_string(k + 1));
        const eegtest::RunResult report = eegtest::runProgram(BANDSTATS_EXE, folder, "\n\n6\n\n\n\n");
        ASSERT_EQ(report.status, 0);
        const auto lines = tableOf(readFile(folder / "TAV_statistics.txt"));
        for (std::size_t l = 2; l < lines.size() && !lines[l][0].empty(); ++l) {
            std::string condition = lines[l][1];
            condition = condition.substr(0, condition.find_last_not_of(' ') + 1);
            for (std::size_t r = 1; r < table.size(); ++r) {
                auto cells = named(table, r);
                const std::string run = sessions[k].run.empty() ? "n/a" : sessions[k].run;
                if (cells["participant_id"] != "sub-" + sessions[k].subject || cells["run"] != run ||
                    cells["condition"].substr(0, 10) != condition || cells["intervals"] != "1" ||
                    lines[l][6] == "  -2") {
                    continue;
                }
                EXPECT_EQ(cells["markers"], lines[l][4]) << folder << " " << condition;
                EXPECT_EQ(cells["invalid"], lines[l][5]) << folder << " " << condition;
                const char* const columns[] = {"low_pct", "middle_pct", "high_pct"};
                for (int b = 0; b < 3; ++b) {
                    char rounded[16];
                    std::snprintf(rounded, sizeof rounded, "%4.0f",
                                  static_cast<double>(std::strtof(cells[columns[b]].c_str(), nullptr)));
                    EXPECT_EQ(rounded, lines[l][static_cast<std::size_t>(6 + b)]) << folder << " " << condition;
                }
                ++compared;
            }
        }
    }
    EXPECT_GE(compared, 6);
}

}  // namespace

namespace {

// The extremes add up to 4000 counts at most, well inside 16 bits. At 512 samples a second the two
// sines lie near 10 Hz and 4 Hz.
std::int16_t wave(long long index) {
    return static_cast<std::int16_t>(3000.0 * std::sin(static_cast<double>(index) * 0.1227) +
                                     800.0 * std::sin(static_cast<double>(index) * 0.0491) +
                                     static_cast<double>((index * 7919) % 401 - 200));
}

// A ramp from -100 to 99 that starts again after 200 samples, unlike the EEG signal, so that a
// mix-up of signals would change the figures.
std::int16_t slow(long long index) { return static_cast<std::int16_t>(index % 200 - 100); }

// 60 s of another tool's recording: ECG, the EEG channel (in mV, its label
// "EEG Fz" as many tools write it, "Fz" in the channels table) and a
// breathing belt, `perRecord` EEG samples in records of `seconds`.
eegtest::ForeignEdf otherTool(const std::string& reserved, int perRecord, const std::string& seconds,
                              long long records) {
    // The EEG signal stands second, so it must be found by name and not by position. Its limits
    // make one count 0.0001 mV, which is 0.1 uV. Callers choose `seconds` and `records` so that
    // their product is 60.
    return {reserved,
            seconds,
            records,
            {{"ECG", "mV", "-5", "5", -2048, 2047, 100, slow},
             {"EEG Fz", "mV", "-3.2768", "3.2767", -32768, 32767, perRecord, wave},
             {"Resp", "", "0", "1", 0, 1, 3, slow}}};
}

const char* const OTHER_CHANNELS = "ECG\tECG\tmV\nFz\tEEG\tmV\nResp\tRESP\tn/a\n";
// The BAD_muscle event overlaps the second interval, yet it neither makes a condition nor shortens
// that interval.
const char* const OTHER_EVENTS = "10\t20\teyes closed\n30.5\t25\teyes open\n40\t5\tBAD_muscle\n";

// With status 0 the note must be the whole of standard error; with any other status it need only
// occur in the message.
struct ForeignCase {
    const char* what;
    eegtest::ForeignEdf edf;
    std::string channels;
    std::function<void(std::string*)> spoil;  // of the EDF's bytes, or empty
    int status;
    std::string note;  // on standard error; empty: read, with no note
};

// Printing the description alone also keeps the function object and the EDF contents out of a
// failure message.
void PrintTo(const ForeignCase& c, std::ostream* out) { *out << c.what; }

std::vector<ForeignCase> foreignCases() {
    const std::string name = "sub-04/eeg/sub-04_task-rest_eeg.edf";
    return {
        {"several signals in millivolts", otherTool("", 512, "1", 60), OTHER_CHANNELS, {}, 0, ""},
        {"EDF+C in records of 2 s", otherTool("EDF+C", 1024, "2", 30), OTHER_CHANNELS, {}, 0, ""},
        {"256 Hz", otherTool("", 256, "1", 60), OTHER_CHANNELS, {}, 0, ""},
        {"250 Hz in records of 0.2 s", otherTool("", 50, "0.2", 300), OTHER_CHANNELS, {}, 0, ""},
        {"EDF+D", otherTool("EDF+D", 512, "1", 60), OTHER_CHANNELS, {}, 0,
         "eegsession: note: " + name + ": it is EDF+D, whose records do not follow one another; skipped\n"},
        {"no channel typed EEG", otherTool("", 512, "1", 60), "ECG\tECG\tmV\nFz\tEOG\tmV\n", {}, 0,
         "eegsession: note: " + name + ": its channels table types no channel as EEG; skipped\n"},
        {"EEG channel missing from the file", otherTool("", 512, "1", 60), "Cz\tEEG\tuV\n", {}, 0,
         "eegsession: note: " + name + ": its EEG channel 'Cz' is none of the file's signals; skipped\n"},
        {"the EEG channel at 3 Hz", otherTool("", 512, "1", 60), "ECG\tECG\tmV\nResp\tEEG\tn/a\n", {}, 0,
         "eegsession: note: " + name + ": its channel 'Resp' samples at 3 Hz, whose Nyquist frequency of 1.5 Hz is "
         "not above the bands' 45 Hz; skipped\n"},
        {"no unit of voltage", otherTool("", 512, "1", 60), OTHER_CHANNELS,
         [](std::string* bytes) { bytes->replace(256 + 3 * (16 + 80) + 8, 8, "degC    "); }, 0,
         "eegsession: note: " + name + ": its channel 'Fz' is in 'degC', which is no unit of voltage; skipped\n"},
        // Microvolts as a Latin-1 tool writes them (byte 0xB5), as UTF-8 and in ASCII.
        {"microvolts with a Latin-1 micro sign", otherTool("", 512, "1", 60), OTHER_CHANNELS,
         [](std::string* bytes) { bytes->replace(256 + 3 * (16 + 80) + 8, 8, "\xB5V      "); }, 0, ""},
        {"microvolts with a UTF-8 micro sign", otherTool("", 512, "1", 60), OTHER_CHANNELS,
         [](std::string* bytes) { bytes->replace(256 + 3 * (16 + 80) + 8, 8, "\xC2\xB5V     "); }, 0, ""},
        {"microvolts as uV", otherTool("", 512, "1", 60), OTHER_CHANNELS,
         [](std::string* bytes) { bytes->replace(256 + 3 * (16 + 80) + 8, 8, "uV      "); }, 0, ""},
        {"truncated", otherTool("", 512, "1", 60), OTHER_CHANNELS,
         [](std::string* bytes) { bytes->resize(bytes->size() - 1000); }, 1,
         "eegsession: dataset" + std::string(eegtest::kPathSeparator) + "sub-04" + eegtest::kPathSeparator +
             "eeg" + eegtest::kPathSeparator +
             "sub-04_task-rest_eeg.edf: the header's number of data records '60' does not fit the file's "
             "size: 72800 bytes after the header, records of 1230\n"},
        {"a bad number field", otherTool("", 512, "1", 60), OTHER_CHANNELS,
         [](std::string* bytes) { bytes->replace(256 + 3 * 104, 8, "-3,2768 "); }, 1,
         "the header's signal 1 physical minimum '-3,2768' is not a number\n"},
    };
}

// WithParamInterface adds only the parameter; TestWithParam would bring in a second
// ::testing::Test beside the one StudyRun already has.
class StudyOfOtherTools : public StudyRun, public ::testing::WithParamInterface<ForeignCase> {};

TEST_P(StudyOfOtherTools, ReadsSkipsOrRefuses) {
    const ForeignCase& c = GetParam();
    eegtest::addForeignRecording(dataset_, "04", c.edf, c.channels, OTHER_EVENTS);
    // An empty function is false, so cases without a spoiler leave the file as it was written.
    if (c.spoil) {
        const fs::path edf = dataset_ / "sub-04" / "eeg" / "sub-04_task-rest_eeg.edf";
        std::string bytes = readFile(edf);
        c.spoil(&bytes);
        writeFile(edf, bytes);
    }
    const eegtest::VerbOutcome run = study();
    EXPECT_EQ(run.status, c.status) << run.err;
    if (c.status != 0) {
        EXPECT_NE(run.err.find(eegtest::textMode(c.note)), std::string::npos) << run.err;
        // The first newline being the last character proves that one single line was printed.
        EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << "one message: " << run.err;
        // One broken recording refuses the whole run, although the four others are sound.
        EXPECT_FALSE(fs::exists(dataset_ / "derivatives")) << "nothing written";
        return;
    }
    EXPECT_EQ(run.err, eegtest::textMode(c.note));
    const auto table = tableOf(output("study.tsv"));
    const bool read = c.note.empty();
    // A recording that is read adds two rows, eyes closed and eyes open; a skipped one adds none.
    ASSERT_EQ(table.size(), read ? 13u : 11u);
    EXPECT_NE(run.out.find(read ? "5 recordings read, 0 skipped" : "4 recordings read, 1 skipped"),
              std::string::npos) << run.out;
    if (read) {
        // Rows follow the subjects' order, so those of sub-04 come last, after the ten of the
        // shared study.
        auto closed = named(table, 11);
        auto open = named(table, 12);
        // The cells are joined without separators: 20 s and 19 segments read as "2019", and 25 s
        // and 24 segments below as "2524".
        EXPECT_EQ(closed["participant_id"] + closed["condition"] + closed["seconds"] + closed["segments"],
                  "sub-04eyes closed2019");
        EXPECT_EQ(open["condition"] + open["seconds"] + open["segments"], "eyes open2524");
        EXPECT_EQ(closed["age"] + closed["group"], "n/an/a") << "sub-04 has no row in participants.tsv";
        // A recording without TAV markers has a count of 0, but its shares are n/a because there
        // is nothing to take a share of.
        EXPECT_EQ(closed["markers"] + closed["low_pct"], "0n/a");
    } else {
        EXPECT_NE(output("study.html").find("sub-04/eeg/sub-04_task-rest_eeg.edf: "), std::string::npos);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, StudyOfOtherTools, ::testing::ValuesIn(foreignCases()), NameByWhat());

// Two durations in a recording's sidecar leave its end in doubt: the
// recording is skipped with the key named, the others read.
TEST_F(StudyRun, ARecordingWhoseSidecarHoldsAKeyTwiceIsSkipped) {
    const fs::path sidecar = dataset_ / "sub-01" / "eeg" / "sub-01_task-rest_eeg.json";
    ASSERT_TRUE(fs::exists(sidecar));
    writeFile(sidecar, "{\"TaskName\": \"rest\", \"RecordingDuration\": 30, \"RecordingDuration\": 60}");
    const eegtest::VerbOutcome run = study();
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.err.find("sub-01_task-rest_eeg.edf: its sub-01_task-rest_eeg.json holds the key "
                           "\"RecordingDuration\" twice in one object; skipped"),
              std::string::npos)
        << run.err;
    EXPECT_NE(run.out.find("3 recordings read, 1 skipped"), std::string::npos) << run.out;
}

// The reason a recording was skipped names what its files hold, here a
// channel "<b>&": on the page it is text, never markup.
TEST_F(StudyRun, ASkippedRecordingsReasonIsEscapedOnThePage) {
    eegtest::addForeignRecording(dataset_, "04", otherTool("", 512, "1", 60), "<b>&\tEEG\tuV\n", OTHER_EVENTS);
    const eegtest::VerbOutcome run = study();
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.err.find("its EEG channel '<b>&' is none of the file's signals; skipped"),
              std::string::npos) << run.err;
    const std::string page = output("study.html");
    EXPECT_NE(page.find("<li>sub-04/eeg/sub-04_task-rest_eeg.edf: its EEG channel &#39;&lt;b&gt;&amp;&#39; is "
                        "none of the file&#39;s signals</li>"),
              std::string::npos) << page;
    EXPECT_EQ(page.find("<b>"), std::string::npos);
    EXPECT_EQ(page.find("<b>&"), std::string::npos);
}

// `arguments` is the whole command line after the program's name, since some cases name another
// dataset or none that exists; `message` need only occur in standard error.
struct BadStudy {
    const char* what;
    std::function<void(const fs::path& dataset)> spoil;
    eegtest::Arguments arguments;
    int status;
    std::string message;
};

void PrintTo(const BadStudy& c, std::ostream* out) { *out << c.what; }

// sub-01's events table replaced by `events`.
BadStudy badEvents(const char* what, const std::string& events, const std::string& message) {
    // The capture copies the text: `events` refers to a temporary of the caller that is gone by
    // the time the function runs.
    return {what, [events](const fs::path& d) { writeFile(d / "sub-01/eeg/sub-01_task-rest_events.tsv", events); },
            {"study", "dataset"}, 1, message};
}

std::vector<BadStudy> badStudies() {
    return {
        {"dataset missing", [](const fs::path&) {}, {"study", "nowhere"}, 1, "eegsession: nowhere: does not exist\n"},
        {"dataset a file", [](const fs::path& d) { writeFile(d.parent_path() / "afile", "x"); },
         {"study", "afile"}, 1, "eegsession: afile: is not a folder\n"},
        {"a folder that is no dataset",
         [](const fs::path& d) { fs::remove(d / "dataset_description.json"); }, {"study", "dataset"}, 1,
         "eegsession: dataset: is not a BIDS dataset: it has no dataset_description.json\n"},
        badEvents("an onset that is no number",
                  "onset\tduration\ttrial_type\n0\t10\ta\nsoon\t5\tb\n",
                  ":3: onset 'soon' is not a number of seconds\n"),
        badEvents("a marker's value that is none",
                  "onset\tduration\ttrial_type\tvalue\n0\t10\tTAV\thigh\n",
                  ":2: the TAV marker's value 'high' is neither a number nor invalid\n"),
        badEvents("a marker before the recording",
                  "onset\tduration\ttrial_type\tvalue\n-10\t10\tTAV\t0.5\n",
                  ":2: a TAV marker's onset lies before the recording\n"),
        badEvents("a marker beyond any recording",
                  "onset\tduration\ttrial_type\tvalue\n1e20\t10\tTAV\t0.5\n",
                  ":2: a TAV marker's onset lies beyond any recording\n"),
        badEvents("an events row too short",
                  "onset\tduration\ttrial_type\n0\t10\n",
                  "sub-01_task-rest_events.tsv:2:"),
        {"participants without their key",
         [](const fs::path& d) { writeFile(d / "participants.tsv", "subject\tage\nsub-01\t3\n"); },
         {"study", "dataset"}, 1, "participants.tsv"},
        {"participants.json with a key twice",
         [](const fs::path& d) {
             writeFile(d / "participants.json", "{\"age\": {\"Units\": \"year\"}, \"age\": {\"Units\": \"month\"}}");
         },
         {"study", "dataset"}, 1, "participants.json: holds the key \"age\" twice in one object\n"},
        {"participants.json that is no object", [](const fs::path& d) { writeFile(d / "participants.json", "[]"); },
         {"study", "dataset"}, 1, "participants.json: is not a JSON object in UTF-8\n"},
        {"-o naming a file", [](const fs::path& d) { writeFile(d.parent_path() / "taken", "mine"); },
         {"study", "dataset", "-o", "taken"}, 1, "eegsession: taken: cannot be made a folder"},
        {"a rejection limit below 0", [](const fs::path&) {}, {"study", "dataset", "--reject", "-150"}, 2,
         "eegsession: --reject '-150' is not a positive number of microvolts\nTry 'eegsession study --help'.\n"},
        {"an empty channel", [](const fs::path&) {}, {"study", "dataset", "--channel", ""}, 2,
         "eegsession: option '--channel' needs a value\n"},
        {"an empty name in the order", [](const fs::path&) {}, {"study", "dataset", "--order", "eyes open,,rest"}, 2,
         "eegsession: --order 'eyes open,,rest' holds an empty name\n"},
        {"two datasets", [](const fs::path&) {}, {"study", "dataset", "other"}, 2,
         "eegsession: more than one DATASET: 'other'\nTry 'eegsession study --help'.\n"},
    };
}

class StudyRefusal : public StudyRun, public ::testing::WithParamInterface<BadStudy> {};

TEST_P(StudyRefusal, SaysWhatIsWrongAndWritesNothing) {
    const BadStudy& c = GetParam();
    // The damage is done after SetUp, so each case departs from a complete dataset in one respect
    // only.
    c.spoil(dataset_);
    const eegtest::VerbOutcome run = eegtest::runVerbIn(EEGSESSION_PROGRAM, root_, c.arguments);
    EXPECT_EQ(run.status, c.status);
    EXPECT_NE(run.err.find(eegtest::textMode(c.message)), std::string::npos) << run.err;
    // The summary belongs to success alone; a refused run must leave standard output empty for
    // scripts that read it.
    EXPECT_EQ(run.out, "");
    EXPECT_FALSE(fs::exists(dataset_ / "derivatives"));
}

INSTANTIATE_TEST_SUITE_P(Cases, StudyRefusal, ::testing::ValuesIn(badStudies()), NameByWhat());

}  // namespace

namespace {

// Another tool's participants.tsv may name a column as one of ours: two
// columns of one name would leave a reader guessing, so it is left out.
TEST_F(StudyRun, ParticipantsColumnsNamedAsOursAreLeftOutWithANote) {
    writeFile(dataset_ / "participants.tsv",
              "participant_id\trun\tage\tcondition\nsub-01\t9\t34\tx\nsub-02\t9\t27\tx\nsub-03\t9\t30\tx\n");
    const eegtest::VerbOutcome run = study();
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string table = (fs::path("dataset") / "participants.tsv").string();
    EXPECT_EQ(run.err, eegtest::textMode("eegsession: note: " + table +
                                         ": column 'run' has the name of one of the study's own; left out\n"
                                         "eegsession: note: " + table +
                                         ": column 'condition' has the name of one of the study's own; left out\n"));
    const auto rows = tableOf(output("study.tsv"));
    EXPECT_EQ(rows[0].back(), "age");
    EXPECT_EQ(rows[0].size(), 28u);
    EXPECT_EQ(named(rows, 1)["run"], "n/a");
    EXPECT_EQ(named(rows, 1)["age"], "34");
}

}  // namespace

namespace {

// A spreadsheet saves its tables as UTF-8 with a byte order mark and CR LF,
// as older editors save JSON; the validator lets them pass, and the study
// reads them as the same files (the run cut at its signal's end as before).
TEST_F(StudyRun, TablesAsASpreadsheetSavesThemReadTheSame) {
    // The first run supplies the reference table; the second writes over it in the same folder, so
    // rerunning on existing output has to work too.
    ASSERT_EQ(study().status, 0);
    const std::string table = output("study.tsv");
    for (const fs::path& file : {dataset_ / "participants.tsv", dataset_ / "sub-01/eeg/sub-01_task-rest_events.tsv",
                                 dataset_ / "sub-01/eeg/sub-01_task-rest_channels.tsv",
                                 dataset_ / "sub-02/eeg/sub-02_task-rest_run-2_eeg.json"}) {
        std::string saved = "\xEF\xBB\xBF";
        // The reference table contains values from all four files, so a mark or carriage return
        // left in a name or cell would change it or stop the run.
        for (const char c : readFile(file)) saved += c == '\n' ? std::string("\r\n") : std::string(1, c);
        writeFile(file, saved);
    }
    const eegtest::VerbOutcome run = study();
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(output("study.tsv"), table);
}

// An interval without a description is an event of trial_type n/a, which
// makes no condition: it is named in a note rather than lost in silence.
TEST_F(StudyRun, EventsWithoutATrialTypeAreNamedInANote) {
    const fs::path events = dataset_ / "sub-01/eeg/sub-01_task-rest_events.tsv";
    ASSERT_EQ(study().status, 0);
    const std::string table = output("study.tsv");
    // The new row has four cells to match the table's header, and appending works only because the
    // table ends with a newline.
    writeFile(events, readFile(events) + "5\t3\tn/a\tn/a\n");
    const fs::path other = dataset_ / "sub-03/ses-a/eeg/sub-03_ses-a_task-rest_events.tsv";
    writeFile(other, readFile(other) + "5\t3\tn/a\tn/a\n7\t3\tn/a\tn/a\n");
    const eegtest::VerbOutcome run = study();
    ASSERT_EQ(run.status, 0) << run.err;
    // Rows of real conditions must stay byte for byte the same, even though the added events
    // overlap the recording's time.
    EXPECT_EQ(output("study.tsv"), table);
    // The count is given for each recording, with the verb agreeing: "1 event has" but "2 events
    // have".
    EXPECT_EQ(run.err, eegtest::textMode("eegsession: note: sub-01/eeg/sub-01_task-rest_eeg.edf: 1 event has the "
                                         "trial_type n/a and so no condition; left out\n"
                                         "eegsession: note: sub-03/ses-a/eeg/sub-03_ses-a_task-rest_eeg.edf: 2 events "
                                         "have the trial_type n/a and so no condition; left out\n"));
}

// BIDS allows EEG in other formats too; a laboratory that has some should
// hear that they were left out, not find them missing.
TEST_F(StudyRun, RecordingsInOtherFormatsAreSkippedWithANote) {
    for (const char* file : {"sub-06/eeg/sub-06_task-rest_eeg.vhdr",
                             "sub-06/eeg/sub-06_task-rest_eeg.eeg", "sub-07/ses-a/eeg/sub-07_ses-a_task-rest_eeg.set"}) {
        eegtest::writeMakingFolders(dataset_ / file, "not read");
    }
    const eegtest::VerbOutcome run = study();
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("4 recordings read, 2 skipped"), std::string::npos) << run.out;
    EXPECT_EQ(run.err, eegtest::textMode(
                           "eegsession: note: sub-06/eeg/sub-06_task-rest_eeg.vhdr: it is BrainVision, and the study "
                           "reads EDF and BDF only; skipped\n"
                           "eegsession: note: sub-07/ses-a/eeg/sub-07_ses-a_task-rest_eeg.set: it is EEGLAB, and the "
                           "study reads EDF and BDF only; skipped\n"));
    EXPECT_NE(output("study.html").find("sub-06/eeg/sub-06_task-rest_eeg.vhdr: it is BrainVision"), std::string::npos);
}

// A channel chosen by hand that a recording lacks skips the recording, named.
TEST_F(StudyRun, AChannelNoRecordingHasSkipsThemWithANote) {
    const eegtest::VerbOutcome run = study({"--channel", "Oz"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("0 recordings read, 4 skipped"), std::string::npos) << run.out;
    EXPECT_NE(run.err.find(eegtest::textMode("eegsession: note: sub-01/eeg/sub-01_task-rest_eeg.edf: the channel 'Oz' "
                                             "is none of the file's signals; skipped\n")),
              std::string::npos) << run.err;
    EXPECT_EQ(tableOf(output("study.tsv")).size(), 1u) << "the header alone";
}

TEST(StudyHelp, NamesTheDatasetAndTheOptions) {
    const fs::path folder = eegtest::freshFolder();
    const eegtest::VerbOutcome help = eegtest::runVerbIn(EEGSESSION_PROGRAM, folder, {"study", "--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out.rfind(eegtest::textMode("Usage: eegsession study [DATASET] [-o FOLDER] [--low X] [--high Y] "
                                               "[--report-rule] [--reject UV] [--channel NAME] [--order A,B,...]\n"),
                             0),
              0u)
        << help.out;
    EXPECT_NE(help.out.find("Output: derivatives/eegsession-study/ in DATASET unless -o is given."), std::string::npos);
    const eegtest::VerbOutcome all = eegtest::runVerbIn(EEGSESSION_PROGRAM, folder, {"--help"});
    EXPECT_NE(all.out.find("  study   a BIDS dataset's recordings in one table and one page"), std::string::npos) << all.out;
}

}  // namespace
