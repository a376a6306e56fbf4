// The names of one recording in a BIDS dataset, built only from labels that
// have been checked: letters and digits, so that no name can hold a separator,
// a dot or anything a file system reads as a path.
//   <base> = sub-<S>[_ses-<E>]_task-<T>[_run-<N>]
// Paths are relative to the dataset's folder and written with '/', as the
// dataset's own files (the scans file) name them.
#pragma once

#include <string>

// Labels are at most this long, so that every file name stays well within
// what file systems hold.
const std::size_t MAX_LABEL_LENGTH = 64;

// Letters and digits (ASCII), one at least, at most MAX_LABEL_LENGTH.
bool isBidsLabel(const std::string& text);

// Digits only, one at least, at most MAX_LABEL_LENGTH: a run's index.
bool isRunIndex(const std::string& text);

struct RecordingName {
    std::string subject;
    std::string session;  // empty: none
    std::string task;
    std::string run;      // empty: none
};

// "sub-<S>[_ses-<E>]_task-<T>[_run-<N>]".
std::string baseName(const RecordingName& name);

// "sub-<S>".
std::string participantId(const RecordingName& name);

// "sub-<S>[/ses-<E>]": the folder of the subject's session.
std::string sessionFolder(const RecordingName& name);

// "sub-<S>[/ses-<E>]/eeg/<base>_<suffix>", suffix as "eeg.edf".
std::string recordingFile(const RecordingName& name, const std::string& suffix);

// "eeg/<base>_eeg.edf": the recording's name in the scans file.
std::string scansEntry(const RecordingName& name);

// "sub-<S>[/ses-<E>]/sub-<S>[_ses-<E>]_scans.tsv".
std::string scansFile(const RecordingName& name);

// "sourcedata/sub-<S>[/ses-<E>]/<base>".
std::string sourceFolder(const RecordingName& name);

// "task-<T>_events.json".
std::string eventsDictionaryFile(const RecordingName& name);
