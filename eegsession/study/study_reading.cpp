// A recording is judged from its header and sidecar tables before its
// samples are read, so a skipped one costs only its header.
#include "study/study_reading.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <new>
#include <optional>

#include "bands/bands_tsv.h"
#include "bids/json_text.h"
#include "bids/tsv_table.h"
#include "edf/edf_reader.h"
#include "frame/interruption.h"
#include "frame/messages.h"
#include "session/input_file.h"
#include "study/dataset_links.h"
#include "study/study_table.h"

namespace fs = std::filesystem;

namespace {

// The error_code overload doesn't throw, so a path that cannot be examined counts as no file.
bool isFile(const fs::path& path) {
    std::error_code error;
    return fs::is_regular_file(path, error);
}

// uV per unit of the signal's physical dimension, or 0 for one that is no voltage.
double microvoltsPer(const std::string& unit) {
    // The micro sign is accepted as UTF-8 (C2 B5) and as the single Latin-1 byte B5. The
    // comparison is exact and case matters. The result is a multiplier: 0.05 in mV becomes 0.05 *
    // 1e3 = 50 uV.
    if (unit == "uV" || unit == "\xC2\xB5V" || unit == "\xB5V") return 1.0;
    if (unit == "mV") return 1e3;
    if (unit == "V") return 1e6;
    if (unit == "nV") return 1e-3;
    return 0.0;
}

// The signal labelled as the channel, else one labelled "EEG " and its name,
// as many tools label EEG signals and readers such as MNE name them without.
std::optional<int> signalNamed(const EdfFileHeader& header, const std::string& channel) {
    // The outer loop runs over the labels, so an exact match wins wherever it stands: with "EEG
    // Fz" as signal 0 and "Fz" as signal 3, channel "Fz" gives 3. Among equal labels the first
    // signal is taken.
    for (const std::string& label : {channel, "EEG " + channel}) {
        for (std::size_t s = 0; s < header.signals.size(); ++s) {
            if (header.signals[s].label == label) return static_cast<int>(s);
        }
    }
    return std::nullopt;
}

// Beyond this, in uV, squares and their sums in the band powers could
// overflow; no EEG comes within a hundred orders of magnitude of it.
const double MAX_MICROVOLTS = 1e100;

// A signal whose physical ends, in uV, are numbers the band powers can square.
void refuseHugeRange(const StudyRecording& recording, const EdfSignalHeader& eeg, int signal, double factor) {
    const double low = eeg.physicalMinimum * factor;
    const double high = eeg.physicalMaximum * factor;
    // Written as a test for what is acceptable, so that a NaN, which fails every comparison, is
    // refused as well. Unlike the reasons usableSignal puts in why, this ends the run.
    if (std::fabs(low) <= MAX_MICROVOLTS && std::fabs(high) <= MAX_MICROVOLTS) return;
    failOn(recording.edf.string(), "the header's signal " + std::to_string(signal + 1) +
                                       " physical minimum and maximum '" + numberText(eeg.physicalMinimum) + " " +
                                       numberText(eeg.physicalMaximum) + "' " + eeg.unit + " lie beyond " +
                                       numberText(MAX_MICROVOLTS) + " uV, where no band power can be computed");
}

// signal is the zero-based index into the header's signals; messages add 1 to it.
// microvoltsPerUnit is never 0, since usableSignal turns such a unit away.
struct UsableSignal {
    int signal;
    double microvoltsPerUnit;
};

// Returns nothing and fills why at the first check that fails, so a recording is reported with one
// reason. The header's own checks come before any sidecar is opened, and the channel has to be
// known before its rate and unit can be judged.
std::optional<UsableSignal> usableSignal(const StudyRecording& recording, const EdfFileHeader& header,
                                         std::string* why) {
    const fs::path channels = siblingFile(recording, "channels.tsv");
    if (header.dataRecords == 0) {
        *why = "its header counts no data record, so it holds no signal";
        return std::nullopt;
    }
    if (isDiscontinuous(header)) {
        *why = "it is EDF+D, whose records do not follow one another";
        return std::nullopt;
    }
    if (!isFile(channels)) {
        *why = "it has no " + channels.filename().string();
        return std::nullopt;
    }
    // firstEegChannel writes the reason itself, so why is passed on and not set here.
    const std::optional<std::string> channel = firstEegChannel(channels, why);
    if (!channel) return std::nullopt;
    const std::optional<int> signal = signalNamed(header, *channel);
    if (!signal) {
        *why = "its EEG channel '" + *channel + "' is none of the EDF file's signals";
        return std::nullopt;
    }
    const EdfSignalHeader& eeg = header.signals[static_cast<std::size_t>(*signal)];
    // Compared by multiplying, so a record length of 0 cannot cause a division by zero; a record
    // of 2 s must hold 2 * SAMPLING_HZ samples. The rate worked out below serves the message
    // alone, and has its own guard for that case.
    if (static_cast<double>(eeg.samplesPerRecord) != header.recordSeconds * SAMPLING_HZ) {
        const double rate = header.recordSeconds > 0 ? static_cast<double>(eeg.samplesPerRecord) / header.recordSeconds : 0.0;
        *why = "its EEG channel '" + *channel + "' samples at " + numberText(rate) + " Hz, not 512";
        return std::nullopt;
    }
    const double factor = microvoltsPer(eeg.unit);
    if (factor == 0.0) {
        *why = "its EEG channel '" + *channel + "' is in '" + eeg.unit + "', which is no unit of voltage";
        return std::nullopt;
    }
    // Comes last because it needs the factor: the limit applies to the ends in uV, not in the
    // file's own unit.
    refuseHugeRange(recording, eeg, *signal, factor);
    return UsableSignal{*signal, factor};
}

// EDF fills its last record to the end; the recording's sidecar says where
// the signal itself ended.
void cutAtRecordingEnd(const StudyRecording& recording, std::vector<double>* samples) {
    const fs::path sidecar = siblingFile(recording, "eeg.json");
    // The sidecar is optional here. Without it, or if it isn't a JSON object or has no usable
    // RecordingDuration, the samples stay as they were read; the parser's message in what is not
    // reported.
    if (!isFile(sidecar)) return;
    std::string what;
    const auto members = readJsonObject(readStudyText(sidecar), &what);
    for (const JsonMember& member : members.value_or(std::vector<JsonMember>{})) {
        if (member.key != "RecordingDuration") continue;
        char* end = nullptr;
        const double seconds = std::strtod(member.valueText.c_str(), &end);
        // The first test catches a value that doesn't start with a number, such as a quoted
        // string. The second is negated so that NaN is turned away along with negative numbers.
        if (end == member.valueText.c_str() || !(seconds >= 0.0)) return;
        const double kept = std::round(seconds * SAMPLING_HZ);
        // Only ever shortens. At 512 Hz a duration of 10.3 s gives 5273.6, rounded to 5274, so a
        // signal padded to 11 s loses 358 of its 5632 samples. The comparison is made in double,
        // before the cast, so a huge duration cannot overflow the size.
        if (kept < static_cast<double>(samples->size())) samples->resize(static_cast<std::size_t>(kept));
    }
}

std::optional<std::vector<ConditionFigures>> recordingFigures(const StudyRecording& recording,
                                                              const RunSettings& settings,
                                                              WelchEstimator* estimator,
                                                              std::vector<double>* samples, std::string* why,
                                                              long long* untyped) {
    // Everything that can lead to a skip comes before readEdfSignal, the step that fills samples.
    // The caller's buffer and estimator are reused from one recording to the next.
    const EdfFileHeader header = readEdfHeader(recording.edf);
    const std::optional<UsableSignal> usable = usableSignal(recording, header, why);
    if (!usable) return std::nullopt;
    const fs::path eventsPath = siblingFile(recording, "events.tsv");
    if (!isFile(eventsPath)) {
        *why = "it has no " + eventsPath.filename().string();
        return std::nullopt;
    }
    const std::optional<RecordingEvents> events = readEvents(eventsPath, why);
    if (!events) return std::nullopt;
    *untyped = events->untyped;
    readEdfSignal(recording.edf, header, usable->signal, samples);
    cutAtRecordingEnd(recording, samples);
    // conditionFigures needs uV, so this has to come before the loop over conditions. Scaling
    // after the cut spares the padding that was dropped.
    if (usable->microvoltsPerUnit != 1.0) {
        for (double& v : *samples) v *= usable->microvoltsPerUnit;
    }
    std::vector<ConditionFigures> figures;
    for (const auto& condition : events->conditions) {
        figures.push_back(conditionFigures(condition.first, condition.second, *samples, events->markers,
                                           settings, estimator));
    }
    return figures;
}

// A recording too big for this machine's memory is named, not left to a bare
// "out of memory" from the verb's driver.
std::optional<std::vector<ConditionFigures>> figuresOrFail(const StudyRecording& recording, const RunSettings& settings,
                                                           WelchEstimator* estimator, std::vector<double>* samples,
                                                           std::string* why, long long* untyped) {
    try {
        return recordingFigures(recording, settings, estimator, samples, why, untyped);
    } catch (const std::bad_alloc&) {
        // clear alone would keep the memory, so shrink_to_fit asks for it back before the message
        // is built, which itself needs some.
        samples->clear();
        samples->shrink_to_fit();
        failOn(recording.edf.string(), "there is not enough memory to read this recording");
    }
}

// An interval without a description gets trial_type n/a from the bids verb;
// it names no condition, but it should not vanish without a word.
std::string untypedNote(long long events) {
    return std::to_string(events) + (events == 1 ? " event has" : " events have") +
           " the trial_type n/a and so no condition; left out";
}

// participants.tsv's columns but its key, and but those named as one of the
// study's own, which would make two columns of one name.
std::vector<std::size_t> participantColumns(const TsvTable& participants, const fs::path& table) {
    // The indices refer to the table's columns and so also to the cells of each row;
    // readParticipants uses them for both, which keeps names and cells in the same order.
    std::vector<std::size_t> kept;
    for (std::size_t c = 0; c < participants.columns.size(); ++c) {
        const std::string& name = participants.columns[c];
        if (name == "participant_id") continue;
        if (isStudyColumn(name)) {
            printNote(table.string() + ": column '" + name + "' has the name of one of the study's own; left out");
            continue;
        }
        kept.push_back(c);
    }
    return kept;
}

void readParticipants(const fs::path& dataset, StudyData* data) {
    const fs::path table = dataset / "participants.tsv";
    // Both paths are checked before either file is opened. The JSON is read even where there is no
    // table.
    refuseLinksOut(dataset, table);
    refuseLinksOut(dataset, dataset / "participants.json");
    if (isFile(table)) {
        const TsvTable participants = readStudyTable(table, "participant_id");
        const std::size_t key = static_cast<std::size_t>(
            std::find(participants.columns.begin(), participants.columns.end(), "participant_id") -
            participants.columns.begin());
        const std::vector<std::size_t> kept = participantColumns(participants, table);
        for (const std::size_t c : kept) data->participantColumns.push_back(participants.columns[c]);
        for (const std::vector<std::string>& row : participants.rows) {
            // If a participant_id occurs twice, the later row replaces the earlier one; without
            // the clear below, the cells of both would run together and no longer match the
            // columns.
            std::vector<std::string>& cells = data->participantCells[row[key]];
            cells.clear();
            for (const std::size_t c : kept) cells.push_back(row[c]);
        }
    }
    if (isFile(dataset / "participants.json")) data->participantsDictionary = readStudyText(dataset / "participants.json");
}

}  // namespace

