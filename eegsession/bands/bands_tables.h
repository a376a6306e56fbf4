// The bands verb's job: the session's windows and intervals into bands.tsv
// and bands-intervals.tsv. The windows are streamed, so memory does not grow
// with the recording; both files go through OutputFile and are renamed only
// once the last window is done.
#pragma once

#include <filesystem>

#include "frame/session_file.h"

struct BandsRequest {
    std::filesystem::path sessionDir;  // empty: the current folder
    std::filesystem::path output;      // the windows' table
    SessionFile intervals;
    double rejectAbove;  // uV peak to peak of a segment; NO_REJECTION: keep all
};

struct BandsSummary {
    std::filesystem::path intervalsOutput;
    long long windows;    // lines of the windows' table
    long long spectra;    // of them, windows with a spectrum
    std::size_t intervals;
};

// Throws SessionError for bad input, a failed write or an interruption.
BandsSummary writeBandTables(const BandsRequest& request);

// The intervals table beside `output`: its name with "-intervals" before
// its extension.
std::filesystem::path intervalsOutputPath(const std::filesystem::path& output);
