// The study verb's command line: the thresholds checked, the output folder
// chosen, and the summary line.
#include "study/study_verb.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>

#include "dialogue.h"
#include "frame/interruption.h"
#include "frame/messages.h"
#include "study/dataset_walk.h"
#include "study/output_place.h"
#include "study/study_files.h"
#include "study/study_reading.h"

namespace fs = std::filesystem;

namespace {

// Runs the study from the command line: the options become settings and an output place, the
// dataset is read whole, the files are written, and one line sums up the counts. Wrong options end
// the run with a CommandLineError before the dataset is touched. The option constants serve both
// the help table in studyVerb and the lookups by long name, so a name is changed in one place.
const VerbOption FOLDER_OPTION = {"-o", "--output", "FOLDER",
                                  "write the files into FOLDER instead (made if missing)"};
const VerbOption LOW_OPTION = {nullptr, "--low", "X", "the TAV low threshold (default: 1/3)"};
const VerbOption HIGH_OPTION = {nullptr, "--high", "Y", "the TAV high threshold (default: 2/3)"};
// Two levels below the dataset, which the "../.." in runStudy relies on; studyVerb repeats the
// path for the help.
const char* const DEFAULT_FOLDER = "derivatives/eegsession-study";

float threshold(const Invocation& invocation, const VerbOption& option, float defaultValue) {
    if (!invocation.has(option.longName)) return defaultValue;
    const std::string& text = invocation.value(option.longName);
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    // strtod stops at the first character it cannot use, so "0.5x" fails on `end`. An empty text
    // would pass that test and is asked for by itself. The negated range also refuses NaN, for
    // which both comparisons are false.
    if (text.empty() || end != text.c_str() + text.size() || !(value >= 0.0 && value <= 1.0)) {
        throw CommandLineError{std::string(option.longName) + " '" + text + "' is not a number from 0 to 1"};
    }
    return static_cast<float>(value);
}

RunSettings settingsOf(const Invocation& invocation) {
    const RunSettings settings{DEFAULT_INTERVAL_SIZE, threshold(invocation, LOW_OPTION, DEFAULT_LOW_THRESHOLD),
                               threshold(invocation, HIGH_OPTION, DEFAULT_HIGH_THRESHOLD)};
    // Checked after the defaults are filled in, so --low 0.8 alone is refused against the default
    // high of 2/3. Equal thresholds are allowed.
    if (settings.lowThreshold > settings.highThreshold) {
        throw CommandLineError{"the low threshold lies above the high one"};
    }
    return settings;
}

// The dataset as a file URL, its bytes outside the unreserved ones escaped.
std::string fileUrl(const fs::path& dataset) {
    std::error_code error;
    // Normalizing works on the text of the path alone; symbolic links are not followed.
    fs::path folder = fs::absolute(dataset, error).lexically_normal();
    if (!folder.has_filename() && folder.has_relative_path()) folder = folder.parent_path();  // "ds/." is "ds/"
    const std::string path = folder.generic_string();
    // "/data/ds" brings the third slash itself; "C:/ds" needs it added. Both end up with an empty
    // host.
    std::string url = path.rfind('/', 0) == 0 ? "file://" : "file:///";
    for (const char ch : path) {
        const unsigned char c = static_cast<unsigned char>(ch);
        // Slash and colon stay as they are, to keep the folders and a drive letter readable. A
        // space becomes %20. isalnum needs the unsigned value, since a negative char is outside
        // its range.
        if (std::isalnum(c) || std::string("-._~/:").find(ch) != std::string::npos) {
            url += ch;
        } else {
            // Room for the percent sign, two hex digits and the terminating zero.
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
    // A path that ends in a slash, as "." does once made absolute and normalized, has no filename;
    // the folder's name is then its parent path's last part. A file system root gives an empty
    // name.
    const fs::path name = absolute.has_filename() ? absolute.filename() : absolute.parent_path().filename();
    return name.string();
}

const char* plural(long long count) { return count == 1 ? "" : "s"; }

int runStudy(const Invocation& invocation) {
    // First, so that a bad threshold stops the run before any folder is looked at.
    const RunSettings settings = settingsOf(invocation);
    // The DATASET argument arrives in sessionDir; without one the current folder is the dataset.
    const fs::path dataset = invocation.sessionDir.empty() ? fs::path(".") : invocation.sessionDir;
    const bool elsewhere = invocation.has(FOLDER_OPTION.longName);
    // In the default folder the way back to the dataset is the relative "../..", which survives
    // moving the whole dataset. A folder given with -o can lie anywhere, so it gets the absolute
    // file URL.
    const StudyOutput output{elsewhere ? fs::path(invocation.value(FOLDER_OPTION.longName)) : dataset / DEFAULT_FOLDER,
                             elsewhere ? fileUrl(dataset) : "../..", datasetName(dataset)};
    requireDataset(dataset);
    StudyFolder folder(dataset, output.folder);
    watchForInterruption();
    const StudyData data = readStudy(dataset, settings);
    writeStudyFiles(data, output);
    // Reached only when reading and writing have thrown nothing; an exception from either leaves
    // without this call.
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

// The help text states rules that are carried out elsewhere, such as the 512 Hz rate and the four
// files, so a change to those needs a change here.
Verb studyVerb() {
    return Verb{"study",
                "a BIDS dataset's recordings in one table and one page, condition by condition",
                "Reads every sub-*/[ses-*/]eeg/*_eeg.edf of the BIDS dataset DATASET with its\n"
                "_events.tsv and _channels.tsv, and participants.tsv. A condition is a trial_type\n"
                "of the events other than TAV, dropped and BAD_...; for each recording and\n"
                "condition, study.tsv gives Welch's band powers over all the condition's\n"
                "intervals pooled (as bands computes an interval's), their shares, mains power,\n"
                "and the TAV markers counted for the intervals with the shares of the low,\n"
                "middle and high bands, then the subject's columns of participants.tsv.\n"
                "study.json describes the columns; study.html compares the conditions across\n"
                "subjects. A recording at another rate than 512 Hz, EDF+D or without an EEG\n"
                "channel is skipped with a note; a file that is not EDF stops the run. The\n"
                "folder gets study.tsv, study.json, study.html and dataset_description.json,\n"
                "all four replaced at once; inside the dataset it must lie under derivatives/.",
                "derivatives/eegsession-study/",
                {FOLDER_OPTION, LOW_OPTION, HIGH_OPTION},
                runStudy,
                "DATASET"};
}