StudyData readStudy(const fs::path& dataset, const RunSettings& settings) {
    const DatasetRecordings found = findRecordings(dataset);
    StudyData data{{}, {}, 0, {}, {}, std::string()};
    try {
        readParticipants(dataset, &data);
    } catch (const std::bad_alloc&) {
        failOn((dataset / "participants.tsv").string(), "there is not enough memory to read this table");
    }
    // These come first in the skipped list, ahead of the recordings turned down while reading.
    for (const UnnamedRecording& unnamed : found.unnamed) data.skipped.push_back({unnamed.name, unnamed.why});
    WelchEstimator estimator;
    std::vector<double> samples;
    std::vector<std::string> untypedNotes;
    for (const StudyRecording& recording : found.recordings) {
        // Checked once per recording, so an interruption takes effect between recordings at the
        // latest.
        stopIfInterrupted();
        // The recording and its three sidecars are checked before any of them is opened, so a link
        // leading out of the dataset is refused first.
        refuseLinksOut(dataset, recording.edf);
        for (const char* sidecar : {"channels.tsv", "events.tsv", "eeg.json"}) {
            refuseLinksOut(dataset, siblingFile(recording, sidecar));
        }
        std::string why;
        long long untyped = 0;
        const auto figures = figuresOrFail(recording, settings, &estimator, &samples, &why, &untyped);
        // A skipped recording adds no row and isn't counted as read, and its count of untyped
        // events is dropped with it.
        if (!figures) {
            data.skipped.push_back({recording.name, why});
            continue;
        }
        // Counted even if the recording yields no condition, so this number can be larger than
        // that of the recordings found in rows.
        ++data.recordingsRead;
        for (const ConditionFigures& f : *figures) data.rows.push_back(StudyRow{recording, f});
        if (untyped > 0) untypedNotes.push_back(recording.name + ": " + untypedNote(untyped));
    }
    // Kept until the loop is done, so the notes appear together: the untyped events first, then
    // the skips. A run that stops on an error earlier prints neither group.
    for (const std::string& note : untypedNotes) printNote(note);
    for (const SkippedRecording& skipped : data.skipped) printNote(skipped.name + ": " + skipped.why + "; skipped");
    return data;
}
