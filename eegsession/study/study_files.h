// The study's files written into one folder, each through a temporary
// and renamed only once all are complete, so a failed run leaves no
// file of them half-written (the folder itself may stay, made and empty).
#pragma once

#include <filesystem>
#include <string>

#include "study/study_data.h"

struct StudyOutput {
    std::filesystem::path folder;
    std::string sourceUrl;    // the dataset, for dataset_description.json
    std::string datasetName;  // for the page's title
};

// Throws SessionError when a file cannot be written.
void writeStudyFiles(const StudyData& data, const StudyOutput& output);
