// The walk goes two folders deep below each subject and no further, as BIDS
// lays out raw data; derivatives/, sourcedata/ and the like are not entered.
#include "study/dataset_walk.h"

#include <algorithm>
#include <tuple>

#include "frame/messages.h"

namespace fs = std::filesystem;

namespace {

// Finds a dataset's EEG recordings by walking its folders and reading what their names say.
// findRecordings checks the dataset, then hands the eeg folder of every subject and session to
// addEegFolder, which passes each EDF file on to addRecording. A file becomes a recording only
// when readEntities can split its name and the subject and session found there match the folders
// above it. Otherwise it lands in a second list with the reason, so one badly named file does not
// stop the walk. The recordings are put in the order of comesBefore at the end.
const std::string RECORDING_SUFFIX = "_eeg.edf";

// The other formats BIDS allows for EEG, which the study does not read.
const struct {
    const char* suffix;
    const char* format;
} OTHER_FORMATS[] = {{"_eeg.bdf", "BDF"}, {"_eeg.vhdr", "BrainVision"}, {"_eeg.set", "EEGLAB"}};

bool startsWith(const std::string& text, const std::string& prefix) { return text.rfind(prefix, 0) == 0; }

// The length test has to come first: sizes are unsigned, so for a text shorter than the suffix the
// subtraction would wrap.
bool endsWith(const std::string& text, const std::string& suffix) {
    return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// A folder that is missing or cannot be opened gives an empty list instead of an exception, which
// lets the walk ask for an eeg folder without first testing for it. The system lists entries in no
// fixed order, hence the sort.
std::vector<fs::path> sortedEntries(const fs::path& folder) {
    std::vector<fs::path> entries;
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        entries.push_back(it->path());
    }
    std::sort(entries.begin(), entries.end());
    return entries;
}

bool isFolder(const fs::path& path) {
    std::error_code error;
    return fs::is_directory(path, error);
}

// "sub-01_ses-a_task-rest_run-2": the entities, or a reason it is no name.
bool readEntities(const std::string& base, StudyRecording* recording, std::string* why) {
    std::size_t at = 0;
    // The bound is <= so that a trailing underscore is noticed: after "sub-01_" one more round
    // sees an empty entity and refuses it. An empty base is refused the same way.
    while (at <= base.size()) {
        const std::size_t end = std::min(base.find('_', at), base.size());
        const std::string entity = base.substr(at, end - at);
        const std::size_t dash = entity.find('-');
        // Refuses "rest" (no dash), "-01" (no key) and "run-" (no label). Only the first dash
        // divides, so "task-a-b" has the label "a-b".
        if (dash == std::string::npos || dash == 0 || dash + 1 == entity.size()) {
            *why = "'" + entity + "' is no key-label pair of a BIDS name";
            return false;
        }
        const std::string key = entity.substr(0, dash);
        const std::string label = entity.substr(dash + 1);
        // Other keys, such as acq, are accepted but not stored; they survive only in the file
        // name. If a key is repeated, its last label counts.
        if (key == "sub") recording->subject = label;
        if (key == "ses") recording->session = label;
        if (key == "task") recording->task = label;
        if (key == "run") recording->run = label;
        at = end + 1;
    }
    if (recording->task.empty()) *why = "the name has no task";
    return !recording->task.empty();
}

void addRecording(const fs::path& file, const std::string& folderName, const std::string& subject,
                  const std::string& session, DatasetRecordings* found) {
    const std::string fileName = file.filename().string();
    const std::string name = folderName + "/" + fileName;
    StudyRecording recording{"", "", "", "", file, name};
    std::string why;
    // The subtraction cannot wrap, since addEegFolder passes on only names that end in the suffix.
    if (!readEntities(fileName.substr(0, fileName.size() - RECORDING_SUFFIX.size()), &recording, &why)) {
        found->unnamed.push_back({name, why});
    } else if (recording.subject != subject || recording.session != session) {
        found->unnamed.push_back({name, "its name's subject and session are not its folder's"});
    } else {
        found->recordings.push_back(recording);
    }
}

void addEegFolder(const fs::path& folder, const std::string& folderName, const std::string& subject,
                  const std::string& session, DatasetRecordings* found) {
    for (const fs::path& file : sortedEntries(folder)) {
        const std::string fileName = file.filename().string();
        // Files matching neither this suffix nor one in OTHER_FORMATS, such as sidecars, are
        // passed over without a note. The comparison is case-sensitive.
        if (endsWith(fileName, RECORDING_SUFFIX) && !isFolder(file)) {
            addRecording(file, folderName, subject, session, found);
        }
        for (const auto& other : OTHER_FORMATS) {
            if (endsWith(fileName, other.suffix)) {
                found->unnamed.push_back({folderName + "/" + fileName, std::string("it is ") + other.format +
                                                                           ", and the study reads EDF only"});
            }
        }
    }
}

}  // namespace

