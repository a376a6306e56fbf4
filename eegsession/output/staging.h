// The hidden folder where one add makes every new file of the dataset before
// any of them is seen, and the moves that then put them in place:
//   DIR/.eegsession-bids-NNNNNNNN/
//     .owner    the add's FileLock while it lives
//     files/    the new files under their paths in the dataset
//     old/      what they replaced, until the folder goes
//     moves     the list of moves, written once every file is complete
// Every staged file is flushed to the disk before the list is written, and
// the list before the first move. A new folder of the dataset (a new
// subject) is moved in whole, so it appears at once; into a folder that is
// there, file by file. A failed move puts back every one made before it. An
// add killed while moving (or by a power loss) leaves its list, and the next
// add finishes the moves (see clearDeadStagings), so the recording's files
// end up all new; one killed before leaves no list, and its folder is
// removed. Names starting with a dot are ignored by the BIDS validator.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "output/file_lock.h"

class Staging {
  public:
    // Makes the folder inside `dataset` and takes its owner's lock. Call with
    // the dataset locked, so no other add judges it meanwhile.
    explicit Staging(const std::filesystem::path& dataset);

    // Removes the folder and everything still in it.
    ~Staging();
    Staging(const Staging&) = delete;
    Staging& operator=(const Staging&) = delete;

    // Where the file for `relative` (a path in the dataset, with '/') is made;
    // its folders are made here.
    std::filesystem::path stagedPath(const std::string& relative);

    // Whether a file for `relative` has been staged.
    bool isStaged(const std::string& relative) const;

    // Moves every staged file into the dataset, and moves `removals` (paths
    // in the dataset) out of it. `wholeFolders` are staged folders that
    // replace their namesake whole instead of being merged into it. Throws
    // SessionError, after putting everything back, when a move fails or when
    // a path in the dataset is a symbolic link or of the other kind (a file
    // where a folder goes). Call with the dataset locked.
    void commit(const std::vector<std::string>& wholeFolders,
                const std::vector<std::string>& removals);

  private:
    std::filesystem::path dataset_;
    std::filesystem::path folder_;
    std::unique_ptr<FileLock> owner_;
};

// What a commit does to the disk, in the order it does it, for whoever wants
// to watch: a flush names the file or folder flushed, the list its path once
// written, a move the path it moved a file or folder to.
enum class StagingStep { FlushFile, FlushFolder, ListWritten, Move };
using StagingObserver = std::function<void(StagingStep step, const std::filesystem::path& path)>;

// Every commit of this process reports to `observer` from now on; an empty
// one stops the reports.
void observeStaging(StagingObserver observer);

// Refuses a path of the dataset that is a symbolic link: throws SessionError
// naming it.
[[noreturn]] void failOnLink(const std::filesystem::path& path);

// Finishes or removes the staging folders in `dataset` whose adds have died:
// those with a list of moves get their remaining moves made, the others are
// removed. Folders of living adds are left alone. Call with the dataset locked.
void clearDeadStagings(const std::filesystem::path& dataset);
