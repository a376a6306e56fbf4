// The texts, field by field. Numbers are written exactly: the duration of the
// recording as samples over 512, whose decimals always end.
#include "bids/bids_sidecars.h"

#include <algorithm>
#include <cstdio>

#include "edf/edf_export.h"

#ifndef EEGSESSION_VERSION
#error "EEGSESSION_VERSION must be defined by the build (the project's version)"
#endif

namespace {

// Builds the text of each sidecar and dataset-wide file in memory and writes nothing to disk.
// Values handed to jsonMember are JSON already: free text goes through jsonString first, while
// numbers and fixed words are given ready-made, which is why this constant carries its own quotes.
// The tables use a bare n/a instead. Times stay in samples until seconds() turns them into text,
// so sorting and arithmetic are done on whole numbers.
const char* const NOT_GIVEN = "\"n/a\"";
const char* const BIDS_VERSION = "1.9.0";

// Seconds without the sign EDF puts before a positive onset.
std::string seconds(long long samples) {
    // At 512 samples a second, 1280 samples come out as 2.5; a text without a plus sign passes
    // unchanged.
    const std::string text = secondsText(samples);
    return text[0] == '+' ? text.substr(1) : text;
}

// One row before formatting: onset and duration in samples, so that rows from different sources
// can be sorted together exactly.
struct EventRow {
    long long onset;
    long long duration;
    std::string type;
    std::string value;
};

// The caller says whether the annotation is a marker. A marker's text must begin with
// MARKER_TEXT_PREFIX: the prefix without its last character becomes the type, and what follows the
// prefix becomes the value. An interval keeps its whole text as the type.
EventRow eventOf(const Annotation& annotation, bool marker) {
    if (!marker) return {annotation.onset, annotation.duration, annotation.text, "n/a"};
    const std::string prefix = MARKER_TEXT_PREFIX;
    std::string type = prefix.substr(0, prefix.size() - 1);
    return {annotation.onset, annotation.duration, type, annotation.text.substr(prefix.size())};
}

}  // namespace

std::string eegSidecar(const RecordingFacts& facts) {
    const std::string lineFrequency =
        facts.lineFrequency ? std::to_string(*facts.lineFrequency) : NOT_GIVEN;
    const std::string reference = facts.reference ? jsonString(*facts.reference) : NOT_GIVEN;
    return jsonObject({jsonMember("TaskName", jsonString(facts.task)),
                       jsonMember("SamplingFrequency", std::to_string(SAMPLES_PER_SECOND)),
                       jsonMember("EEGChannelCount", "1"),
                       jsonMember("PowerLineFrequency", lineFrequency),
                       jsonMember("EEGReference", reference),
                       jsonMember("SoftwareFilters", NOT_GIVEN),
                       jsonMember("RecordingType", "\"continuous\""),
                       jsonMember("RecordingDuration", seconds(facts.samples))});
}

// The two escaped bytes are the micro sign in UTF-8; the escape ends before the V because V is no
// hexadecimal digit.
std::string channelsTable(const std::string& channel) {
    return tsvText(
        TsvTable{{"name", "type", "units", "status"}, {{channel, "EEG", "\xC2\xB5V", "good"}}});
}

std::string eventsTable(const EdfExportSummary& summary) {
    std::vector<EventRow> rows;
    // The position alone tells markers from intervals, so the summary must keep its markers in
    // front: with 3 markers, indexes 0 to 2 are markers and 3 onwards are intervals.
    for (std::size_t k = 0; k < summary.annotations.size(); ++k) {
        rows.push_back(eventOf(summary.annotations[k], k < summary.markers));
    }
    for (const DroppedSignal& gap : summary.dropped) {
        rows.push_back({gap.onset, 0, "dropped", std::to_string(gap.seconds)});
    }
    // Padding begins where the signal ends, so its onset is the sample count itself. A recording
    // that fills its last second gets no such row.
    if (summary.paddingSamples > 0) {
        rows.push_back({summary.samples, summary.paddingSamples, PADDING_TEXT, "n/a"});
    }
    // Stable, so rows with the same onset keep the order they were added in: markers, intervals,
    // dropped stretches, padding.
    std::stable_sort(rows.begin(), rows.end(),
                     [](const EventRow& a, const EventRow& b) { return a.onset < b.onset; });
    TsvTable table{{"onset", "duration", "trial_type", "value"}, {}};
    for (const EventRow& row : rows) {
        table.rows.push_back({seconds(row.onset), seconds(row.duration), tsvCell(row.type),
                              tsvCell(row.value)});
    }
    return tsvText(table);
}

std::string acquisitionTime(const EdfStart& start) {
    char text[32];
    // Pads each field with zeros, so 5 March 2024 at 9:07 gives 2024-03-05T09:07:00. That is 19
    // characters and the terminator, and snprintf would cut a longer text at the buffer's size.
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d", start.year, start.month,
                  start.day, start.hour, start.minute, start.second);
    return text;
}

std::string datasetDescription(const std::string& name) {
    // An array in an object, spelled out by hand with the indentation it needs as a member's
    // value; only the version needs quoting by jsonString.
    const std::string generatedBy =
        "[\n    {\n      \"Name\": \"eegsession\",\n      \"Version\": " +
        jsonString(EEGSESSION_VERSION) +
        ",\n      \"Description\": \"Sessions of the laboratory's recorder laid out as BIDS by "
        "eegsession bids\"\n    }\n  ]";
    return jsonObject({jsonMember("Name", jsonString(name)),
                       jsonMember("BIDSVersion", jsonString(BIDS_VERSION)),
                       jsonMember("DatasetType", "\"raw\""),
                       jsonMember("GeneratedBy", generatedBy)});
}

std::string readmeText(const std::string& name) {
    // The underline counts bytes of UTF-8, so a letter of two bytes adds two signs to it.
    return name + "\n" + std::string(name.size(), '=') +
           "\n\n"
           "EEG recordings of a single channel at 512 Hz, one file per recording in EDF+,\n"
           "with the recording's intervals and its TAV markers (one every 10 s) as events.\n"
           "Laid out by eegsession " EEGSESSION_VERSION
           " (eegsession bids), from the sessions of the\n"
           "laboratory's recorder.\n\n"
           "The laboratory describes here the study, its participants, the task and how\n"
           "the recordings were made.\n";
}

std::vector<JsonMember> participantsDictionary() {
    return {jsonMember("participant_id",
                       "{\n    \"Description\": \"The participant's label, as sub-<label>\"\n  }")};
}

// These descriptions explain the types and values that eventsTable writes, so a change to its rows
// needs the same change here.
std::vector<JsonMember> eventsDictionary() {
    return {jsonMember("trial_type",
                       "{\n    \"LongName\": \"Event category\",\n"
                       "    \"Description\": \"TAV for a marker of the companion program, one "
                       "every 10 s; dropped where the recorder left out more than 1 s of poor "
                       "signal in the 10 s window that starts here; BAD_padding for the zeros "
                       "that complete the EDF file's last second after the signal's end; "
                       "otherwise the description of an interval of the session\"\n"
                       "  }"),
            jsonMember("value",
                       "{\n    \"Description\": \"A TAV marker's value with four decimals, or "
                       "invalid where the companion marked the 10 s invalid (-2); for dropped, the "
                       "seconds of the clock dropped, to the whole second; n/a for an "
                       "interval and for BAD_padding\"\n  }")};
}
