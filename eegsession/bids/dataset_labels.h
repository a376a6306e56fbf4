// The labels a dataset holds already, read from the names of its files and
// folders, against those of a recording about to be added. Windows' file
// systems take names that differ only in case for the same name, so sub-A1
// cannot stand beside sub-a1 there; and a run is a number, so run-01 and
// run-1 are one run.
#pragma once

#include <filesystem>

#include "bids/bids_names.h"

// Throws SessionError naming the file or folder at fault when a label of
// `name` differs only in case from one in `dataset` (a subject or a task
// anywhere in it, a session of the same subject), or when the dataset holds
// the recording's run under another spelling of the same number.
void refuseClashingLabels(const std::filesystem::path& dataset, const RecordingName& name);
