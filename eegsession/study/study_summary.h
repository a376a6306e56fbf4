// The study's figures across subjects, as the page and study-differences.tsv
// give them: within each task, a subject's mean over its recordings of each
// condition, the group's mean and interval over subjects, and each
// condition's paired difference from the task's first in protocol order.
#pragma once

#include <string>
#include <vector>

#include "study/study_data.h"
#include "study/subject_statistics.h"

// The figures the page charts, by their names for rowFigure: each band's
// share beside its absolute power (log10 of uV^2), then the TAV high share.
extern const std::vector<std::string> PAGE_FIGURES;

// The unit of a figure's axis: "share of 1-45 Hz power", "log10 uV^2" or "%".
std::string figureUnit(const std::string& figure);

// Each subject's mean of `figure` under the task's condition, over its
// recordings that have one, by subject in order; NaN where it has none.
std::vector<double> subjectMeans(const StudyData& data, const std::string& figure, const std::string& task,
                                 const std::string& condition);

// The recordings of the task's condition that have the figure.
long long recordingsWith(const StudyData& data, const std::string& figure, const std::string& task,
                         const std::string& condition);

// One line of study-differences.tsv and of the page's table of them.
struct DifferenceRow {
    std::string task;
    std::string condition;
    std::string reference;  // the task's first condition
    std::string figure;
    PairedDifference difference;
};

// For every task with two conditions or more, each later condition against
// the first, for every charted figure.
std::vector<DifferenceRow> studyDifferences(const StudyData& data);

// study-differences.tsv and its dictionary, study-differences.json.
std::string differencesTable(const StudyData& data);
std::string differencesDictionary();
