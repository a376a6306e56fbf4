// The study verb run as a program on datasets made by the bids verb: its
// files and summary, the same bytes on every system, another tool's
// recordings read or skipped, broken input refused with nothing written, and
// every TAV share against the session's own report.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "../../bandstats/case_name.h"
#include "process_runner.h"
#include "session_fixture.h"
#include "study_dataset.h"
#include "verb_cases.h"

namespace {

namespace fs = std::filesystem;
using eegtest::readFile;
using eegtest::writeFile;

const char* const OUTPUT = "derivatives/eegsession-study";

std::vector<std::vector<std::string>> tableOf(const std::string& text) {
    std::vector<std::vector<std::string>> rows;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        std::vector<std::string> cells;
        std::size_t at = 0;
        for (std::size_t tab; (tab = line.find('\t', at)) != std::string::npos; at = tab + 1) {
            cells.push_back(line.substr(at, tab - at));
        }
        cells.push_back(line.substr(at));
        rows.push_back(cells);
    }
    return rows;
}

// A row's cells by the header's names.
std::map<std::string, std::string> named(const std::vector<std::vector<std::string>>& table, std::size_t row) {
    std::map<std::string, std::string> cells;
    for (std::size_t c = 0; c < table[0].size(); ++c) cells[table[0][c]] = table[row].at(c);
    return cells;
}

class StudyRun : public ::testing::Test {
  protected:
    void SetUp() override {
        root_ = eegtest::freshFolder();
        dataset_ = root_ / "dataset";
        eegtest::makeDataset(EEGSESSION_PROGRAM, root_, dataset_, eegtest::sharedStudySessions());
        writeFile(dataset_ / "participants.tsv", eegtest::SHARED_PARTICIPANTS);
    }
    eegtest::VerbOutcome study(const eegtest::Arguments& more = {}) {
        eegtest::Arguments arguments = {"study", "dataset"};
        arguments.insert(arguments.end(), more.begin(), more.end());
        return eegtest::runVerbIn(EEGSESSION_PROGRAM, root_, arguments);
    }
    std::string output(const std::string& name) const { return readFile(dataset_ / OUTPUT / name); }
    fs::path root_;
    fs::path dataset_;
};

const char* const HEADER =
    "participant_id\tsession\ttask\trun\tcondition\tintervals\tseconds\tsegments\tdelta\ttheta\talpha\tbeta\t"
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
        {"sub-02", "n/a", "rest", "2", "arithmetic", "1", "55.859375", "54", "7", "27", "patient", "L"},
        {"sub-02", "n/a", "rest", "2", "eyes closed", "1", "75", "74", "6", "27", "patient", "L"},
        {"sub-02", "n/a", "rest", "2", "eyes open", "1", "65", "64", "7", "27", "patient", "L"},
        {"sub-03", "a", "rest", "n/a", "eyes closed", "1", "70", "69", "7", "n/a", "control", "R"},
        {"sub-03", "a", "rest", "n/a", "eyes open", "1", "80", "79", "8", "n/a", "control", "R"},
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
    EXPECT_EQ(eegtest::digestOf(output("study.tsv")), "5a115717385a9671");
    EXPECT_EQ(eegtest::digestOf(output("study.json")), "bc5a6e192bf1a774");
    EXPECT_EQ(eegtest::digestOf(output("study.html")), "7b8b0d715e81f7e1");
    EXPECT_EQ(eegtest::digestOf(output("dataset_description.json")), "1028bb3e218c78ad");
}

TEST_F(StudyRun, DashOWritesTheSameTableElsewhereAndNamesTheDataset) {
    ASSERT_EQ(study().status, 0);
    const std::string table = output("study.tsv");
    const eegtest::VerbOutcome run = study({"-o", "elsewhere"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(readFile(root_ / "elsewhere" / "study.tsv"), table);
    const std::string description = readFile(root_ / "elsewhere" / "dataset_description.json");
    EXPECT_NE(description.find("\"DatasetType\": \"derivative\""), std::string::npos) << description;
    EXPECT_NE(description.find("\"URL\": \"file://"), std::string::npos) << description;
    EXPECT_NE(description.find("/dataset\""), std::string::npos) << description;
}

// Thresholds move markers between the bands: with both at 0.5 nothing is
// middle but a value of exactly 0.5.
TEST_F(StudyRun, ThresholdsFromTheCommandLine) {
    ASSERT_EQ(study({"--low", "0.5", "--high", "0.5"}).status, 0);
    const auto table = tableOf(output("study.tsv"));
    bool someMiddle = false;
    for (std::size_t r = 1; r < table.size(); ++r) {
        auto cells = named(table, r);
        someMiddle = someMiddle || (cells["middle_pct"] != "0" && cells["middle_pct"] != "n/a");
    }
    EXPECT_TRUE(someMiddle) << "the shared study has markers of exactly 0.5000";
    for (const eegtest::Arguments& bad : {eegtest::Arguments{"--low", "1.5"}, eegtest::Arguments{"--high", "x"},
                                          eegtest::Arguments{"--low", "0.8", "--high", "0.2"}}) {
        const eegtest::VerbOutcome run = study(bad);
        EXPECT_EQ(run.status, 2) << bad[0];
        EXPECT_NE(run.err.find("Try 'eegsession --help'."), std::string::npos) << run.err;
    }
}

// The analyser's own report on the session: where it enters an interval, the
// interval's shares rounded as it rounds them are its line's.
TEST_F(StudyRun, EveryTavShareIsTheSessionsReportRounded) {
    ASSERT_EQ(study().status, 0);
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
