// study.html: each task's conditions compared across subjects, a block per
// task: for each band its share beside its absolute power, and the TAV high
// share, one chart each (a dot per subject in its own colour, the mean of
// its recordings; a line joining a subject's dots; the mean and its 95%
// confidence interval over subjects), the table of the same and the paired
// differences, then the recordings skipped. One file, inline CSS and SVG, no
// script, nothing from the network; it prints.
#pragma once

#include <string>

#include "study/study_data.h"

std::string renderStudyPage(const StudyData& data, const std::string& datasetName);
