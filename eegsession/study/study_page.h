// study.html: the conditions compared across subjects for a few figures,
// one chart each (a dot per subject, the mean of its recordings; a line
// joining a subject's dots; the mean and its 95% confidence interval over
// subjects), a table of the same, and the recordings skipped. One file,
// inline CSS and SVG, no script, nothing from the network; it prints.
#pragma once

#include <string>
#include <vector>

#include "study/study_data.h"
#include "study/subject_statistics.h"

// The figures the page compares, by their columns in study.tsv.
extern const std::vector<std::string> PAGE_FIGURES;

// Each subject's mean of `figure` under `condition`, over its recordings
// that have one, by subject in order; NaN where it has none.
std::vector<double> subjectMeans(const StudyData& data, const std::string& figure, const std::string& condition);

std::string renderStudyPage(const StudyData& data, const std::string& datasetName);
