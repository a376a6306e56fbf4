// A recording is judged from its header and sidecar tables before its
// samples are read, so a skipped one costs only its header.
#include "study/study_reading.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <memory>
#include <new>
#include <optional>

#include "formats/json_text.h"
#include "formats/number_text.h"
#include "formats/tsv_table.h"
#include "edf/edf_reader.h"
#include "frame/interruption.h"
#include "frame/messages.h"
#include "session/input_file.h"
#include "study/dataset_links.h"
#include "study/study_table.h"

namespace fs = std::filesystem;

namespace {

bool isFile(const fs::path& path) {
    std::error_code error;
    return fs::is_regular_file(path, error);
}

// uV per unit of the signal's physical dimension, or 0 for one that is no voltage.
double microvoltsPer(const std::string& unit) {
    if (unit == "uV" || unit == "\xC2\xB5V" || unit == "\xB5V") return 1.0;
    if (unit == "mV") return 1e3;
    if (unit == "V") return 1e6;
    if (unit == "nV") return 1e-3;
    return 0.0;
}

// The signal labelled as the channel, else one labelled "EEG " and its name,
// as many tools label EEG signals and readers such as MNE name them without.
std::optional<int> signalNamed(const EdfFileHeader& header, const std::string& channel) {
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
    if (std::fabs(low) <= MAX_MICROVOLTS && std::fabs(high) <= MAX_MICROVOLTS) return;
    failOn(recording.edf.string(), "the header's signal " + std::to_string(signal + 1) +
                                       " physical minimum and maximum '" + numberText(eeg.physicalMinimum) + " " +
                                       numberText(eeg.physicalMaximum) + "' " + eeg.unit + " lie beyond " +
                                       numberText(MAX_MICROVOLTS) + " uV, where no band power can be computed");
}

// The highest frequency of the bands; a rate whose Nyquist frequency is not
// above it cannot give them.
const double HIGHEST_BAND_HZ = 45.0;
// A rate higher than this is no EEG recording's, and 2 s of it would not fit a segment.
const double HIGHEST_RATE = 1e6;

struct UsableSignal {
    int signal;
    int rate;
    double microvoltsPerUnit;
};

std::optional<std::string> channelToUse(const StudyRecording& recording, const StudySettings& settings,
                                        std::string* why) {
    const fs::path channels = siblingFile(recording, "channels.tsv");
    if (!isFile(channels)) {
        *why = "it has no " + channels.filename().string();
        return std::nullopt;
    }
    if (!settings.channel.empty()) return settings.channel;
    return firstEegChannel(channels, why);
}

// Samples a second: samples per record over the record's duration, when that is a whole number.
std::optional<int> wholeRate(const EdfFileHeader& header, const EdfSignalHeader& eeg, const std::string& channel,
                             std::string* why) {
    const double rate = header.recordSeconds > 0 ? static_cast<double>(eeg.samplesPerRecord) / header.recordSeconds : 0.0;
    const double whole = std::round(rate);
    const std::string what = "its channel '" + channel + "' samples at " + numberText(rate) + " Hz";
    if (!(whole >= 1.0 && whole <= HIGHEST_RATE) || std::fabs(rate - whole) > 1e-9 * whole) {
        *why = what + ", at which 1 s is not a whole number of samples, so 2 s segments stepping 1 s cannot be laid";
        return std::nullopt;
    }
    if (whole / 2.0 <= HIGHEST_BAND_HZ) {
        *why = what + ", whose Nyquist frequency of " + numberText(whole / 2.0) +
               " Hz is not above the bands' 45 Hz";
        return std::nullopt;
    }
    return static_cast<int>(whole);
}

std::optional<UsableSignal> usableSignal(const StudyRecording& recording, const EdfFileHeader& header,
                                         const StudySettings& settings, std::string* why) {
    if (header.dataRecords == 0) {
        *why = "its header counts no data record, so it holds no signal";
        return std::nullopt;
    }
    if (isDiscontinuous(header)) {
        *why = "it is EDF+D, whose records do not follow one another";
        return std::nullopt;
    }
    const std::optional<std::string> channel = channelToUse(recording, settings, why);
    if (!channel) return std::nullopt;
    const std::optional<int> signal = signalNamed(header, *channel);
    if (!signal) {
        *why = std::string(settings.channel.empty() ? "its EEG channel '" : "the channel '") + *channel +
               "' is none of the file's signals";
        return std::nullopt;
    }
    const EdfSignalHeader& eeg = header.signals[static_cast<std::size_t>(*signal)];
    const std::optional<int> rate = wholeRate(header, eeg, *channel, why);
    if (!rate) return std::nullopt;
    const double factor = microvoltsPer(eeg.unit);
    if (factor == 0.0) {
        *why = "its channel '" + *channel + "' is in '" + eeg.unit + "', which is no unit of voltage";
        return std::nullopt;
    }
    refuseHugeRange(recording, eeg, *signal, factor);
    return UsableSignal{*signal, *rate, factor};
}

// One estimator per rate met, each planned once and kept for the next recording at that rate.
WelchEstimator* estimatorAt(int rate, double rejectAbove, std::map<int, std::unique_ptr<WelchEstimator>>* estimators) {
    std::unique_ptr<WelchEstimator>& estimator = (*estimators)[rate];
    if (!estimator) {
        estimator = std::make_unique<WelchEstimator>(rate);
        estimator->rejectAbove(rejectAbove);
    }
    return estimator.get();
}

// EDF fills its last record to the end; the recording's sidecar says where
// the signal itself ended. False, with the reason, for a sidecar that does
// not read (which of two durations would count?).
bool cutAtRecordingEnd(const StudyRecording& recording, int rate, std::vector<double>* samples, std::string* why) {
    const fs::path sidecar = siblingFile(recording, "eeg.json");
    if (!isFile(sidecar)) return true;
    std::string what;
    const auto members = readJsonObject(readStudyText(sidecar), &what);
    if (!members) {
        *why = "its " + sidecar.filename().string() + " " + what;
        return false;
    }
    for (const JsonMember& member : *members) {
        if (member.key != "RecordingDuration") continue;
        char* end = nullptr;
        const double seconds = std::strtod(member.valueText.c_str(), &end);
        if (end == member.valueText.c_str() || !(seconds >= 0.0)) return true;
        const double kept = std::round(seconds * rate);
        if (kept < static_cast<double>(samples->size())) samples->resize(static_cast<std::size_t>(kept));
    }
    return true;
}

struct RecordingFigures {
    int rate;
    std::vector<ConditionFigures> conditions;
};

std::optional<RecordingFigures> recordingFigures(const StudyRecording& recording, const StudySettings& settings,
                                                 std::map<int, std::unique_ptr<WelchEstimator>>* estimators,
                                                 std::vector<double>* samples, std::string* why,
                                                 long long* untyped) {
    const EdfFileHeader header = readEdfHeader(recording.edf);
    const std::optional<UsableSignal> usable = usableSignal(recording, header, settings, why);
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
    if (!cutAtRecordingEnd(recording, usable->rate, samples, why)) return std::nullopt;
    if (usable->microvoltsPerUnit != 1.0) {
        for (double& v : *samples) v *= usable->microvoltsPerUnit;
    }
    WelchEstimator* estimator = estimatorAt(usable->rate, settings.rejectAbove, estimators);
    RecordingFigures figures{usable->rate, {}};
    for (const auto& condition : events->conditions) {
        figures.conditions.push_back(conditionFigures(condition.first, condition.second, *samples, events->markers,
                                                      settings.tav, settings.markerRule, estimator));
    }
    return figures;
}

// A recording too big for this machine's memory is named, not left to a bare
// "out of memory" from the verb's driver.
std::optional<RecordingFigures> figuresOrFail(const StudyRecording& recording, const StudySettings& settings,
                                              std::map<int, std::unique_ptr<WelchEstimator>>* estimators,
                                              std::vector<double>* samples, std::string* why, long long* untyped) {
    try {
        return recordingFigures(recording, settings, estimators, samples, why, untyped);
    } catch (const std::bad_alloc&) {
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
            std::vector<std::string>& cells = data->participantCells[row[key]];
            cells.clear();
            for (const std::size_t c : kept) cells.push_back(row[c]);
        }
    }
    const fs::path dictionary = dataset / "participants.json";
    if (isFile(dictionary)) {
        data->participantsDictionary = readStudyText(dictionary);
        std::string what;
        if (!readJsonObject(data->participantsDictionary, &what)) failOn(dictionary.string(), what);
    }
}

}  // namespace

