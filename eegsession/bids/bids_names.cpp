// Labels checked character by character, and the names built from them.
#include "bids/bids_names.h"

namespace {

// Tests candidate labels and joins those that passed into names and dataset-relative paths. The
// builders check nothing themselves, so isBidsLabel and isRunIndex must have accepted the parts
// beforehand. An empty session or run drops out together with its key and separator, which keeps
// file names and folders in step.
bool isAsciiLetterOrDigit(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

bool isAsciiDigit(char c) { return c >= '0' && c <= '9'; }

template <typename Accepts>
bool isMadeOf(const std::string& text, Accepts accepts) {
    // The loop alone would accept an empty text, so that case is refused first; 64 characters pass
    // and 65 do not.
    if (text.empty() || text.size() > MAX_LABEL_LENGTH) return false;
    for (char c : text) {
        if (!accepts(c)) return false;
    }
    return true;
}

std::string subjectAndSession(const RecordingName& name) {
    std::string text = "sub-" + name.subject;
    if (!name.session.empty()) text += "_ses-" + name.session;
    return text;
}

}  // namespace

bool isBidsLabel(const std::string& text) { return isMadeOf(text, isAsciiLetterOrDigit); }

bool isRunIndex(const std::string& text) { return isMadeOf(text, isAsciiDigit); }

std::string baseName(const RecordingName& name) {
    std::string text = subjectAndSession(name) + "_task-" + name.task;
    if (!name.run.empty()) text += "_run-" + name.run;
    return text;
}

std::string participantId(const RecordingName& name) { return "sub-" + name.subject; }

std::string sessionFolder(const RecordingName& name) {
    std::string folder = "sub-" + name.subject;
    if (!name.session.empty()) folder += "/ses-" + name.session;
    return folder;
}

std::string recordingFile(const RecordingName& name, const std::string& suffix) {
    return sessionFolder(name) + "/eeg/" + baseName(name) + "_" + suffix;
}

// Relative to the session's folder, where the scans file itself lies, and not to the dataset.
std::string scansEntry(const RecordingName& name) { return "eeg/" + baseName(name) + "_eeg.edf"; }

std::string scansFile(const RecordingName& name) {
    return sessionFolder(name) + "/" + subjectAndSession(name) + "_scans.tsv";
}

std::string sourceFolder(const RecordingName& name) {
    return "sourcedata/" + sessionFolder(name) + "/" + baseName(name);
}

// Holds no subject, session or run, so recordings of one task share this dictionary.
std::string eventsDictionaryFile(const RecordingName& name) {
    return "task-" + name.task + "_events.json";
}
