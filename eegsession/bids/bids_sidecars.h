// What the dataset's text files say about one recording: the sidecar JSON
// and TSV files beside the EDF file, the row of the scans file, and the
// dataset-wide files made when they are missing (the description, README,
// and the dictionaries of the participants' and the events' columns).
// Everything comes out as the bytes to write: UTF-8, LF line ends.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "formats/json_text.h"
#include "formats/tsv_table.h"
#include "edf/edf_annotations.h"
#include "edf/edf_export.h"
#include "edf/edf_writer.h"

struct RecordingFacts {
    std::string task;
    long long samples;
    std::optional<int> lineFrequency;  // 50 or 60
    std::optional<std::string> reference;  // UTF-8
};

std::string eegSidecar(const RecordingFacts& facts);
std::string channelsTable(const std::string& channel);

// onset, duration, trial_type, value; one row an annotation, sorted by onset.
// The export's annotations: the first of them markers ("TAV" and the value's
// text), then the intervals; each dropped stretch a "dropped" event of
// duration 0, its seconds the value; and the zeros after the signal's end,
// as in the EDF file, BAD_padding, so that a reader that takes its
// annotations from this table rejects them too.
std::string eventsTable(const EdfExportSummary& summary);

// "YYYY-MM-DDThh:mm:ss".
std::string acquisitionTime(const EdfStart& start);

// `name` is the dataset folder's name, in UTF-8.
std::string datasetDescription(const std::string& name);
std::string readmeText(const std::string& name);

std::vector<JsonMember> participantsDictionary();
std::vector<JsonMember> eventsDictionary();
