// The edf verb's job: a session's windows, intervals and markers as one EDF+C
// file. The windows are streamed one at a time, so memory does not grow with
// the recording; the output is written through OutputFile.
#pragma once

#include <filesystem>
#include <optional>

#include "edf/edf_annotations.h"
#include "edf/edf_writer.h"
#include "session/session_input.h"

// A marker's annotation text: this, then its value with four decimals, or
// "invalid" for -2.
const char* const MARKER_TEXT_PREFIX = "TAV ";

// The annotation over the zeros after the signal's end in the last data
// record; MNE-Python leaves out what an annotation beginning "BAD_" covers.
const char* const PADDING_TEXT = "BAD_padding";

struct EdfExportRequest {
    std::filesystem::path sessionDir;  // empty: the current folder
    std::filesystem::path output;
    SessionFile markers;
    SessionFile intervals;
    std::optional<EdfStart> start;  // otherwise the recording's start from w1's times
    std::string channel = DEFAULT_CHANNEL;  // the EEG signal's label, checked
};

struct EdfExportSummary {
    int windows;
    long long samples;
    std::size_t markers;
    std::size_t intervals;  // written, after those skipped
    EdfStart start;         // as given, or as taken from w1's times
    // The session's annotations as written, without the end of the signal:
    // the markers first, in file order, then the intervals kept.
    std::vector<Annotation> annotations;
    // Written after them, at their windows' onsets.
    std::vector<DroppedSignal> dropped;
    // The zeros that complete the last data record after the signal's end
    // (annotated BAD_padding in the file).
    long long paddingSamples;
};

// Throws SessionError for bad input or a failed write; notes go to standard error.
EdfExportSummary exportEdf(const EdfExportRequest& request);

// "YYYY-MM-DD HH:MM:SS" as a valid date and time in EDF's years, or nothing.
std::optional<EdfStart> parseStart(const std::string& text);