StudyData readStudy(const fs::path& dataset, const StudySettings& settings) {
    const DatasetRecordings found = findRecordings(dataset);
    StudyData data{settings, {}, {}, 0, {}, {}, std::string()};
    try {
        readParticipants(dataset, &data);
    } catch (const std::bad_alloc&) {
        failOn((dataset / "participants.tsv").string(), "there is not enough memory to read this table");
    }
    for (const UnnamedRecording& unnamed : found.unnamed) data.skipped.push_back({unnamed.name, unnamed.why});
    std::map<int, std::unique_ptr<WelchEstimator>> estimators;
    std::vector<double> samples;
    std::vector<std::string> untypedNotes;
    for (const StudyRecording& recording : found.recordings) {
        stopIfInterrupted();
        refuseLinksOut(dataset, recording.edf);
        for (const char* sidecar : {"channels.tsv", "events.tsv", "eeg.json"}) {
            refuseLinksOut(dataset, siblingFile(recording, sidecar));
        }
        std::string why;
        long long untyped = 0;
        const auto figures = figuresOrFail(recording, settings, &estimators, &samples, &why, &untyped);
        if (!figures) {
            data.skipped.push_back({recording.name, why});
            continue;
        }
        ++data.recordingsRead;
        for (const ConditionFigures& f : figures->conditions) data.rows.push_back(StudyRow{recording, figures->rate, f});
        if (untyped > 0) untypedNotes.push_back(recording.name + ": " + untypedNote(untyped));
    }
    for (const std::string& note : untypedNotes) printNote(note);
    for (const std::string& note : nearDuplicateNotes(data)) printNote(note);
    for (const SkippedRecording& skipped : data.skipped) printNote(skipped.name + ": " + skipped.why + "; skipped");
    return data;
}
