// The study against the session's own tools: sessions taken through bands
// and bids, then the dataset through study. A condition of one interval is
// that interval's line of bands-intervals.tsv, and its TAV figures are the
// analyser's report line wherever the analyser enters the interval.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <set>

#include "process_runner.h"
#include "session_fixture.h"
#include "study_dataset.h"
#include "verb_cases.h"

namespace {

namespace fs = std::filesystem;
using eegtest::named;
using eegtest::readFile;
using eegtest::tableOf;

using Table = std::vector<std::vector<std::string>>;

std::string markersOf(int windows, int seed) {
    const char* const values[] = {"0.1200", "0.3333", "0.5500", "-2.0000", "0.6667", "0.9100", "0.2500"};
    std::string text;
    for (int k = 1; k <= windows; ++k) text += std::to_string(k) + " " + values[(k * 3 + seed) % 7] + "\n";
    return text;
}

eegtest::SignalContent content(double alpha, double beta) {
    return {{{3.0, 10.0}, {6.5, 9.0}, {10.25, alpha}, {19.0, beta}, {50.0, 2.0}}, 8.0, 20};
}

// The first starts inside a window and the last runs past the signal's end
// (23 windows and 3000 samples); the second session's last ends exactly at
// its end, its eyes closed has two intervals, which pool, and it has signal
// dropped.
std::vector<eegtest::StudySession> sessions() {
    return {
        {"01", "", "rest", "", content(35, 6), 24, 3000, markersOf(24, 0),
         "15 95 0 0 0 0 eyes closed\n95 170 0 0 0 0 eyes open\n170 300 0 0 0 0 arithmetic\n"},
        {"02", "", "rest", "", content(20, 9), 30, 5120, markersOf(30, 4),
         "25 65 0 0 0 0 eyes closed\n65 125 0 0 0 0 eyes open\n125 185 0 0 0 0 eyes closed\n"
         "185 300 0 0 0 0 arithmetic\n"},
    };
}

const char* const BAND_COLUMNS[] = {"segments", "delta", "theta", "alpha", "beta", "gamma", "total",
                                    "rel_delta", "rel_theta", "rel_alpha", "rel_beta", "rel_gamma", "mains"};

std::string unquoted(const std::string& text) {
    return text.size() >= 2 && text.front() == '"' ? text.substr(1, text.size() - 2) : text;
}

// The study's rows of one subject with a single interval, by condition.
std::map<std::string, std::map<std::string, std::string>> singleIntervalRows(const Table& study,
                                                                             const std::string& subject) {
    std::map<std::string, std::map<std::string, std::string>> rows;
    for (std::size_t r = 1; r < study.size(); ++r) {
        auto cells = named(study, r);
        if (cells["participant_id"] == "sub-" + subject && cells["intervals"] == "1") rows[cells["condition"]] = cells;
    }
    return rows;
}

// The second session's fourth window closed 15 s after the third, so bids
// writes a dropped event of 5 s at 30 s, which is no condition.
void closeWithADrop(std::size_t k, const fs::path& folder) {
    if (k != 1) return;
    std::vector<double> closed;
    for (int w = 1; w <= 30; ++w) closed.push_back(10.0 * w + (w >= 4 ? 5.0 : 0.0));
    eegtest::closeWindowsAt(folder, 1.7e9, closed);
}

// The conditions of a subject's rows.
std::set<std::string> conditionsOf(const Table& study, const std::string& subject) {
    std::set<std::string> conditions;
    for (std::size_t r = 1; r < study.size(); ++r) {
        if (study[r][0] == "sub-" + subject) conditions.insert(named(study, r)["condition"]);
    }
    return conditions;
}

class StudyAgainstTheSessionsTools : public ::testing::Test {
  protected:
    void SetUp() override {
        root_ = eegtest::freshFolder();
        eegtest::makeDataset(EEGSESSION_PROGRAM, root_, root_ / "dataset", sessions(), closeWithADrop);
        const eegtest::VerbOutcome run = eegtest::runVerbIn(EEGSESSION_PROGRAM, root_, {"study", "dataset"});
        ASSERT_EQ(run.status, 0) << run.err;
        study_ = tableOf(readFile(root_ / "dataset" / "derivatives" / "eegsession-study" / "study.tsv"));
        const eegtest::VerbOutcome asReport =
            eegtest::runVerbIn(EEGSESSION_PROGRAM, root_, {"study", "dataset", "--report-rule", "-o", "report"});
        ASSERT_EQ(asReport.status, 0) << asReport.err;
        reportRule_ = tableOf(readFile(root_ / "report" / "study.tsv"));
    }
    fs::path session(std::size_t k) const { return root_ / ("session" + std::to_string(k + 1)); }
    fs::path root_;
    Table study_;
    Table reportRule_;  // the markers counted as the analyser's report counts them
};

TEST_F(StudyAgainstTheSessionsTools, OneIntervalIsItsLineOfTheBandsIntervalsTable) {
    std::set<std::string> compared;
    for (std::size_t k = 0; k < sessions().size(); ++k) {
        const eegtest::VerbOutcome bands = eegtest::runVerbIn(EEGSESSION_PROGRAM, root_, {"bands", session(k).string()});
        ASSERT_EQ(bands.status, 0) << bands.err;
        const Table lines = tableOf(readFile(session(k) / "bands-intervals.tsv"));
        auto rows = singleIntervalRows(study_, sessions()[k].subject);
        std::set<std::string> descriptions;
        for (std::size_t l = 1; l < lines.size(); ++l) {
            auto line = named(lines, l);
            if (line["interval"] != "n/a") descriptions.insert(unquoted(line["description"]));
            const auto row = rows.find(unquoted(line["description"]));
            if (row == rows.end()) continue;
            auto cells = row->second;
            const std::string what = sessions()[k].subject + " " + row->first;
            EXPECT_EQ(std::strtod(cells["seconds"].c_str(), nullptr) * 512.0,
                      std::strtod(line["samples"].c_str(), nullptr)) << what;
            for (const char* column : BAND_COLUMNS) EXPECT_EQ(cells[column], line[column]) << what << " " << column;
            compared.insert(what);
        }
        EXPECT_EQ(conditionsOf(study_, sessions()[k].subject), descriptions) << "the intervals' and no others";
    }
    const std::set<std::string> expected = {"01 arithmetic", "01 eyes closed", "01 eyes open", "02 arithmetic",
                                            "02 eyes open"};
    EXPECT_EQ(compared, expected);
    const std::string events = readFile(root_ / "dataset" / "sub-02" / "eeg" / "sub-02_task-rest_events.tsv");
    EXPECT_NE(events.find("30\t0\tdropped\t5\n"), std::string::npos) << events;
}

// With --report-rule, against the report's columns: Desc, Length, Invalid,
// Low, Middle, High; a line the analyser could not judge has -2 in its
// shares and is not compared.
TEST_F(StudyAgainstTheSessionsTools, TavFiguresAreTheReportsLineWhereTheAnalyserEntersTheInterval) {
    std::set<std::string> compared;
    for (std::size_t k = 0; k < sessions().size(); ++k) {
        const eegtest::RunResult report = eegtest::runProgram(BANDSTATS_EXE, session(k), "\n\n6\n\n\n\n");
        ASSERT_EQ(report.status, 0);
        const Table lines = tableOf(readFile(session(k) / "TAV_statistics.txt"));
        const auto rows = singleIntervalRows(reportRule_, sessions()[k].subject);
        for (std::size_t l = 2; l < lines.size() && !lines[l][0].empty(); ++l) {
            const std::string description = lines[l][1].substr(0, lines[l][1].find_last_not_of(' ') + 1);
            for (auto row : rows) {
                if (row.first.substr(0, 10) != description || lines[l][6] == "  -2") continue;
                const std::string what = sessions()[k].subject + " " + row.first;
                EXPECT_EQ(row.second["markers"], lines[l][4]) << what;
                EXPECT_EQ(row.second["invalid"], lines[l][5]) << what;
                const char* const shares[] = {"low_pct", "middle_pct", "high_pct"};
                for (int b = 0; b < 3; ++b) {
                    char rounded[16];
                    std::snprintf(rounded, sizeof rounded, "%4.0f",
                                  static_cast<double>(std::strtof(row.second[shares[b]].c_str(), nullptr)));
                    EXPECT_EQ(rounded, lines[l][static_cast<std::size_t>(6 + b)]) << what << " " << shares[b];
                }
                compared.insert(what);
            }
        }
    }
    const std::set<std::string> expected = {"01 arithmetic", "01 eyes closed", "01 eyes open", "02 arithmetic",
                                            "02 eyes open"};
    EXPECT_EQ(compared, expected);
}

}  // namespace
