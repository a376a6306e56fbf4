// One walk through the dataset's names down to a recording's files
// (sub-S/ses-E/eeg/NAME, sourcedata/sub-S/ses-E/BASE), not into the copied
// sessions' thousands of windows; hidden names, such as the adds' staging
// folders, and links are not entered. Each name's entities, with those of the
// folders it lies in, are compared with the recording's labels.
#include "bids/dataset_labels.h"

#include <string>
#include <system_error>

#include "frame/messages.h"

namespace fs = std::filesystem;

namespace {

// Refuses a recording whose labels clash with names already in the dataset. refuseClashingLabels
// walks the tree, entitiesOf gathers the labels of each path, and check compares them with the new
// recording's, throwing at the first clash. It only reads, so a refusal leaves the dataset
// untouched. Depth 3 is the file in sub-S/ses-E/eeg/NAME, and the copied session's folder in
// sourcedata/sub-S/ses-E/BASE.
const int DEEPEST_NAME = 3;  // from 0, the dataset's own entries

// An empty field means that the path gave no such label.
struct Entities {
    std::string subject;
    std::string session;
    std::string task;
    std::string run;
};

// The "key-value" pieces of a name up to its first dot, separated by '_'.
void readEntities(const std::string& name, Entities* entities) {
    const std::string stem = name.substr(0, name.find('.'));
    std::size_t start = 0;
    while (start <= stem.size()) {
        // The last piece has no '_' after it; the minimum then ends it at the stem's end, and the
        // next start lies past the end and stops the loop. For sub-01_task-rest_eeg.edf the pieces
        // are sub-01, task-rest and eeg.
        const std::size_t end = std::min(stem.find('_', start), stem.size());
        const std::string piece = stem.substr(start, end - start);
        const std::size_t dash = piece.find('-');
        // Without a dash the whole piece is the key and its value is empty, so eeg matches none of
        // the keys below.
        const std::string key = piece.substr(0, dash);
        const std::string value =
            dash == std::string::npos ? std::string() : piece.substr(dash + 1);
        if (key == "sub") entities->subject = value;
        if (key == "ses") entities->session = value;
        if (key == "task") entities->task = value;
        if (key == "run") entities->run = value;
        start = end + 1;
    }
}

Entities entitiesOf(const fs::path& relative) {
    Entities entities;
    // Goes from the outermost folder inwards, so a label in the file's own name replaces the same
    // one from a folder.
    for (const fs::path& part : relative) readEntities(part.u8string(), &entities);
    return entities;
}

char lowerCase(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// True for A1 against a1, false for equal labels and for a path without this label. Only ASCII
// letters are folded; other bytes must match exactly.
bool differOnlyInCase(const std::string& theirs, const std::string& ours) {
    if (theirs.empty() || theirs == ours || theirs.size() != ours.size()) return false;
    for (std::size_t k = 0; k < ours.size(); ++k) {
        if (lowerCase(theirs[k]) != lowerCase(ours[k])) return false;
    }
    return true;
}

// Works on text because a run may have 64 digits, more than an integer type holds: 007 gives 7,
// and 000 gives 0.
std::string withoutLeadingZeros(const std::string& digits) {
    const std::size_t first = digits.find_first_not_of('0');
    return first == std::string::npos ? "0" : digits.substr(first);
}

// Equal spellings are not a clash here. Theirs comes from a name on disk and may hold anything, so
// it is tested for digits; ours was checked before.
bool sameRunSpelledOtherwise(const std::string& theirs, const std::string& ours) {
    return !theirs.empty() && !ours.empty() && theirs != ours &&
           theirs.find_first_not_of("0123456789") == std::string::npos &&
           withoutLeadingZeros(theirs) == withoutLeadingZeros(ours);
}

void refuseCase(const fs::path& path, const char* option, const std::string& theirs,
                const std::string& ours) {
    failOn(path.string(), std::string(option) + " '" + ours + "' differs only in case from '" +
                              theirs + "' in the dataset, and Windows' file systems cannot hold "
                              "both; give '" + theirs + "' or another label; nothing changed");
}

void check(const fs::path& path, const Entities& theirs, const RecordingName& name) {
    if (differOnlyInCase(theirs.subject, name.subject)) {
        refuseCase(path, "--subject", theirs.subject, name.subject);
    }
    if (differOnlyInCase(theirs.task, name.task)) {
        refuseCase(path, "--task", theirs.task, name.task);
    }
    // Sessions and runs matter only within one subject, so another subject's ses-a does not stop a
    // new ses-A.
    if (theirs.subject != name.subject) return;
    if (differOnlyInCase(theirs.session, name.session)) {
        refuseCase(path, "--session", theirs.session, name.session);
    }
    if (theirs.session == name.session && theirs.task == name.task &&
        sameRunSpelledOtherwise(theirs.run, name.run)) {
        failOn(path.string(), "recording " + baseName(name) + " is already in the dataset as run " +
                                  theirs.run + " (--run " + name.run + " and --run " +
                                  theirs.run + " are the same run); --run " + theirs.run +
                                  " --replace replaces it; nothing changed");
    }
}

}  // namespace

void refuseClashingLabels(const fs::path& dataset, const RecordingName& name) {
    // With an error code the walk stops on failure instead of throwing, and the test after the
    // loop reports it. A dataset folder that does not exist is such a failure, so it must be made
    // before this call.
    std::error_code error;
    fs::recursive_directory_iterator entry(dataset, fs::directory_options::skip_permission_denied,
                                           error);
    for (; !error && entry != fs::recursive_directory_iterator(); entry.increment(error)) {
        const std::string leaf = entry->path().filename().u8string();
        if (!leaf.empty() && leaf[0] == '.') {
            entry.disable_recursion_pending();
            continue;
        }
        // Taken relative to the dataset, so that a folder above it named like sub-x is not read as
        // a label. The check comes before the depth test, so the deepest names are compared too,
        // though not entered.
        check(entry->path(), entitiesOf(entry->path().lexically_relative(dataset)), name);
        if (entry.depth() >= DEEPEST_NAME) entry.disable_recursion_pending();
    }
    if (error) failOn(dataset.string(), "cannot be read: " + error.message() + "; nothing changed");
}
