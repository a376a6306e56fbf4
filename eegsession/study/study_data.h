// What the study verb gathers from a dataset before it writes anything: a
// row per recording and condition, the recordings skipped with the reason,
// and participants.tsv's other columns per subject.
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "study/condition_figures.h"
#include "study/dataset_walk.h"

// How the study reads a dataset, from its command line.
struct StudySettings {
    RunSettings tav;         // the analyser's thresholds
    MarkerRule markerRule;   // which markers a condition counts
    double rejectAbove;      // uV peak to peak of a segment; NO_REJECTION: keep all
    std::string channel;     // the signal to use; empty: the first typed EEG
    std::vector<std::string> order;  // conditions first, in this order; empty: by median onset
};

struct StudyRow {
    StudyRecording recording;
    int samplingHz;
    ConditionFigures figures;
};

struct SkippedRecording {
    std::string name;  // relative to the dataset
    std::string why;
};

struct StudyData {
    StudySettings settings;
    std::vector<StudyRow> rows;  // by subject, session, task, run, condition
    std::vector<SkippedRecording> skipped;
    long long recordingsRead;
    std::vector<std::string> participantColumns;  // participants.tsv's, without participant_id
    std::map<std::string, std::vector<std::string>> participantCells;  // by participant_id
    std::string participantsDictionary;  // participants.json's bytes, empty without one
};

// A condition is a trial_type within a task: the same name in two tasks is
// two conditions, compared within each task only.
std::vector<std::string> studyTasks(const StudyData& data);  // sorted

// The task's conditions in protocol order: those the settings order by hand
// first, in that order, then the others by the median over the task's
// recordings of each one's first onset, ties by name.
std::vector<std::string> taskConditions(const StudyData& data, const std::string& task);

// Every (task, condition) of the study; its size is the number of conditions.
std::vector<std::pair<std::string, std::string>> studyConditions(const StudyData& data);

std::vector<std::string> studySubjects(const StudyData& data);

// Notes for condition names that differ only in case or in white space at
// either end, within a task ("eyes open" and "Eyes Open "): each names both.
std::vector<std::string> nearDuplicateNotes(const StudyData& data);

// The trial_types of the study, sorted, each once.
std::vector<std::string> conditionNames(const StudyData& data);
