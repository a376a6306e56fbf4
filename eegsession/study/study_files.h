// The study's four files written into one folder as one: all four replaced,
// or, after a failure, none.
#pragma once

#include <filesystem>
#include <string>

#include "study/study_data.h"

struct StudyOutput {
    std::filesystem::path folder;
    std::string sourceUrl;    // the dataset, for dataset_description.json
    std::string datasetName;  // for the page's title
};

// Call with the folder made and locked (StudyFolder). Throws SessionError,
// with the old files in place, when a file cannot be written.
void writeStudyFiles(const StudyData& data, const StudyOutput& output);
