// The add in its steps: the dataset folder, a first look under the lock (to
// clear what killed adds left and to refuse a recording that is there before
// any work), the recording staged without the lock, then the shared files
// and the moves under it.
#include "bids/bids_add.h"

#include <chrono>
#include <cstdio>
#include <memory>
#include <thread>

#include "bids/bids_sidecars.h"
#include "bids/dataset_labels.h"
#include "output/file_lock.h"
#include "output/staging.h"
#include "formats/tsv_table.h"
#include "frame/interruption.h"
#include "frame/messages.h"
#include "output/output_file.h"
#include "session/input_file.h"
#include "session/text_encoding.h"
#include "session/window_reader.h"

namespace fs = std::filesystem;

namespace {

// Puts one session into a dataset as a recording, working on a private copy until everything is
// ready. addRecording drives the steps, and the EdfExportSummary from exportEdf carries the sample
// count, window count and start on to the sidecar, the source copy and the scans row. The stage
// functions write through Staging, so nothing they make takes its place in the dataset before
// Staging::commit. New versions of the shared tables and dictionaries are made under the same hold
// of the dataset's lock as the commit, so that no other add can change them in between.
const char* const DATASET_LOCK = ".eegsession-bids.lock";
// stageRecording writes these same names and refuseRecordingThere takes any one of them as a sign
// that the recording is there, so the two must be kept in step.
const char* const RECORDING_SUFFIXES[] = {"eeg.edf", "eeg.json", "channels.tsv", "events.tsv"};
const char* const README_NAMES[] = {"README", "README.md", "README.rst", "README.txt"};
// The markers file must stay first: stageSource takes its path from the request and looks for the
// others in the session's folder.
const char* const SOURCE_FILES[] = {"markers.txt", "intervals.txt", "TAV_statistics.txt"};
const char* const PARTICIPANT_KEY = "participant_id";
const char* const SCANS_KEY = "filename";

// Looks at the path itself, not through a link. A path that cannot be examined gives a type other
// than not_found, so isThere counts it as there.
fs::file_type typeOf(const fs::path& path) {
    std::error_code error;
    return fs::symlink_status(path, error).type();
}

bool isThere(const fs::path& path) { return typeOf(path) != fs::file_type::not_found; }

// The dataset's folder, made when it is missing (its parent must exist: an
// add writes nothing outside it) and removed again when the add that made it
// fails.
class DatasetFolder {
  public:
    explicit DatasetFolder(const fs::path& path) : path_(path) {
        std::error_code error;
        // status follows links, unlike typeOf, so the dataset's folder may itself be reached
        // through a link.
        const fs::file_type type = fs::status(path, error).type();
        if (type == fs::file_type::directory) return;
        if (type != fs::file_type::not_found) {
            failOn(path.string(), "is not a folder; a BIDS dataset is a folder; nothing changed");
        }
        // "ds/" names the folder ds, whose parent is the current folder.
        const fs::path named = path.filename().empty() ? path.parent_path() : path;
        // "out/ds/" has an empty filename, so named is "out/ds" and the parent "out"; plain "ds"
        // has no parent path and gets ".".
        const fs::path parent = named.parent_path().empty() ? fs::path(".") : named.parent_path();
        if (!fs::is_directory(parent, error)) {
            failOn(path.string(), "cannot be made: the folder it goes in does not exist");
        }
        // create_directory returns false without an error when another add made the folder in the
        // meantime; made_ then stays false and this add will not remove it.
        made_ = fs::create_directory(path, error);
        if (error) failOn(path.string(), "cannot make the dataset's folder: " + error.message());
    }
    // remove takes a folder only when it is empty, so one that has come to hold anything stays.
    ~DatasetFolder() {
        std::error_code error;
        if (made_ && !kept_) fs::remove(path_, error);
    }
    DatasetFolder(const DatasetFolder&) = delete;
    DatasetFolder& operator=(const DatasetFolder&) = delete;

    void keep() { kept_ = true; }

