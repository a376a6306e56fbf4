/*
 * Builds BIDS datasets on disk for the study tests and reads back the tables the program writes.
 * Each session is written as signal windows, markers and intervals in a numbered work folder,
 * optionally changed by a callback, and then added by running the program's bids verb. Foreign
 * recordings and hostile cells are written straight into a finished dataset, past that verb, so
 * they must come after it. The hostile cells rely on the shared sessions, since they rewrite the
 * files of sub-01 and return a line count worked out from those sessions. The table readers at the
 * end split tab-separated text into rows and look up cells by header name.
 */
#include "study_dataset.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "../bids/dataset_files.h"
#include "process_runner.h"
#include "verb_cases.h"

namespace eegtest {

namespace fs = std::filesystem;

namespace {

// One marker a window: a walk through the bands with exact thresholds and
// invalid ones among them.
std::string markersFor(int windows, int seed) {
    // The step of 7 shares no factor with the 12 values, so 12 windows in a row use each value
    // once. With seed 0, window 1 takes index 7 (0.7000) and window 2 index 14 % 12 = 2 (0.5000);
    // another seed starts elsewhere in the same cycle.
    const char* const values[] = {"0.1000", "0.3333", "0.5000", "-2.0000", "0.6667", "0.9000",
                                  "0.2000", "0.7000", "0.6666", "0.4000", "0.8500", "0.0500"};
    std::string text;
    for (int k = 1; k <= windows; ++k) {
        text += std::to_string(k) + " " + values[(k * 7 + seed) % 12] + "\n";
    }
    return text;
}

SignalContent rhythm(double alpha, double theta, double beta) {
    return SignalContent{{{2.0, 12.0}, {6.0, theta}, {10.25, alpha}, {21.0, beta}, {50.0, 3.0}}, -15.0, 24};
}

}  // namespace

const char* const SHARED_PARTICIPANTS =
    "participant_id\tage\tgroup\thandedness\n"
    "sub-01\t34\tcontrol\tR\n"
    "sub-02\t27\tpatient\tL\n"
    "sub-03\tn/a\tcontrol\tR\n";

// At 512 lines a second a full window lasts 10 s. Run 2 of subject 02 thus ends at 190 + 3000 /
// 512 = 195.9 s, well before its last interval's 300 s, and its first interval starts 20 s before
// the signal.
std::vector<StudySession> sharedStudySessions() {
    return {
        {"01", "", "rest", "", rhythm(40, 10, 6), 24, 5120, markersFor(24, 0),
         "10 80 0 0 0 0 eyes closed\n80 160 0 0 0 0 eyes open\n160 240 0 0 0 0 eyes closed\n"},
        {"02", "", "rest", "1", rhythm(25, 12, 8), 21, 5120, markersFor(21, 3),
         "10 70 0 0 0 0 eyes closed\n70 140 0 0 0 0 eyes open\n140 210 0 0 0 0 arithmetic\n"},
        {"02", "", "rest", "2", rhythm(30, 14, 7), 20, 3000, markersFor(20, 5),
         "-20 75 0 0 0 0 eyes closed\n75 140 0 0 0 0 eyes open\n140 300 0 0 0 0 arithmetic\n"},
        {"03", "a", "rest", "", rhythm(18, 9, 11), 16, 5120, markersFor(16, 8),
         "10 80 0 0 0 0 eyes closed\n80 160 0 0 0 0 eyes open\n"},
    };
}

// Has to return void because of ASSERT_EQ, which leaves only this function: a caller that must not
// go on after a failure has to check for it itself.
void makeDataset(const fs::path& program, const fs::path& work, const fs::path& dataset,
                 const std::vector<StudySession>& sessions,
                 const std::function<void(std::size_t k, const fs::path& folder)>& beforeAdd) {
    for (std::size_t k = 0; k < sessions.size(); ++k) {
        const StudySession& s = sessions[k];
        const fs::path folder = work / ("session" + std::to_string(k + 1));
        // Needs at least one window, as back() of an empty vector is undefined.
        std::vector<int> lines(static_cast<std::size_t>(s.windows), 5120);
        lines.back() = s.lastLines;
        writeSignalWindows(folder, s.content, lines);
        writeFile(folder / "markers.txt", s.markers);
        writeFile(folder / "intervals.txt", s.intervals);
        // Runs after the session's files are written and before bids reads them, so a change made
        // here reaches the dataset.
        if (beforeAdd) beforeAdd(k, folder);
        Arguments arguments = {"bids", folder.string(), "--dataset", dataset.string(), "--subject", s.subject,
                               "--task", s.task, "--start", "2026-01-05 09:00:00"};
        if (!s.session.empty()) arguments.insert(arguments.end(), {"--session", s.session});
        if (!s.run.empty()) arguments.insert(arguments.end(), {"--run", s.run});
        const VerbOutcome added = runVerbIn(program, work, arguments);
        ASSERT_EQ(added.status, 0) << added.err;
    }
}

void addForeignRecording(const fs::path& dataset, const std::string& subject, const ForeignEdf& edf,
                         const std::string& channels, const std::string& events) {
    const fs::path folder = dataset / ("sub-" + subject) / "eeg";
    const std::string base = "sub-" + subject + "_task-rest";
    writeMakingFolders(folder / (base + "_eeg.edf"), foreignEdfBytes(edf));
    writeFile(folder / (base + "_channels.tsv"), "name\ttype\tunits\n" + channels);
    writeFile(folder / (base + "_events.tsv"), "onset\tduration\ttrial_type\n" + events);
}

std::size_t writeHostileCells(const fs::path& dataset) {
    // The literal after \x01 is split because c is a hexadecimal digit: written in one piece, the
    // escape would take it in.
    writeFile(dataset / "participants.tsv",
              "participant_id\tage\tgroup\tnote\n"
              "sub-01\t-3\t=HYPERLINK(\"http://x.example\",\"click\")\ta\rb\n"
              "sub-02\t+7\t@SUM(A1)\t\xE9t\xE9\n"
              "sub-03\t-\t-x\t\x01" "ctl\n");
    const fs::path events = dataset / "sub-01/eeg/sub-01_task-rest_events.tsv";
    std::ifstream in(events, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    // Must happen before the copying below, so that the copies of sub-01 carry the formula
    // condition too.
    writeFile(events, bytes.str() + "5\t3\t=1+1\tn/a\n");
    // One header, then a row for each condition of each recording: 2 for sub-01, 3 for each of
    // sub-02's two runs and 2 for sub-03 make 10, and the formula adds one.
    std::size_t rows = 12;  // the header and the shared study's rows, one of them the formula's
#ifndef _WIN32
    for (const std::string label : {"x\ty", "x\ny", "x\xFFy"}) {
        const fs::path folder = dataset / ("sub-" + label) / "eeg";
        fs::create_directories(folder);
        for (const fs::directory_entry& entry : fs::directory_iterator(dataset / "sub-01" / "eeg")) {
            std::string name = entry.path().filename().string();
            // Replaces the six characters of "sub-01", so that each file name agrees with its new
            // folder.
            name.replace(0, 6, "sub-" + label);
            fs::copy_file(entry.path(), folder / name);
        }
        // Eyes closed, eyes open and the formula, for each copy: three copies bring 12 to 21.
        rows += 3;
    }
#endif
    return rows;
}

// strtod has to use up the whole cell, so "12 uV" fails and "1e5" passes. The letters x, n and i
// are barred because strtod also accepts hexadecimal, nan and inf.
bool isNumberCell(const std::string& cell) {
    char* end = nullptr;
    std::strtod(cell.c_str(), &end);
    return !cell.empty() && end == cell.c_str() + cell.size() &&
           cell.find_first_of("xXnNiI") == std::string::npos;
}

std::vector<std::vector<std::string>> tableOf(const std::string& text) {
    std::vector<std::vector<std::string>> rows;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();  // the report in Windows' text mode
        std::vector<std::string> cells;
        std::size_t at = 0;
        // Adjacent tabs give an empty cell, and the rest after the last tab is a cell as well, so
        // an empty line becomes a row of one empty cell.
        for (std::size_t tab; (tab = line.find('\t', at)) != std::string::npos; at = tab + 1) {
            cells.push_back(line.substr(at, tab - at));
        }
        cells.push_back(line.substr(at));
        rows.push_back(cells);
    }
    return rows;
}

// The table needs its header row. A row shorter than the header throws from at() instead of
// passing as empty, and of two columns with the same name the later one wins.
std::map<std::string, std::string> named(const std::vector<std::vector<std::string>>& table, std::size_t row) {
    std::map<std::string, std::string> cells;
    for (std::size_t c = 0; c < table[0].size(); ++c) cells[table[0][c]] = table[row].at(c);
    return cells;
}

}  // namespace eegtest