// Runs compare as numbers without being converted, so no length of digits can overflow. Leading
// zeros are dropped, then the shorter text comes first: "2" gives (1, "2") and "10" gives (2,
// "10"), so run 2 precedes run 10. "02" and "2" tie, and the name decides. A recording without a
// run gives (0, "") and leads.
bool comesBefore(const StudyRecording& a, const StudyRecording& b) {
    const auto runKey = [](const std::string& run) {
        const std::size_t digits = run.find_first_not_of('0');
        const std::string significant = digits == std::string::npos ? "" : run.substr(digits);
        return std::make_pair(significant.size(), significant);
    };
    return std::forward_as_tuple(a.subject, a.session, a.task) < std::forward_as_tuple(b.subject, b.session, b.task) ||
           (std::forward_as_tuple(a.subject, a.session, a.task) == std::forward_as_tuple(b.subject, b.session, b.task) &&
            std::make_pair(runKey(a.run), a.name) < std::make_pair(runKey(b.run), b.name));
}

void requireDataset(const fs::path& dataset) {
    std::error_code error;
    if (!fs::exists(dataset, error)) failOn(dataset.string(), "does not exist");
    if (!isFolder(dataset)) failOn(dataset.string(), "is not a folder");
    // Without its description a folder is no dataset, and a study written
    // into it would only hide a wrong DATASET.
    if (!fs::is_regular_file(dataset / "dataset_description.json", error)) {
        failOn(dataset.string(), "is not a BIDS dataset: it has no dataset_description.json");
    }
}

DatasetRecordings findRecordings(const fs::path& dataset) {
    // Must come before the walk, because sortedEntries would turn a missing dataset into an empty
    // result.
    requireDataset(dataset);
    DatasetRecordings found;
    for (const fs::path& subjectFolder : sortedEntries(dataset)) {
        const std::string subjectName = subjectFolder.filename().string();
        if (!startsWith(subjectName, "sub-") || !isFolder(subjectFolder)) continue;
        const std::string subject = subjectName.substr(4);
        // An eeg folder directly below the subject goes with an empty session, so a file in it
        // whose name has a ses entity is listed as unnamed.
        addEegFolder(subjectFolder / "eeg", subjectName + "/eeg", subject, "", &found);
        for (const fs::path& sessionFolder : sortedEntries(subjectFolder)) {
            const std::string sessionName = sessionFolder.filename().string();
            if (!startsWith(sessionName, "ses-") || !isFolder(sessionFolder)) continue;
            addEegFolder(sessionFolder / "eeg", subjectName + "/" + sessionName + "/eeg", subject,
                         sessionName.substr(4), &found);
        }
    }
    // The walk's own order is by path, which would put run-10 ahead of run-2. The unnamed files
    // keep the walk's order.
    std::sort(found.recordings.begin(), found.recordings.end(), comesBefore);
    return found;
}

// Needs a file name ending in "eeg.edf", as findRecordings guarantees. The underscore before it
// stays: "sub-01_task-rest_eeg.edf" with "events.tsv" gives "sub-01_task-rest_events.tsv".
fs::path siblingFile(const StudyRecording& recording, const std::string& suffix) {
    std::string fileName = recording.edf.filename().string();
    fileName.replace(fileName.size() - std::string("eeg.edf").size(), std::string::npos, suffix);
    return recording.edf.parent_path() / fileName;
}
