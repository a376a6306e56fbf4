// The folder the study writes into, judged before anything is read: outside
// the dataset or under its derivatives/, no raw dataset's own folder, no
// link on the way through the dataset. While the run lives it holds the
// folder's lock, so that a second study into the same folder is refused at
// once rather than mixing its files with ours; on taking it, what a killed
// run left (its staging folder) is finished or removed.
#pragma once

#include <filesystem>
#include <memory>
#include <vector>

#include "bids/file_lock.h"

class StudyFolder {
  public:
    // Throws CommandLineError for a place the rules forbid, SessionError for
    // a link on the way, a folder that cannot be made, or one that another
    // study holds.
    StudyFolder(const std::filesystem::path& dataset, const std::filesystem::path& folder);

    // Lets go of the lock; the folders it made are removed unless kept.
    ~StudyFolder();
    StudyFolder(const StudyFolder&) = delete;
    StudyFolder& operator=(const StudyFolder&) = delete;

    void keep() { kept_ = true; }

  private:
    std::vector<std::filesystem::path> made_;  // innermost first
    std::unique_ptr<FileLock> lock_;
    bool kept_ = false;
};
