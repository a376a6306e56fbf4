// The bids verb's command line: options to an add request, every label
// checked before anything is touched, and the summary line.
#include "bids/bids_verb.h"

#include <cstdio>

#include "bids/bids_add.h"
#include "bids/bids_names.h"
#include "edf/edf_verb.h"
#include "frame/interruption.h"
#include "frame/messages.h"
#include "session/session_folder.h"
#include "session/text_encoding.h"

namespace {

// Turns the parsed command line into a BidsRequest and hands it to addRecording. requestOf gathers
// the values, with label() checking the parts of the recording's name and lineFrequency() the
// mains frequency; a bad one throws CommandLineError before runBids goes on to the session folder.
// The option constants serve both the verb's table entry and these lookups, so each name is
// spelled once. Options that end in true here are the ones requestOf fetches through required().
const VerbOption DATASET_OPTION = {nullptr, "--dataset", "DIR",
                                   "the BIDS dataset's folder, made if missing (required)", true};
const VerbOption SUBJECT_OPTION = {nullptr, "--subject", "LABEL", "the subject (required)", true};
const VerbOption TASK_OPTION = {nullptr, "--task", "LABEL", "the task (required)", true};
const VerbOption SESSION_OPTION = {nullptr, "--session", "LABEL", "the subject's session"};
const VerbOption RUN_OPTION = {nullptr, "--run", "N", "the run's index"};
const VerbOption LINE_FREQUENCY_OPTION = {nullptr, "--line-frequency", "50|60",
                                          "the mains frequency, Hz (default: n/a)"};
const VerbOption REFERENCE_OPTION = {nullptr, "--reference", "TEXT",
                                     "the EEG reference, as text (default: n/a)"};
// A flag: it has no value name, and requestOf asks only whether it was given.
const VerbOption WITH_SOURCE_OPTION = {nullptr, "--with-source", nullptr,
                                       "copy the session's own files under sourcedata/"};
const VerbOption REPLACE_OPTION = {nullptr, "--replace", nullptr,
                                   "replace the recording when it is in the dataset already"};

// The message joins in the option's value name, so this is for options that have one, not for
// flags.
std::string required(const Invocation& invocation, const VerbOption& option) {
    if (!invocation.has(option.longName)) {
        throw CommandLineError{std::string(option.longName) + " " + option.valueName +
                               " is required"};
    }
    return invocation.value(option.longName);
}

// "sub-" for --subject, "ses-", "task-" and "run-" likewise.
std::string prefixOf(const VerbOption& option) {
    const std::string name = option.longName;
    if (name == SUBJECT_OPTION.longName) return "sub-";
    if (name == SESSION_OPTION.longName) return "ses-";
    // Drops the two dashes and adds one at the end: --task gives task- and --run gives run-.
    // Subject and session are handled above because BIDS shortens them.
    return name.substr(2) + "-";
}

// A run has the stricter rule: 01 passes for either kind, while 1a passes as a label but not as a
// run.
bool isLabelOf(const VerbOption& option, const std::string& text) {
    return option.longName == RUN_OPTION.longName ? isRunIndex(text) : isBidsLabel(text);
}

// A label given with its prefix, whose rest would do.
void refuseWithPrefix(const VerbOption& option, const std::string& text) {
    const std::string prefix = prefixOf(option);
    // A text shorter than the prefix simply compares as different.
    if (text.compare(0, prefix.size(), prefix) != 0) return;
    // For sub-01 the rest, 01, is a label, so the message can offer it. For sub- alone or sub-0_1
    // there is nothing usable to suggest, and label() refuses the text with its general message.
    if (!isLabelOf(option, text.substr(prefix.size()))) return;
    throw CommandLineError{std::string(option.longName) + " '" + text +
                           "': give the label without its prefix '" + prefix + "' (" +
                           option.longName + " " + text.substr(prefix.size()) + ")"};
}

// An optional label left out comes back empty, which RecordingName takes as none; one that is
// given is checked as strictly as a required one.
std::string label(const Invocation& invocation, const VerbOption& option, bool isRequired) {
    if (!isRequired && !invocation.has(option.longName)) return std::string();
    const std::string text = required(invocation, option);
    // Must come before the general check, which would also refuse the dash but without saying
    // which label to give.
    refuseWithPrefix(option, text);
    const bool run = option.longName == RUN_OPTION.longName;
    if (!isLabelOf(option, text)) {
        throw CommandLineError{std::string(option.longName) + " '" + text + "' is not " +
                               (run ? "a run's index: digits only" : "a BIDS label: letters and digits only") +
                               ", at most " + std::to_string(MAX_LABEL_LENGTH)};
    }
    return text;
}

std::optional<int> lineFrequency(const Invocation& invocation) {
    if (!invocation.has(LINE_FREQUENCY_OPTION.longName)) return std::nullopt;
    const std::string& text = invocation.value(LINE_FREQUENCY_OPTION.longName);
    // Compared as text, so 050 or 50.0 is refused and the conversion below can only meet 50 or 60.
    if (text != "50" && text != "60") {
        throw CommandLineError{"--line-frequency '" + text + "' is neither 50 nor 60"};
    }
    return std::stoi(text);
}

BidsRequest requestOf(const Invocation& invocation) {
    // The values go in by position and must follow the order of BidsRequest's fields; the two
    // flags at the end are both bool, so swapping them would still compile. Braces evaluate from
    // left to right, so with several mistakes the first in this order is reported.
    BidsRequest request{invocation.sessionDir,
                        sessionFile(invocation, MARKERS_OPTION, "markers.txt"),
                        required(invocation, DATASET_OPTION),
                        RecordingName{label(invocation, SUBJECT_OPTION, true),
                                      label(invocation, SESSION_OPTION, false),
                                      label(invocation, TASK_OPTION, true),
                                      label(invocation, RUN_OPTION, false)},
                        lineFrequency(invocation),
                        std::nullopt,
                        startOption(invocation),
                        channelOption(invocation),
                        invocation.has(WITH_SOURCE_OPTION.longName),
                        invocation.has(REPLACE_OPTION.longName)};
    if (invocation.has(REFERENCE_OPTION.longName)) {
        // Converted here because the request holds the reference as UTF-8, the form the JSON
        // sidecar is written in.
        request.reference = textAsUtf8(invocation.value(REFERENCE_OPTION.longName));
    }
    return request;
}

int runBids(const Invocation& invocation) {
    const BidsRequest request = requestOf(invocation);
    // Checked before addRecording, so that a folder unfit for the verb is refused before the
    // dataset is touched.
    requireWindowFiles(invocation.sessionDir, invocation.verb->name);
    watchForInterruption();
    const EdfExportSummary summary = addRecording(request);
    // Reached only when the add succeeded, since addRecording reports failure by throwing.
    std::printf("Added %s to %s: %s.\n", baseName(request.name).c_str(),
                request.dataset.string().c_str(), exportCounts(summary).c_str());
    return EXIT_DONE;
}

}  // namespace

// Lists every option requestOf reads, including the markers, start and channel options that are
// not declared here; a new option belongs in both places.
Verb bidsVerb() {
    return Verb{"bids",
                "the session as one recording of a BIDS dataset",
                "Adds the session to the BIDS dataset DIR as one EEG recording: the EDF+ file\n"
                "that the edf verb writes, its sidecar files, its row in the subject's scans\n"
                "file and the subject's row in participants.tsv; with --with-source, the\n"
                "session's own files under sourcedata/. Labels are letters and digits. A\n"
                "recording already in the dataset is refused unless --replace is given.\n"
                "Nothing is seen in the dataset until every file is complete, and a failed add\n"
                "leaves it as it was.",
                nullptr,
                {DATASET_OPTION, SUBJECT_OPTION, TASK_OPTION, SESSION_OPTION, RUN_OPTION,
                 MARKERS_OPTION, LINE_FREQUENCY_OPTION, REFERENCE_OPTION, START_OPTION,
                 CHANNEL_OPTION, WITH_SOURCE_OPTION, REPLACE_OPTION},
                runBids};
}
