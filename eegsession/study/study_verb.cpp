// The study verb's command line: the thresholds checked, the output folder
// chosen, and the summary line.
#include "study/study_verb.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>

#include "bands/rejection_option.h"
#include "dialogue.h"
#include "frame/interruption.h"
#include "frame/messages.h"
#include "study/dataset_walk.h"
#include "study/output_place.h"
#include "study/study_files.h"
#include "study/study_reading.h"

namespace fs = std::filesystem;

namespace {

const VerbOption FOLDER_OPTION = {"-o", "--output", "FOLDER",
                                  "write the files into FOLDER instead (made if missing)"};
const VerbOption LOW_OPTION = {nullptr, "--low", "X", "the TAV low threshold (default: 1/3)"};
const VerbOption HIGH_OPTION = {nullptr, "--high", "Y", "the TAV high threshold (default: 2/3)"};
const VerbOption REPORT_RULE_OPTION = {nullptr, "--report-rule", nullptr,
                                       "count the TAV markers as the analyser's report does, from start / 10 "
                                       "to end / 10, rather than those whose 10 s lie inside an interval"};
const VerbOption CHANNEL_OPTION = {nullptr, "--channel", "NAME",
                                   "use the signal NAME (default: the first channel typed EEG)"};
const VerbOption ORDER_OPTION = {nullptr, "--order", "A,B,...",
                                 "the conditions' order (default: by the median of their first onsets)"};
const char* const DEFAULT_FOLDER = "derivatives/eegsession-study";

float threshold(const Invocation& invocation, const VerbOption& option, float defaultValue) {
    if (!invocation.has(option.longName)) return defaultValue;
    const std::string& text = invocation.value(option.longName);
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    if (text.empty() || end != text.c_str() + text.size() || !(value >= 0.0 && value <= 1.0)) {
        throw CommandLineError{std::string(option.longName) + " '" + text + "' is not a number from 0 to 1"};
    }
    return static_cast<float>(value);
}

RunSettings thresholdsOf(const Invocation& invocation) {
    const RunSettings settings{DEFAULT_INTERVAL_SIZE, threshold(invocation, LOW_OPTION, DEFAULT_LOW_THRESHOLD),
                               threshold(invocation, HIGH_OPTION, DEFAULT_HIGH_THRESHOLD)};
    if (settings.lowThreshold > settings.highThreshold) {
        throw CommandLineError{"the low threshold lies above the high one"};
    }
    return settings;
}

// "a, b ,c": the names between the commas, each as typed but for the spaces around the comma.
std::vector<std::string> orderOf(const Invocation& invocation) {
    std::vector<std::string> names;
    if (!invocation.has(ORDER_OPTION.longName)) return names;
    const std::string& text = invocation.value(ORDER_OPTION.longName);
    std::size_t at = 0;
    while (at <= text.size()) {
        const std::size_t comma = std::min(text.find(',', at), text.size());
        std::string name = text.substr(at, comma - at);
        name.erase(0, name.find_first_not_of(' '));
        name.erase(name.find_last_not_of(' ') + 1);
        if (name.empty()) throw CommandLineError{"--order '" + text + "' holds an empty name"};
        names.push_back(name);
        at = comma + 1;
    }
    return names;
}

StudySettings settingsOf(const Invocation& invocation) {
    return StudySettings{thresholdsOf(invocation),
                         invocation.has(REPORT_RULE_OPTION.longName) ? AS_THE_REPORT : INSIDE_INTERVAL,
                         rejectionLimit(invocation),
                         invocation.has(CHANNEL_OPTION.longName) ? invocation.value(CHANNEL_OPTION.longName) : "",
                         orderOf(invocation)};
}

// A name of --order must be a condition, or the order would silently be another one.
void checkOrder(const StudyData& data) {
    const std::vector<std::string> names = conditionNames(data);
    for (const std::string& name : data.settings.order) {
        if (std::find(names.begin(), names.end(), name) != names.end()) continue;
        std::string list;
        for (const std::string& known : names) list += (list.empty() ? "'" : ", '") + known + "'";
        throw CommandLineError{"--order names '" + name + "', which is no condition of the study; its conditions are " +
                               (list.empty() ? std::string("none") : list)};
    }
}

// The dataset as a file URL, its bytes outside the unreserved ones escaped.
std::string fileUrl(const fs::path& dataset) {
    std::error_code error;
    fs::path folder = fs::absolute(dataset, error).lexically_normal();
    if (!folder.has_filename() && folder.has_relative_path()) folder = folder.parent_path();  // "ds/." is "ds/"
    const std::string path = folder.generic_string();
    std::string url = path.rfind('/', 0) == 0 ? "file://" : "file:///";
    for (const char ch : path) {
        const unsigned char c = static_cast<unsigned char>(ch);
        if (std::isalnum(c) || std::string("-._~/:").find(ch) != std::string::npos) {
            url += ch;
        } else {
            char escapedByte[4];
            std::snprintf(escapedByte, sizeof escapedByte, "%%%02X", c);
            url += escapedByte;
        }
    }
    return url;
}

std::string datasetName(const fs::path& dataset) {
    std::error_code error;
    const fs::path absolute = fs::absolute(dataset, error).lexically_normal();
    const fs::path name = absolute.has_filename() ? absolute.filename() : absolute.parent_path().filename();
    return name.string();
}

const char* plural(long long count) { return count == 1 ? "" : "s"; }

int runStudy(const Invocation& invocation) {
    const StudySettings settings = settingsOf(invocation);
    const fs::path dataset = invocation.sessionDir.empty() ? fs::path(".") : invocation.sessionDir;
    const bool elsewhere = invocation.has(FOLDER_OPTION.longName);
    const StudyOutput output{elsewhere ? fs::path(invocation.value(FOLDER_OPTION.longName)) : dataset / DEFAULT_FOLDER,
                             elsewhere ? fileUrl(dataset) : "../..", datasetName(dataset)};
    requireDataset(dataset);
    StudyFolder folder(dataset, output.folder);
    watchForInterruption();
    const StudyData data = readStudy(dataset, settings);
    checkOrder(data);
    writeStudyFiles(data, output);
    folder.keep();
    const long long skipped = static_cast<long long>(data.skipped.size());
    const long long conditions = static_cast<long long>(studyConditions(data).size());
    const long long subjects = static_cast<long long>(studySubjects(data).size());
    std::printf("Wrote %s: %lld recording%s read, %lld skipped; %lld condition%s, %lld subject%s.\n",
                output.folder.string().c_str(), data.recordingsRead, plural(data.recordingsRead), skipped,
                conditions, plural(conditions), subjects, plural(subjects));
    return EXIT_DONE;
}

}  // namespace

