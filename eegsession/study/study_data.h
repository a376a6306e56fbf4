// What the study verb gathers from a dataset before it writes anything: a
// row per recording and condition, the recordings skipped with the reason,
// and participants.tsv's other columns per subject.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "study/condition_figures.h"
#include "study/dataset_walk.h"

struct StudyRow {
    StudyRecording recording;
    ConditionFigures figures;
};

struct SkippedRecording {
    std::string name;  // relative to the dataset
    std::string why;
};

struct StudyData {
    std::vector<StudyRow> rows;  // by subject, session, task, run, condition
    std::vector<SkippedRecording> skipped;
    long long recordingsRead;
    std::vector<std::string> participantColumns;  // participants.tsv's, without participant_id
    std::map<std::string, std::vector<std::string>> participantCells;  // by participant_id
    std::string participantsDictionary;  // participants.json's bytes, empty without one
};

// The row's condition of the table's order, then by figure and by subject:
// the conditions in the study, sorted.
std::vector<std::string> studyConditions(const StudyData& data);
std::vector<std::string> studySubjects(const StudyData& data);