  private:
    fs::path path_;
    bool made_ = false;
    bool kept_ = false;
};

// Tries for the lock every 5 ms, at least once before any time limit counts, and looks for an
// interruption between tries. The note about waiting comes once, after 2 s; after
// LOCK_WAIT_SECONDS the add gives up.
std::unique_ptr<FileLock> lockDataset(const fs::path& dataset) {
    const fs::path path = dataset / DATASET_LOCK;
    const auto start = std::chrono::steady_clock::now();
    bool noted = false;
    for (;;) {
        if (std::unique_ptr<FileLock> lock = FileLock::tryTake(path)) return lock;
        stopIfInterrupted();
        const auto waited = std::chrono::steady_clock::now() - start;
        if (!noted && waited > std::chrono::seconds(2)) {
            printNote("waiting for another add to let go of " + path.string());
            noted = true;
        }
        if (waited > std::chrono::seconds(LOCK_WAIT_SECONDS)) {
            failOn(path.string(), "is held by another add for more than " +
                                      std::to_string(LOCK_WAIT_SECONDS) + " s; nothing changed");
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

// A file of the dataset that an add reads and may replace: nothing when it is
// missing; a link or anything but a regular file is refused.
std::optional<std::string> existingFile(const fs::path& path) {
    const fs::file_type type = typeOf(path);
    if (type == fs::file_type::not_found) return std::nullopt;
    if (type == fs::file_type::symlink) failOnLink(path);
    if (type != fs::file_type::regular) failOn(path.string(), "is not a regular file; nothing changed");
    return readWholeFile(path);
}

// A missing table gives nothing, which lets the callers start one with their own columns; the key
// column is handed to readTsv with the bytes.
std::optional<TsvTable> existingTable(const fs::path& path, const std::string& key) {
    const std::optional<std::string> bytes = existingFile(path);
    if (!bytes) return std::nullopt;
    return readTsv(*bytes, path.string(), key);
}

// One trace is enough to refuse: any of the recording's files, its source folder or its row in the
// scans file. addRecording calls this early to spare a useless export, and again before the commit
// because the lock was let go in between.
void refuseRecordingThere(const BidsRequest& request) {
    const RecordingName& name = request.name;
    std::vector<std::string> paths;
    for (const char* suffix : RECORDING_SUFFIXES) paths.push_back(recordingFile(name, suffix));
    paths.push_back(sourceFolder(name));
    const fs::path scans = request.dataset / scansFile(name);
    const std::optional<TsvTable> table = existingTable(scans, SCANS_KEY);
    for (const std::string& path : paths) {
        if (!isThere(request.dataset / path)) continue;
        failOn((request.dataset / path).string(),
               "recording " + baseName(name) +
                   " is already in the dataset; --replace replaces it; nothing changed");
    }
    // The row counts even when the files themselves are gone.
    if (table && hasRow(*table, SCANS_KEY, scansEntry(name))) {
        failOn(scans.string(), "recording " + baseName(name) +
                                   " is already in the dataset; --replace replaces it; nothing changed");
    }
}

void writeStaged(Staging* staging, const std::string& relative, const std::string& bytes) {
    OutputFile output(staging->stagedPath(relative));
    output.write(bytes.data(), bytes.size());
    output.commit();
}

fs::path inSessionDir(const BidsRequest& request, const fs::path& name) {
    return request.sessionDir.empty() ? name : request.sessionDir / name;
}

// The copy keeps the file's modification time: the recorder's windows carry
// the recording's times in theirs, so that edf on the copy finds the same start.
void copyStaged(Staging* staging, const fs::path& from, const std::string& relative) {
    // Checked for each file, so that copying a long recording can be stopped between two windows.
    stopIfInterrupted();
    const fs::path to = staging->stagedPath(relative);
    std::error_code error;
    // Without an overwrite option copy_file fails when the target exists. The two time steps run
    // only after a good copy, and an error in any of the three ends in the one message below.
    fs::copy_file(from, to, error);
    if (!error) {
        const fs::file_time_type modified = fs::last_write_time(from, error);
        if (!error) fs::last_write_time(to, modified, error);
    }
    if (error) failOn(from.string(), "cannot copy it into the dataset: " + error.message());
}

// Copies windows w1 up to the number the export reported, so the source matches the EDF file made
// from it.
void stageSource(const BidsRequest& request, int windows, Staging* staging) {
    const std::string folder = sourceFolder(request.name);
    for (int k = 1; k <= windows; ++k) {
        copyStaged(staging, windowPath(request.sessionDir, k),
                   folder + "/window_files/w" + std::to_string(k));
    }
    for (const char* name : SOURCE_FILES) {
        // Comparing pointers works because name is taken from the array itself. The markers file
        // may have another name or folder, but its copy is always called markers.txt.
        const bool markers = name == SOURCE_FILES[0];
        const fs::path path = markers ? request.markers.path : inSessionDir(request, name);
        std::error_code error;
        // A file that the session does not have is passed over without a message.
        if (fs::is_regular_file(path, error)) copyStaged(staging, path, folder + "/" + name);
    }
}

EdfExportSummary stageRecording(const BidsRequest& request, Staging* staging) {
    const RecordingName& name = request.name;
    const EdfExportRequest edf{request.sessionDir,
                               staging->stagedPath(recordingFile(name, "eeg.edf")),
                               request.markers,
                               {inSessionDir(request, "intervals.txt"), false},
                               request.start,
                               request.channel};
    // The export has to come first: its summary gives the sample count for the sidecar, the events
    // and the number of windows to copy.
    EdfExportSummary summary = exportEdf(edf);
    const RecordingFacts facts{name.task, summary.samples, request.lineFrequency, request.reference};
    writeStaged(staging, recordingFile(name, "eeg.json"), eegSidecar(facts));
    writeStaged(staging, recordingFile(name, "channels.tsv"), channelsTable(request.channel));
    writeStaged(staging, recordingFile(name, "events.tsv"),
                eventsTable(summary));
    if (request.withSource) stageSource(request, summary.windows, staging);
    return summary;
}

// For "." inside /data/ds the normal form is "/data/ds/", whose filename is empty; one step up
// gives "/data/ds" and the name "ds".
std::string datasetName(const fs::path& dataset) {
    fs::path path = fs::absolute(dataset).lexically_normal();
    if (path.filename().empty()) path = path.parent_path();
    return textAsUtf8(path.filename().u8string());
}

// Any of the usual spellings counts, so that a README.md does not get a second README beside it.
bool hasReadme(const fs::path& dataset) {
    for (const char* name : README_NAMES) {
        if (isThere(dataset / name)) return true;
    }
    return false;
}

// A missing file is written whole, one that lacks some of our members is staged with them added,
// and one that lacks none is not staged at all, so the commit leaves it untouched.
void stageDictionary(const fs::path& dataset, const std::string& file,
                     const std::vector<JsonMember>& ours, Staging* staging) {
    const std::optional<std::string> theirs = existingFile(dataset / file);
    if (!theirs) {
        writeStaged(staging, file, jsonObject(ours));
    } else if (const auto merged = withMembersAdded(*theirs, ours, (dataset / file).string())) {
        writeStaged(staging, file, *merged);
    }
}

void stageParticipant(const fs::path& dataset, const RecordingName& name, Staging* staging) {
    const std::optional<TsvTable> theirs =
        existingTable(dataset / "participants.tsv", PARTICIPANT_KEY);
    TsvTable table = theirs ? *theirs : TsvTable{{PARTICIPANT_KEY}, {}};
    // Returning before anything is staged keeps the participants file as it is when a known
    // subject gets another recording.
    if (hasRow(table, PARTICIPANT_KEY, participantId(name))) return;
    putRow(&table, {{PARTICIPANT_KEY, participantId(name)}});
    writeStaged(staging, "participants.tsv", tsvText(table));
}

// Unlike stageParticipant this does not stop at a row already there, since a replaced recording
// may have another start time.
void stageScansRow(const fs::path& dataset, const RecordingName& name, const EdfStart& start,
                   Staging* staging) {
    const std::optional<TsvTable> theirs = existingTable(dataset / scansFile(name), SCANS_KEY);
    TsvTable table = theirs ? *theirs : TsvTable{{SCANS_KEY, "acq_time"}, {}};
    putRow(&table, {{SCANS_KEY, scansEntry(name)}, {"acq_time", acquisitionTime(start)}});
    writeStaged(staging, scansFile(name), tsvText(table));
}

// Must run with the dataset locked until the commit is done. Two adds that both read
// participants.tsv before either wrote it would each stage a table without the other's row, and
// the later move would lose one.
void stageSharedFiles(const BidsRequest& request, const EdfExportSummary& summary,
                      Staging* staging) {
    const fs::path& dataset = request.dataset;
    if (!isThere(dataset / "dataset_description.json")) {
        writeStaged(staging, "dataset_description.json", datasetDescription(datasetName(dataset)));
    }
    if (!hasReadme(dataset)) writeStaged(staging, "README", readmeText(datasetName(dataset)));
    stageParticipant(dataset, request.name, staging);
    stageDictionary(dataset, "participants.json", participantsDictionary(), staging);
    stageDictionary(dataset, eventsDictionaryFile(request.name), eventsDictionary(), staging);
    stageScansRow(dataset, request.name, summary.start, staging);
}

}  // namespace

EdfExportSummary addRecording(const BidsRequest& request) {
    DatasetFolder folder(request.dataset);
    // Declared after folder and so destroyed before it: on a failure the staging folder has to be
    // gone before DatasetFolder can remove an empty dataset folder.
    std::unique_ptr<Staging> staging;
    {
        const std::unique_ptr<FileLock> lock = lockDataset(request.dataset);
        clearDeadStagings(request.dataset);
        refuseClashingLabels(request.dataset, request.name);
        if (!request.replace) refuseRecordingThere(request);
        // Made while the lock is held, because for a moment the new folder has no owner lock yet
        // and another add's clearDeadStagings would take it for a dead one.
        staging = std::make_unique<Staging>(request.dataset);
    }
    // The long part runs without the lock, so other adds can work on the dataset meanwhile.
    EdfExportSummary summary = stageRecording(request, staging.get());
    stopIfInterrupted();
    {
        const std::unique_ptr<FileLock> lock = lockDataset(request.dataset);
        // Another add may have brought in a clashing label or this very recording since the first
        // look, so both checks are repeated.
        refuseClashingLabels(request.dataset, request.name);
        if (!request.replace) refuseRecordingThere(request);
        stageSharedFiles(request, summary, staging.get());
        stopIfInterrupted();
        const std::string source = sourceFolder(request.name);
        // With the source, its folder is replaced as a whole; replacing without the source removes
        // the old source folder, which belonged to the recording being replaced; otherwise both
        // lists are empty.
        staging->commit(request.withSource ? std::vector<std::string>{source}
                                           : std::vector<std::string>{},
                        request.replace && !request.withSource ? std::vector<std::string>{source}
                                                               : std::vector<std::string>{});
        // Removes the staging folder, and the replaced files in it, before the lock is let go.
        staging.reset();
    }
    // Reached only when everything is in place; any exception before this leaves a folder made
    // here to be removed.
    folder.keep();
    return summary;
}