Verb studyVerb() {
    return Verb{"study",
                "a BIDS dataset's recordings in one table and one page, condition by condition",
                "Reads every sub-*/[ses-*/]eeg/*_eeg.edf or *_eeg.bdf of the BIDS dataset\n"
                "DATASET with its _events.tsv and _channels.tsv, and participants.tsv. A\n"
                "condition is a task's trial_type other than TAV, dropped and BAD_...; for each\n"
                "recording and condition, study.tsv gives Welch's band powers over all the\n"
                "condition's intervals pooled (2 s segments stepping 1 s at the file's rate),\n"
                "their shares, mains power, and the TAV markers whose 10 s lie inside the\n"
                "intervals (--report-rule: those the analyser's report counts) with the shares\n"
                "of the low, middle and high bands, then the subject's columns of\n"
                "participants.tsv. study.json describes the columns; study.html compares the\n"
                "conditions of each task across subjects, and study-differences.tsv gives each\n"
                "condition's paired difference from the task's first. A recording whose rate\n"
                "is no whole number of samples a second or has its Nyquist frequency at or\n"
                "below 45 Hz, EDF+D or without the channel is skipped with a note; a file that\n"
                "is not EDF or BDF stops the run. The folder gets study.tsv, study.json,\n"
                "study-differences.tsv, study-differences.json, study.html and\n"
                "dataset_description.json, all replaced at once; inside the dataset it must\n"
                "lie under derivatives/.",
                "derivatives/eegsession-study/",
                {FOLDER_OPTION, LOW_OPTION, HIGH_OPTION, REPORT_RULE_OPTION, REJECT_OPTION, CHANNEL_OPTION,
                 ORDER_OPTION},
                runStudy,
                "DATASET"};
}
