// The recordings of a BIDS dataset: every sub-*/[ses-*/]eeg/*_eeg.edf, named
// by the entities of its file name, in the order of the study's table.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

struct StudyRecording {
    std::string subject;  // the labels; session and run empty when the name has none
    std::string session;
    std::string task;
    std::string run;
    std::filesystem::path edf;
    std::string name;  // relative to the dataset, with '/', for notes and the page
};

// A file that looks like a recording but is not named as one, or is in a
// format the study does not read.
struct UnnamedRecording {
    std::string name;
    std::string why;
};

struct DatasetRecordings {
    std::vector<StudyRecording> recordings;  // by subject, session, task, run
    std::vector<UnnamedRecording> unnamed;
};

// Throws SessionError when `dataset` is not a folder with a dataset_description.json.
void requireDataset(const std::filesystem::path& dataset);

// Throws SessionError when `dataset` is not a folder.
DatasetRecordings findRecordings(const std::filesystem::path& dataset);

// The sibling file of the recording with `suffix` ("events.tsv") in place of "eeg.edf".
std::filesystem::path siblingFile(const StudyRecording& recording, const std::string& suffix);

// Subject, session, task, then run by its number.
bool comesBefore(const StudyRecording& a, const StudyRecording& b);
