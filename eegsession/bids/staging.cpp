// The staging folder's life: made under the dataset's lock, filled, moved in
// with the list of moves written first, removed. Every path built here is a
// child of the dataset or of the staging folder, from names that the add
// made itself; a symbolic link met on the way is refused, never followed.
#include "bids/staging.h"

#include <algorithm>
#include <random>
#include <system_error>
#include <utility>

#include "bids/disk_flush.h"
#include "frame/messages.h"
#include "output/output_file.h"
#include "session/input_file.h"

namespace fs = std::filesystem;

namespace {

// Moves a prepared tree of files into a dataset so that a run killed halfway can be completed by a
// later one. Staging keeps new files under files/, what they displace under old/, and the list of
// moves beside them. commit turns the staged tree into that list, puts both on the disk and lets
// Mover carry it out, undoing it on a SessionError. clearDeadStagings looks for folders whose
// owner lock nobody holds: with a list, finishMoves runs it through the same Mover; without one,
// the folder is simply removed. Staging's constructor, commit and clearDeadStagings rely on the
// caller holding the dataset's lock.
const char* const STAGING_PREFIX = ".eegsession-bids-";
const char* const OWNER_LOCK = ".owner";
const char* const FILES = "files";
const char* const OLD = "old";
const char* const MOVES = "moves";

// One observer for the whole process, made on first use; while it is empty, report does nothing.
StagingObserver& observer() {
    static StagingObserver installed;
    return installed;
}

void report(StagingStep step, const fs::path& path) {
    if (observer()) observer()(step, path);
}

void flushFileReported(const fs::path& path) {
    flushFile(path);
    report(StagingStep::FlushFile, path);
}

void flushFolderReported(const fs::path& path) {
    flushFolder(path);
    report(StagingStep::FlushFolder, path);
}

// Into the dataset ('+': the staged file or folder onto its path) or out of
// it ('-': the path into old/).
struct Move {
    char kind;
    std::string path;
};

// Does not follow links, so a link shows as a link even when its target is missing. A path that
// cannot be examined is not not_found, and isThere says it is there.
fs::file_type typeOf(const fs::path& path) {
    std::error_code error;
    return fs::symlink_status(path, error).type();
}

bool isThere(const fs::path& path) { return typeOf(path) != fs::file_type::not_found; }

// A directory iterator gives names in no fixed order; sorting makes the list of moves the same for
// the same tree.
std::vector<std::string> sortedNames(const fs::path& folder) {
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::string joined(const std::string& folder, const std::string& name) {
    return folder.empty() ? name : folder + "/" + name;
}

// Walks the staged tree and makes as few moves as it can: a folder the dataset lacks goes in with
// one rename, and only folders on both sides are entered. With sub-01 new the list holds "sub-01"
// alone; with sub-01/eeg there already, it holds each file in it. Nothing is moved here, so a
// refusal leaves the dataset untouched.
void collectMoves(const fs::path& files, const fs::path& dataset, const std::string& relative,
                  const std::vector<std::string>& wholeFolders, std::vector<Move>* moves) {
    for (const std::string& name : sortedNames(files / relative)) {
        const std::string path = joined(relative, name);
        const fs::path target = dataset / path;
        const fs::file_type there = typeOf(target);
        const bool stagedFolder = typeOf(files / path) == fs::file_type::directory;
        // Comes before the test for whole folders, so a link is refused there too.
        if (there == fs::file_type::symlink) failOnLink(target);
        const bool whole =
            std::find(wholeFolders.begin(), wholeFolders.end(), path) != wholeFolders.end();
        // A whole folder is not merged: if the old one held w1 to w40 and the new one w1 to w30,
        // merging would leave w31 to w40 behind.
        if (there == fs::file_type::not_found || whole) {
            if (there != fs::file_type::not_found && there != fs::file_type::directory) {
                failOn(target.string(), "is not a folder; not replaced; nothing changed");
            }
            moves->push_back({'+', path});
        } else if (stagedFolder) {
            if (there != fs::file_type::directory) {
                failOn(target.string(), "is a file where the dataset has a folder; nothing changed");
            }
            collectMoves(files, dataset, path, wholeFolders, moves);
        } else {
            if (there != fs::file_type::regular) {
                failOn(target.string(), "is not a regular file; not replaced; nothing changed");
            }
            moves->push_back({'+', path});
        }
    }
}

// Every folder on the way to `relative` must be a folder, not a link.
void refuseLinksOnTheWay(const fs::path& dataset, const std::string& relative) {
    fs::path at = dataset;
    // parent_path leaves out the last step, which is itself moved and not passed through. Only
    // removals need this walk, since collectMoves checks each level as it goes down.
    const fs::path steps = fs::path(relative).parent_path();
    for (const fs::path& step : steps) {
        at /= step;
        if (typeOf(at) == fs::file_type::symlink) failOnLink(at);
    }
}

// Every staged file and folder onto the disk, folders after what they hold.
void flushStaged(const fs::path& folder) {
    for (const std::string& name : sortedNames(folder)) {
        const fs::path path = folder / name;
        if (typeOf(path) == fs::file_type::directory) {
            flushStaged(path);
        } else {
            flushFileReported(path);
        }
    }
    flushFolderReported(folder);
}

// The folders whose entries the moves changed.
void flushMovedInto(const fs::path& dataset, const std::vector<Move>& moves) {
    std::vector<fs::path> folders;
    for (const Move& move : moves) {
        const fs::path folder = (dataset / move.path).parent_path();
        if (std::find(folders.begin(), folders.end(), folder) == folders.end()) folders.push_back(folder);
    }
    for (const fs::path& folder : folders) flushFolderReported(folder);
}

// One line a move, as "+ participants.tsv". The order matters, since a move's position in the list
// is its name under old/.
std::string movesText(const std::vector<Move>& moves) {
    std::string text;
    for (const Move& move : moves) text += std::string(1, move.kind) + " " + move.path + "\n";
    return text;
}

std::vector<Move> readMoves(const fs::path& path) {
    const OpenFile file = openForReading(path);
    std::vector<Move> moves;
    char line[4096];
    while (std::fgets(line, sizeof line, file.get()) != nullptr) {
        std::string text = line;
        if (!text.empty() && text.back() == '\n') text.pop_back();
        // A line needs a kind, a space and at least one character of path; others are skipped. "+
        // README" gives '+' and the text from index 2.
        if (text.size() > 2 && (text[0] == '+' || text[0] == '-') && text[1] == ' ') {
            moves.push_back({text[0], text.substr(2)});
        }
    }
    return moves;
}

// `named` is the path for the message, so that a failure to move a file aside names the dataset's
// file and not a number under old/.
void renameOrFail(const fs::path& from, const fs::path& to, const fs::path& named) {
    std::error_code error;
    fs::rename(from, to, error);
    if (error) failOn(named.string(), "cannot move into place: " + error.message());
    report(StagingStep::Move, to);
}

// A move is up to two renames and can fail between them; the flags tell undo which of the two to
// take back.
struct MoveState {
    bool movedOld = false;
    bool movedNew = false;
};

class Mover {
  public:
    Mover(const fs::path& dataset, const fs::path& folder) : dataset_(dataset), folder_(folder) {}

    // The move `index` of a list, noting each part in `state` as it is made;
    // a move already made is not made again.
    void make(const Move& move, std::size_t index, MoveState* state) {
        const fs::path target = dataset_ / move.path;
        const fs::path staged = folder_ / FILES / move.path;
        // The staged file is gone once its move is made, so when a list is run again this entry is
        // done, and what stands at the target is the new file, which must not be moved aside.
        if (move.kind == '+' && !isThere(staged)) return;
        // The old file or folder is kept under old/ so that undo can bring it back. If a stopped
        // run got only this far, the target is missing now and the staged one just goes in. For
        // '-' this is the whole move.
        if (isThere(target)) {
            renameOrFail(target, aside(index), target);
            state->movedOld = true;
        }
        if (move.kind == '+') {
            renameOrFail(staged, target, target);
            state->movedNew = true;
        }
    }

    void undo(const Move& move, std::size_t index, const MoveState& state) {
        std::error_code error;
        // The new file has to leave the path before the old one can return to it. Errors are
        // passed over, so that the remaining moves are still undone.
        if (state.movedNew) fs::rename(dataset_ / move.path, folder_ / FILES / move.path, error);
        if (state.movedOld) fs::rename(aside(index), dataset_ / move.path, error);
    }

  private:
    // The index as a name cannot clash, even for files of the same name from different folders.
    fs::path aside(std::size_t index) const { return folder_ / OLD / std::to_string(index); }

    fs::path dataset_;
    fs::path folder_;
};

// Runs a stopped run's list from the start, counting on make to pass over what was done. There is
// no undo here: a failure goes to clearDeadStagings, which leaves the folder and its list for a
// later add.
void finishMoves(const fs::path& dataset, const fs::path& folder) {
    Mover mover(dataset, folder);
    const std::vector<Move> moves = readMoves(folder / MOVES);
    std::error_code error;
    fs::create_directories(folder / OLD, error);
    for (std::size_t k = 0; k < moves.size(); ++k) {
        MoveState state;
        mover.make(moves[k], k, &state);
    }
    printNote("finished the run that was stopped while it moved its files into " +
              dataset.string());
}

}  // namespace

void observeStaging(StagingObserver installed) { observer() = std::move(installed); }

void failOnLink(const fs::path& path) {
    failOn(path.string(), "is a symbolic link; eegsession writes nothing through links in a "
                          "dataset; nothing changed");
}

Staging::Staging(const fs::path& dataset) : dataset_(dataset) {
    std::random_device seed;
    std::mt19937 random(seed());
    for (int attempt = 0; folder_.empty(); ++attempt) {
        const fs::path candidate =
            dataset / (STAGING_PREFIX + std::to_string(10000000 + random() % 90000000u));
        std::error_code error;
        // A false result without an error means that the name is taken, and the loop draws
        // another; true means that this run made the folder. The number has eight digits, 10000000
        // to 99999999.
        if (fs::create_directory(candidate, error)) folder_ = candidate;
        if (error || attempt == 100) {
            failOn(dataset.string(), "cannot make a staging folder inside it: " +
                                         (error ? error.message() : std::string("no free name")));
        }
    }
    // Held as long as this object has the folder; clearDeadStagings takes a folder without a held
    // lock for one whose run has died.
    owner_ = FileLock::tryTake(folder_ / OWNER_LOCK);
    std::error_code error;
    fs::create_directory(folder_ / FILES, error);
    if (!error) fs::create_directory(folder_ / OLD, error);
    if (!owner_ || error) {
        failOn(folder_.string(), "cannot prepare the staging folder: " + error.message());
    }
}

Staging::~Staging() {
    std::error_code error;
    // The list goes first: if the run is killed during the removal, the next add finds a folder
    // without a list and removes it instead of running finished moves again. The owner lock is let
    // go before the folder that holds its file is removed.
    fs::remove(folder_ / MOVES, error);
    owner_.reset();
    fs::remove_all(folder_, error);
}

// Makes the folders above the file but not the file. `relative` must not be absolute, since
// joining an absolute path would drop the staging folder from the front.
fs::path Staging::stagedPath(const std::string& relative) {
    const fs::path path = folder_ / FILES / relative;
    std::error_code error;
    fs::create_directories(path.parent_path(), error);
    if (error) failOn(path.parent_path().string(), "cannot make the folder: " + error.message());
    return path;
}

bool Staging::isStaged(const std::string& relative) const {
    return isThere(folder_ / FILES / relative);
}

void Staging::commit(const std::vector<std::string>& wholeFolders,
                     const std::vector<std::string>& removals) {
    std::vector<Move> moves;
    collectMoves(folder_ / FILES, dataset_, "", wholeFolders, &moves);
    for (const std::string& removal : removals) {
        refuseLinksOnTheWay(dataset_, removal);
        // Removing what is not there is no error; a replaced recording may never have had its
        // source stored.
        if (isThere(dataset_ / removal)) moves.push_back({'-', removal});
    }
    // The staged files must be on the disk before the list is, because a list that is found later
    // is carried out without checking what it moves.
    flushStaged(folder_ / FILES);
    OutputFile list(folder_ / MOVES);
    const std::string text = movesText(moves);
    list.write(text.data(), text.size());
    list.commit();
    report(StagingStep::ListWritten, folder_ / MOVES);
    flushFileReported(folder_ / MOVES);
    // The list and the folder entry that names it reach the disk before the first move, so that no
    // move can outlast the record of it.
    flushFolderReported(folder_);
    Mover mover(dataset_, folder_);
    std::vector<MoveState> made;
    try {
        for (std::size_t k = 0; k < moves.size(); ++k) {
            // The state is added before the move starts, so that a move that fails after its first
            // rename is undone as well.
            made.emplace_back();
            mover.make(moves[k], k, &made.back());
        }
    } catch (const SessionError&) {
        // Runs from the last move back to the first, including the one that failed.
        for (std::size_t k = made.size(); k-- > 0;) mover.undo(moves[k], k, made[k]);
        std::error_code error;
        // Without this a later add could find the list and carry out the moves just undone.
        fs::remove(folder_ / MOVES, error);
        throw;
    }
    flushMovedInto(dataset_, moves);
}

void clearDeadStagings(const fs::path& dataset) {
    std::error_code error;
    std::vector<fs::path> dead;
    for (const fs::directory_entry& entry : fs::directory_iterator(dataset, error)) {
        const std::string name = entry.path().filename().string();
        // The prefix ends in a hyphen, so the dataset's own lock file, which has a dot in that
        // place, does not match.
        if (name.compare(0, std::string(STAGING_PREFIX).size(), STAGING_PREFIX) != 0) continue;
        if (typeOf(entry.path()) != fs::file_type::directory) continue;
        // Folders are gathered first and dealt with after the loop, because removing entries or
        // moving files in would change the folder being read.
        if (!isLockHeld(entry.path() / OWNER_LOCK)) dead.push_back(entry.path());
    }
    for (const fs::path& folder : dead) {
        try {
            if (isThere(folder / MOVES)) finishMoves(dataset, folder);
        } catch (const SessionError& failure) {
            printNote("cannot finish the run that was stopped in " + folder.string() + " (" +
                      failure.what() + "); left as it is");
            // Skips the removal below: the folder may hold the only copy of files moved aside, and
            // its list is needed to try again.
            continue;
        }
        fs::remove_all(folder, error);
    }
}
