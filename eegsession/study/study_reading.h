// The dataset read for the study: recording after recording, each one's EEG
// signal in memory only while its conditions are computed. A recording the
// study cannot use (a rate it cannot segment, EDF+D, no EEG channel, no sidecar tables)
// is skipped with a note; a file that does not read as EDF stops the run.
#pragma once

#include <filesystem>

#include "study/study_data.h"

// Throws SessionError for bad input or an interruption.
StudyData readStudy(const std::filesystem::path& dataset, const StudySettings& settings);
