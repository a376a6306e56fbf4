// BIDS datasets for the study tests, made the way a laboratory makes them:
// generated sessions added one by one with the bids verb, then another
// tool's columns put into participants.tsv and, where a case wants one,
// another tool's recording beside them.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "foreign_edf.h"
#include "signal_windows.h"

namespace eegtest {

struct StudySession {
    std::string subject;
    std::string session;  // empty: none
    std::string task;
    std::string run;      // empty: none
    SignalContent content;
    int windows;           // of 5120 lines, the last `lastLines` long
    int lastLines;
    std::string markers;    // markers.txt
    std::string intervals;  // intervals.txt
};

// The sessions of the shared study: three subjects, one with two runs and
// one in a session of its own, the conditions "eyes closed", "eyes open" and
// "arithmetic" (each subject's own rhythm throughout), intervals that reach
// before the start and past the end, and markers with invalid ones.
std::vector<StudySession> sharedStudySessions();

// Makes `dataset` from the sessions (each written under `work`), with the
// bids verb of `program`; fails the test on any error. `beforeAdd`, when
// given, may change session k's folder before it is added.
void makeDataset(const std::filesystem::path& program, const std::filesystem::path& work,
                 const std::filesystem::path& dataset, const std::vector<StudySession>& sessions,
                 const std::function<void(std::size_t k, const std::filesystem::path& folder)>& beforeAdd = {});

// participants.tsv as another tool keeps it: age, group and handedness after
// participant_id, one row a subject of the shared study.
extern const char* const SHARED_PARTICIPANTS;

// Puts another tool's recording into the dataset as sub-<subject>/eeg with
// its channels table (`channels`: TSV rows after the header) and events table.
void addForeignRecording(const std::filesystem::path& dataset, const std::string& subject,
                         const ForeignEdf& edf, const std::string& channels, const std::string& events);

// Cells another tool or a hostile hand put into the shared study: formulas
// and a lone CR in participants.tsv (with a Windows-1252 byte), a condition
// named as a formula, and, where the system allows such names, sub-01's
// recording copied under subject folders whose labels hold a tab, a line
// feed and a byte that is not UTF-8. Returns how many lines study.tsv then has.
std::size_t writeHostileCells(const std::filesystem::path& dataset);

// Whether `cell` reads as a decimal number, as pandas and spreadsheets read one.
bool isNumberCell(const std::string& cell);

// A tab-separated text's rows of cells (a report's CRLF taken as LF), and a
// row's cells by the header's names.
std::vector<std::vector<std::string>> tableOf(const std::string& text);
std::map<std::string, std::string> named(const std::vector<std::vector<std::string>>& table, std::size_t row);

}  // namespace eegtest
