// The bids verb's job: one session added to a BIDS dataset as one recording.
// The EDF file is the edf verb's export, written into the add's staging
// folder; the sidecars and, with the source, the session's own files are
// staged beside it. Then, with the dataset locked, the shared files are read
// and their new versions staged, and everything is moved into place (see
// staging.h). A failure anywhere leaves the dataset as it was.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "bids/bids_names.h"
#include "edf/edf_export.h"

struct BidsRequest {
    std::filesystem::path sessionDir;  // empty: the current folder
    SessionFile markers;               // copied as markers.txt with the source
    std::filesystem::path dataset;
    RecordingName name;                // labels already checked
    std::optional<int> lineFrequency;
    std::optional<std::string> reference;  // UTF-8
    std::optional<EdfStart> start;
    std::string channel;  // checked
    bool withSource;
    bool replace;
};

// Throws SessionError for bad input, a recording already there (without
// `replace`), or a failed write; notes go to standard error.
EdfExportSummary addRecording(const BidsRequest& request);

// How long an add waits for another to let go of the dataset's lock.
const int LOCK_WAIT_SECONDS = 30;
