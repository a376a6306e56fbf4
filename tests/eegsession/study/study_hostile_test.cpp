// The study verb run as a program on hostile datasets: values that make an
// axis of nothing, output folders that would damage the dataset, EDF headers
// that promise gigabytes or ranges beyond any double, cells a spreadsheet
// would run, files in the way, two runs at once and links out of the
// dataset. Each hostile file is read within 100 MB, as the system accounts
// the run's peak memory.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "../../bandstats/case_name.h"
#include "../bids/dataset_files.h"
#include "measured_run.h"
#include "process_runner.h"
#include "study_dataset.h"
#include "verb_cases.h"

namespace {

namespace fs = std::filesystem;
using eegtest::readFile;
using eegtest::writeFile;

const char* const OUTPUT = "derivatives/eegsession-study";
const long long MEMORY_BOUND = 100LL << 20;
const char* const STUDY_FILES[] = {"dataset_description.json", "study.tsv",  "study.json",
                                   "study-differences.tsv",    "study-differences.json", "study.html"};

class HostileStudy : public ::testing::Test {
  protected:
    void SetUp() override {
        root_ = eegtest::freshFolder();
        dataset_ = root_ / "dataset";
    }
    void makeShared() {
        eegtest::makeDataset(EEGSESSION_PROGRAM, root_, dataset_, eegtest::sharedStudySessions());
        writeFile(dataset_ / "participants.tsv", eegtest::SHARED_PARTICIPANTS);
    }
    eegtest::MeasuredRun study(const std::vector<std::string>& more = {}) const {
        std::vector<std::string> arguments = {"study", "dataset"};
        arguments.insert(arguments.end(), more.begin(), more.end());
        return eegtest::runMeasured(EEGSESSION_PROGRAM, root_, arguments);
    }
    std::string output(const std::string& name) const { return readFile(dataset_ / OUTPUT / name); }
    std::map<std::string, std::string> studyFiles() const {
        std::map<std::string, std::string> files;
        for (const char* name : STUDY_FILES) files[name] = output(name);
        return files;
    }
    fs::path root_;
    fs::path dataset_;
};

void expectWithinMemory(const eegtest::MeasuredRun& run, const std::string& what) {
    ASSERT_GT(run.peakBytes, 0) << what << ": the system reported no peak";
    EXPECT_LT(run.peakBytes, MEMORY_BOUND) << what;
    std::printf("%s: peak %lld kB\n", what.c_str(), run.peakBytes / 1024);
}

// What the folder holds besides the six files: nothing, once a run has ended.
void expectNothingElse(const fs::path& folder) {
    for (const auto& file : eegtest::datasetFiles(folder)) {
        bool known = false;
        for (const char* name : STUDY_FILES) known = known || file.first == name;
        EXPECT_TRUE(known) << folder << " holds " << file.first;
    }
}

bool makeLink(const fs::path& target, const fs::path& link) {
    std::error_code error;
    if (fs::is_directory(target, error)) {
        fs::create_directory_symlink(target, link, error);
    } else {
        fs::create_symlink(target, link, error);
    }
    return !error;
}

// Every chart's tick labels, as the page's markup holds them.
std::vector<std::vector<std::string>> ticksPerChart(const std::string& page) {
    std::vector<std::vector<std::string>> charts;
    for (std::size_t at = page.find("<figure>"); at != std::string::npos; at = page.find("<figure>", at + 1)) {
        const std::size_t end = page.find("</figure>", at);
        charts.emplace_back();
        for (std::size_t t = page.find("class=\"ytick\"", at); t < end; t = page.find("class=\"ytick\"", t + 1)) {
            const std::size_t text = page.find('>', t) + 1;
            charts.back().push_back(page.substr(text, page.find('<', text) - text));
        }
    }
    return charts;
}

// The same session of one condition for five subjects: every figure's five
// means agree but for rounding, which made an axis of steps below the
// values' last place.
TEST_F(HostileStudy, FiveEqualSubjectsGiveAPageWithAFewTicks) {
    std::vector<eegtest::StudySession> sessions;
    for (const char* subject : {"01", "02", "03", "04", "05"}) {
        sessions.push_back(eegtest::sharedStudySessions()[0]);
        sessions.back().subject = subject;
        sessions.back().intervals = "10 150 0 0 0 0 eyes closed\n";
    }
    eegtest::makeDataset(EEGSESSION_PROGRAM, root_, dataset_, sessions);
    const eegtest::MeasuredRun run = study();
    ASSERT_EQ(run.status, 0) << run.err;
    expectWithinMemory(run, "five equal subjects");
    const auto charts = ticksPerChart(output("study.html"));
    ASSERT_EQ(charts.size(), 7u) << "three shares, three log10 powers and high_pct";
    for (const std::vector<std::string>& labels : charts) {
        EXPECT_GE(labels.size(), 2u);
        EXPECT_LE(labels.size(), 12u);
        // An axis drawn around the value, not across its rounding: no two
        // ticks read the same, and they span more than the rounding.
        for (std::size_t k = 1; k < labels.size(); ++k) EXPECT_NE(labels[k - 1], labels[k]) << labels[k];
        ASSERT_FALSE(labels.empty());
        const double first = std::stod(labels.front());
        const double last = std::stod(labels.back());
        EXPECT_GT(last - first, 1e-3 * std::fabs(last)) << labels.front() << " to " << labels.back();
    }
}

struct PlaceCase {
    const char* what;
    std::vector<std::string> arguments;  // after "study dataset"
    std::string named;                   // the folder as the message names it
    std::string rule;
};

void PrintTo(const PlaceCase& c, std::ostream* out) { *out << c.what; }

class StudyOutputPlace : public HostileStudy, public ::testing::WithParamInterface<PlaceCase> {};

// Refused before anything is read or written: the dataset stays byte for byte.
TEST_P(StudyOutputPlace, RefusesAPlaceThatWouldDamageData) {
    const PlaceCase& c = GetParam();
    makeShared();
    eegtest::writeMakingFolders(root_ / "other" / "dataset_description.json",
              "{\n  \"Name\": \"another lab's\",\n  \"BIDSVersion\": \"1.9.0\"\n}\n");
    eegtest::writeMakingFolders(root_ / "raw" / "dataset_description.json",
              "{\"Name\": \"x\", \"BIDSVersion\": \"1.9.0\", \"DatasetType\": \"raw\"}");
    const auto before = eegtest::datasetFiles(root_);
    const eegtest::MeasuredRun run = study(c.arguments);
    EXPECT_EQ(run.status, 2) << run.err;
    expectWithinMemory(run, c.what);
    EXPECT_NE(run.err.find("'" + c.named + "'"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find(c.rule), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("Try 'eegsession study --help'."), std::string::npos) << run.err;
    EXPECT_TRUE(eegtest::datasetFiles(root_) == before) << "the dataset changed";
}

const char* const INSIDE = "; the study writes outside the dataset or into a folder under its derivatives/";
const char* const RAW = "holds a raw BIDS dataset";

INSTANTIATE_TEST_SUITE_P(Cases, StudyOutputPlace,
                         ::testing::Values(PlaceCase{"onto the dataset", {"-o", "dataset"}, "dataset", INSIDE},
                                           PlaceCase{"onto its eeg folder", {"-o", "dataset/sub-01/eeg"},
                                                     "dataset/sub-01/eeg", INSIDE},
                                           PlaceCase{"onto the dataset by a detour", {"-o", "dataset/sub-01/.."},
                                                     "dataset/sub-01/..", INSIDE},
                                           PlaceCase{"onto derivatives itself", {"-o", "dataset/derivatives"},
                                                     "dataset/derivatives", INSIDE},
                                           PlaceCase{"onto a file of the dataset", {"-o", "dataset/participants.tsv"},
                                                     "dataset/participants.tsv", INSIDE},
                                           PlaceCase{"onto a dataset of no type", {"-o", "other"}, "other", RAW},
                                           PlaceCase{"onto a raw dataset", {"-o", "raw"}, "raw", RAW}),
                         NameByWhat());

// A link outside the dataset that leads into it is judged where it leads.
TEST_F(HostileStudy, AnOutputFolderLinkedIntoTheDatasetIsRefused) {
    makeShared();
    if (!makeLink(fs::absolute(dataset_ / "sub-01" / "eeg"), root_ / "shortcut")) {
        GTEST_SKIP() << "this system makes no links here";
    }
    const auto before = eegtest::datasetFiles(dataset_);
    const eegtest::MeasuredRun run = study({"-o", "shortcut"});
    EXPECT_EQ(run.status, 2) << run.err;
    EXPECT_NE(run.err.find("the output folder 'shortcut' lies inside the dataset 'dataset'"), std::string::npos)
        << run.err;
    EXPECT_TRUE(eegtest::datasetFiles(dataset_) == before) << "the dataset changed";
}

// Under derivatives/ any folder of its own will do, and ours is replaced.
TEST_F(HostileStudy, AFolderUnderDerivativesIsWrittenAndReplaced) {
    makeShared();
    ASSERT_EQ(study({"-o", "dataset/derivatives/mine"}).status, 0);
    const eegtest::MeasuredRun again = study({"-o", "dataset/derivatives/mine"});
    EXPECT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(readFile(dataset_ / "derivatives/mine/study.tsv").substr(0, 15), "participant_id\t");
    expectNothingElse(dataset_ / "derivatives/mine");
}

// A header's records of 20 or 40 signals of 99,999,999 samples each, and
// no record at all: a small file that asked for gigabytes.
eegtest::ForeignEdf emptyOf(int signals, int perRecord) {
    eegtest::ForeignEdf edf{"", "1", 0, {}};
    for (int s = 0; s < signals; ++s) {
        edf.signals.push_back(eegtest::eegSignal(s == 0 ? "EEG Fz" : "S" + std::to_string(s), perRecord,
                                                 [](long long) { return std::int16_t{0}; }));
    }
    return edf;
}

const char* const FZ_CHANNELS = "Fz\tEEG\tuV\n";
const char* const FEW_EVENTS = "10\t20\teyes closed\n";

std::string inDataset(const std::string& relative) {
    std::string path = "dataset/" + relative;
    for (char& c : path) {
        if (c == '/') c = eegtest::kPathSeparator[0];
    }
    return path;
}

TEST_F(HostileStudy, AHeaderAskingForGigabytesIsRefusedWithinMemory) {
    makeShared();
    for (const int signals : {20, 40}) {
        eegtest::addForeignRecording(dataset_, "04", emptyOf(signals, 99999999), FZ_CHANNELS, FEW_EVENTS);
        const eegtest::MeasuredRun run = study();
        EXPECT_EQ(run.status, 1) << signals;
        EXPECT_NE(run.err.find(inDataset("sub-04/eeg/sub-04_task-rest_eeg.edf") +
                               ": the header's numbers of samples in a data record"),
                  std::string::npos)
            << run.err;
        EXPECT_NE(run.err.find("larger than the 64 MB"), std::string::npos) << run.err;
        EXPECT_EQ(run.err.find("out of memory"), std::string::npos) << run.err;
        EXPECT_FALSE(fs::exists(dataset_ / "derivatives")) << signals;
        expectWithinMemory(run, std::to_string(signals) + " signals");
    }
}

// No reader of the field opens a file without records (EDFlib calls it a
// format error, MNE-Python fails on it); it holds nothing, so it is skipped.
TEST_F(HostileStudy, ARecordingWithoutRecordsIsSkippedWithANote) {
    makeShared();
    eegtest::addForeignRecording(dataset_, "04", emptyOf(20, 512), FZ_CHANNELS, FEW_EVENTS);
    const eegtest::MeasuredRun run = study();
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.err.find("sub-04/eeg/sub-04_task-rest_eeg.edf: its header counts no data record, so it holds no "
                           "signal; skipped"),
              std::string::npos)
        << run.err;
    EXPECT_NE(run.out.find("4 recordings read, 1 skipped"), std::string::npos) << run.out;
    expectWithinMemory(run, "no records");
}

// Physical ends whose difference, or whose value in uV, is beyond a double:
// the scale overflowed and the band columns held -nan.
TEST_F(HostileStudy, RangesBeyondAnyDoubleAreRefusedWithTheField) {
    makeShared();
    const struct {
        const char* low;
        const char* high;
        const char* unit;
        const char* says;
    } cases[] = {{"-1e308", "1e308", "uV", "make a scale that is not a finite number"},
                 {"-9e307", "9e307", "uV", "make a scale that is not a finite number"},
                 {"-1e305", "1e305", "V", "uV, where no band power can be computed"},
                 {"-1e305", "1", "V", "uV, where no band power can be computed"}};
    for (const auto& c : cases) {
        eegtest::ForeignEdf edf = emptyOf(1, 512);
        edf.dataRecords = 60;
        edf.signals[0].unit = c.unit;
        edf.signals[0].physicalMinimum = c.low;
        edf.signals[0].physicalMaximum = c.high;
        edf.signals[0].sample = [](long long k) { return static_cast<std::int16_t>(k % 2000 - 1000); };
        eegtest::addForeignRecording(dataset_, "04", edf, FZ_CHANNELS, FEW_EVENTS);
        const eegtest::MeasuredRun run = study();
        EXPECT_EQ(run.status, 1) << c.high << run.err;
        EXPECT_NE(run.err.find(inDataset("sub-04/eeg/sub-04_task-rest_eeg.edf") +
                               ": the header's signal 1 physical minimum and maximum '"),
                  std::string::npos)
            << run.err;
        EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
        EXPECT_FALSE(fs::exists(dataset_ / "derivatives")) << c.high;
        expectWithinMemory(run, c.high);
    }
}

// A file of the six that cannot be replaced (a folder stands in its place):
// the run fails and the other three stay as they were.
TEST_F(HostileStudy, AFailedWriteOfAnyFileLeavesAllFourOld) {
    makeShared();
    ASSERT_EQ(study({"--high", "0.6"}).status, 0);
    const auto old = studyFiles();
    for (const char* blocked : STUDY_FILES) {
        const fs::path target = dataset_ / OUTPUT / blocked;
        fs::rename(target, root_ / "aside");
        eegtest::writeMakingFolders(target / "in the way", "x");
        const eegtest::MeasuredRun run = study({"--high", "0.7"});
        EXPECT_EQ(run.status, 1) << blocked;
        EXPECT_NE(run.err.find("is not a regular file; not replaced; nothing changed"), std::string::npos)
            << run.err;
        fs::remove_all(target);
        fs::rename(root_ / "aside", target);
        EXPECT_TRUE(studyFiles() == old) << blocked << ": a file of the six changed";
        expectNothingElse(dataset_ / OUTPUT);
    }
}

// A run killed while it works (here once it holds the folder's lock) shows
// none of its files; the next run clears what it left and writes its own.
TEST_F(HostileStudy, AKilledRunLeavesTheOldFilesAndTheNextClearsWhatItLeft) {
    makeShared();
    ASSERT_EQ(study({"--high", "0.6"}).status, 0);
    const auto old = studyFiles();
    writeFile(root_ / "input.txt", "");
    fs::create_directories(root_ / "console" / "run");
    eegtest::StartedProgram run = eegtest::startProgram(EEGSESSION_PROGRAM, root_ / "console" / "run",
                                                        root_ / "input.txt", {},
                                                        {"study", "../../dataset", "--high", "0.7"});
    EXPECT_TRUE(eegtest::waitFor([&] { return !eegtest::hiddenNamesIn(dataset_ / OUTPUT).empty(); },
                                 std::chrono::seconds(20)));
    const eegtest::RunResult killed = eegtest::waitForProgram(run, std::chrono::milliseconds(0));
    EXPECT_GE(killed.status, 1000) << "it ended before the kill";
    EXPECT_TRUE(studyFiles() == old) << "a file of the killed run is seen";
    const eegtest::MeasuredRun next = study({"--high", "0.7"});
    EXPECT_EQ(next.status, 0) << next.err;
    EXPECT_TRUE(studyFiles() != old);
    expectNothingElse(dataset_ / OUTPUT);
}

// Runs of other thresholds started at the same moment: a run refused by the
// lock says so with status 1, and the four files are always one run's.
TEST_F(HostileStudy, TwoRunsAtOnceNeverMixTheirFiles) {
#ifdef _WIN32
    const int rounds = 15;  // a process start under Wine costs a good part of a second
#else
    const int rounds = 200;
#endif
    makeShared();
    std::map<std::string, std::map<std::string, std::string>> expected;
    for (const char* high : {"0.6", "0.7"}) {
        ASSERT_EQ(study({"--high", high}).status, 0);
        expected[high] = studyFiles();
    }
    ASSERT_TRUE(expected["0.6"]["study.tsv"] != expected["0.7"]["study.tsv"]);
    ASSERT_TRUE(expected["0.6"]["study.html"] != expected["0.7"]["study.html"]);
    writeFile(root_ / "input.txt", "");
    int refused = 0;
    for (int round = 0; round < rounds; ++round) {
        std::vector<eegtest::StartedProgram> runs;
        for (const char* high : {"0.6", "0.7"}) {
            const fs::path console = root_ / ("console-" + std::string(high)) / "run";
            fs::create_directories(console);
            runs.push_back(eegtest::startProgram(EEGSESSION_PROGRAM, console, root_ / "input.txt", {},
                                                 {"study", "../../dataset", "--high", high}));
        }
        int done = 0;
        for (std::size_t k = 0; k < runs.size(); ++k) {
            const eegtest::RunResult result = eegtest::waitForProgram(runs[k], std::chrono::seconds(60));
            const std::string err = readFile(runs[k].output.parent_path() / "stderr.txt");
            ASSERT_TRUE(result.status == 0 || result.status == 1) << result.status << err;
            if (result.status == 0) ++done;
            if (result.status == 1) {
                ++refused;
                EXPECT_NE(err.find("another study is writing into this folder"), std::string::npos) << err;
            }
        }
        EXPECT_GE(done, 1) << "round " << round;
        const auto files = studyFiles();
        ASSERT_TRUE(files == expected["0.6"] || files == expected["0.7"]) << "round " << round << " mixed its files";
        expectNothingElse(dataset_ / OUTPUT);
    }
    std::printf("%d of %d runs refused by the lock\n", refused, 2 * rounds);
}

// Every line as many cells as the header, no text cell a spreadsheet would
// run, and the hostile ones made safe as the cell rule says.
TEST_F(HostileStudy, HostileCellsStayCellsAndRunNothing) {
    makeShared();
    const std::size_t rows = eegtest::writeHostileCells(dataset_);
    const eegtest::MeasuredRun run = study();
    ASSERT_EQ(run.status, 0) << run.err;
    expectWithinMemory(run, "hostile cells");
    const std::string text = output("study.tsv");
    EXPECT_EQ(text.find('\r'), std::string::npos);
    const auto table = eegtest::tableOf(text);
    ASSERT_EQ(table.size(), rows);
    for (std::size_t r = 0; r < table.size(); ++r) {
        ASSERT_EQ(table[r].size(), table[0].size()) << "line " << r + 1;
        for (const std::string& cell : table[r]) {
            const bool formula = !cell.empty() && std::string("=+-@\t\r").find(cell[0]) != std::string::npos;
            EXPECT_FALSE(formula && !eegtest::isNumberCell(cell)) << "line " << r + 1 << ": " << cell;
        }
    }
    auto first = eegtest::named(table, 1);
    EXPECT_EQ(first["age"], "-3");
    EXPECT_EQ(first["group"], "'=HYPERLINK(\"http://x.example\",\"click\")");
    EXPECT_EQ(first["note"], "a b");
    bool sawCondition = false;
    for (std::size_t r = 1; r < table.size(); ++r) {
        auto cells = eegtest::named(table, r);
        sawCondition = sawCondition || cells["condition"] == "'=1+1";
        if (cells["participant_id"] == "sub-02") {
            EXPECT_EQ(cells["age"], "+7");
            EXPECT_EQ(cells["group"], "'@SUM(A1)");
            EXPECT_EQ(cells["note"], "\xC3\xA9t\xC3\xA9");
        }
        if (cells["participant_id"] == "sub-03") {
            EXPECT_EQ(cells["age"], "'-");
            EXPECT_EQ(cells["group"], "'-x");
            EXPECT_EQ(cells["note"], "\xE2\x90\x81" "ctl");
        }
    }
    EXPECT_TRUE(sawCondition);
#ifndef _WIN32
    EXPECT_EQ(eegtest::named(table, 12)["participant_id"], "sub-x y");
    EXPECT_EQ(eegtest::named(table, 15)["participant_id"], "sub-x y");
    EXPECT_EQ(eegtest::named(table, 18)["participant_id"], "sub-x\xC3\xBFy");
#endif
    // The dictionary names the same columns, and is JSON of UTF-8.
    const std::string dictionary = output("study.json");
    EXPECT_NE(dictionary.find("\"note\": {"), std::string::npos);
}

struct LinkCase {
    const char* what;
    const char* linked;  // in the dataset; moved outside and linked back
    const char* refused;  // the path the message names, "" when it is read
};

void PrintTo(const LinkCase& c, std::ostream* out) { *out << c.what; }

class StudyLinks : public HostileStudy, public ::testing::WithParamInterface<LinkCase> {};


TEST_P(StudyLinks, ALinkLeadingOutOfTheDatasetIsRefused) {
    const LinkCase& c = GetParam();
    makeShared();
    const fs::path inside = dataset_ / c.linked;
    const bool out = c.refused[0] != '\0';
    const fs::path moved = out ? root_ / "outside" / c.linked : dataset_ / "sourcedata" / c.linked;
    fs::create_directories(moved.parent_path());
    fs::rename(inside, moved);
    if (!makeLink(fs::absolute(moved), inside)) GTEST_SKIP() << "this system makes no links here";
    const eegtest::MeasuredRun run = study();
    expectWithinMemory(run, c.what);
    if (!out) {
        EXPECT_EQ(run.status, 0) << run.err;
        return;
    }
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_NE(run.err.find(inDataset(c.refused) + ": is a link leading outside the dataset"), std::string::npos)
        << run.err;
    EXPECT_FALSE(fs::exists(dataset_ / "derivatives"));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StudyLinks,
    ::testing::Values(LinkCase{"subject folder", "sub-01", "sub-01"},
                      LinkCase{"session folder", "sub-03/ses-a", "sub-03/ses-a"},
                      LinkCase{"EDF", "sub-02/eeg/sub-02_task-rest_run-1_eeg.edf",
                               "sub-02/eeg/sub-02_task-rest_run-1_eeg.edf"},
                      LinkCase{"events table", "sub-01/eeg/sub-01_task-rest_events.tsv",
                               "sub-01/eeg/sub-01_task-rest_events.tsv"},
                      LinkCase{"channels table", "sub-01/eeg/sub-01_task-rest_channels.tsv",
                               "sub-01/eeg/sub-01_task-rest_channels.tsv"},
                      LinkCase{"sidecar", "sub-01/eeg/sub-01_task-rest_eeg.json",
                               "sub-01/eeg/sub-01_task-rest_eeg.json"},
                      LinkCase{"participants table", "participants.tsv", "participants.tsv"},
                      LinkCase{"a link inside the dataset", "participants.tsv", ""}),
    NameByWhat());

// derivatives/ through a link would put the study wherever it points.
TEST_F(HostileStudy, ALinkedDerivativesFolderIsRefusedForTheOutput) {
    makeShared();
    fs::create_directories(root_ / "elsewhere");
    if (!makeLink(fs::absolute(root_ / "elsewhere"), dataset_ / "derivatives")) {
        GTEST_SKIP() << "this system makes no links here";
    }
    const eegtest::MeasuredRun run = study();
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_NE(run.err.find(inDataset("derivatives") + ": is a symbolic link"), std::string::npos) << run.err;
    EXPECT_TRUE(eegtest::namesIn(root_ / "elsewhere").empty());
}

// AddressSanitizer reserves far more address space than any limit here
// (GCC says so by __SANITIZE_ADDRESS__, clang by __has_feature).
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define EEG_ADDRESS_SANITIZER 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define EEG_ADDRESS_SANITIZER 1
#endif
#if !defined(_WIN32) && !defined(EEG_ADDRESS_SANITIZER)
// A recording too big for the memory the system grants (here 40 MB of
// address space, in which the shared study runs): the run names it, never
// leaving a bare "out of memory".
TEST_F(HostileStudy, ARecordingBeyondTheMemoryIsNamed) {
    makeShared();
    eegtest::ForeignEdf edf = emptyOf(1, 512);
    edf.dataRecords = 16384;  // four and a half hours, 64 MB as doubles
    eegtest::addForeignRecording(dataset_, "04", edf, FZ_CHANNELS, FEW_EVENTS);
    const auto limited = [&](const std::string& subject) {
        return eegtest::runMeasured("/bin/sh", root_,
                                    {"-c", "ulimit -v 40000 && exec \"$0\" study dataset -o out-" + subject,
                                     EEGSESSION_PROGRAM});
    };
    const eegtest::MeasuredRun run = limited("04");
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_EQ(run.err, "eegsession: dataset/sub-04/eeg/sub-04_task-rest_eeg.edf: there is not enough memory to read "
                       "this recording\n");
    fs::remove_all(dataset_ / "sub-04");
    const eegtest::MeasuredRun within = limited("none");
    EXPECT_EQ(within.status, 0) << "the limit leaves room for the shared study: " << within.err;
}
#endif

}  // namespace
