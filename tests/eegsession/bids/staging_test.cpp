// The dataset's lock and the staging folder: a lock is one holder's at a
// time and free once let go or left by a dead process; staged files reach
// the dataset only by commit; what a dead add left is finished or removed.
#include <gtest/gtest.h>

#include "output/file_lock.h"
#include "output/staging.h"
#include "dataset_files.h"
#include "frame/messages.h"
#include "process_runner.h"

namespace {

namespace fs = std::filesystem;
using eegtest::namesIn;
using eegtest::readFile;
using eegtest::writeMakingFolders;

TEST(FileLock, OneHolderAtATimeAndNoFileLeftAfter) {
    const fs::path path = eegtest::freshFolder() / ".lock";
    {
        // The lock lasts as long as this pointer; the end of the block lets it go and removes the
        // file.
        const std::unique_ptr<FileLock> first = FileLock::tryTake(path);
        ASSERT_TRUE(first);
        EXPECT_TRUE(isLockHeld(path));
        // The second try comes from the process that already holds the lock, so the lock must also
        // keep out its own process.
        EXPECT_FALSE(FileLock::tryTake(path));
    }
    EXPECT_FALSE(fs::exists(path));
    EXPECT_FALSE(isLockHeld(path));
    EXPECT_TRUE(FileLock::tryTake(path));
}

// What a killed holder leaves on POSIX: the file, with no process on it.
TEST(FileLock, AFileNoProcessHoldsIsFree) {
    const fs::path path = eegtest::freshFolder() / ".lock";
    // The file alone does not make a lock: it exists and holds a number, yet it counts as free and
    // can be taken over.
    writeMakingFolders(path, "4242\n");
    EXPECT_FALSE(isLockHeld(path));
    const std::unique_ptr<FileLock> lock = FileLock::tryTake(path);
    EXPECT_TRUE(lock);
}

TEST(Staging, NothingReachesTheDatasetBeforeCommit) {
    const fs::path dataset = eegtest::freshFolder();
    writeMakingFolders(dataset / "sub-01" / "eeg" / "a.txt", "old a");
    writeMakingFolders(dataset / "participants.tsv", "old table");
    {
        Staging staging(dataset);
        writeMakingFolders(staging.stagedPath("participants.tsv"), "new table");
        writeMakingFolders(staging.stagedPath("sub-01/eeg/b.txt"), "new b");
        writeMakingFolders(staging.stagedPath("sub-02/eeg/c.txt"), "new c");
        EXPECT_EQ(readFile(dataset / "participants.tsv"), "old table");
        EXPECT_FALSE(fs::exists(dataset / "sub-02"));
        // The one hidden name is the staging folder, which lies inside the dataset itself.
        EXPECT_EQ(eegtest::hiddenNamesIn(dataset).size(), 1u);
        staging.commit({}, {});
    }
    EXPECT_EQ(readFile(dataset / "participants.tsv"), "new table");
    // A commit merges into folders that are already there: a.txt was not staged and stays beside
    // the new b.txt.
    EXPECT_EQ(readFile(dataset / "sub-01" / "eeg" / "a.txt"), "old a");
    EXPECT_EQ(readFile(dataset / "sub-01" / "eeg" / "b.txt"), "new b");
    EXPECT_EQ(readFile(dataset / "sub-02" / "eeg" / "c.txt"), "new c");
    EXPECT_EQ(namesIn(dataset), (std::vector<std::string>{"participants.tsv", "sub-01", "sub-02"}));
}

TEST(Staging, AStagingNotCommittedLeavesNothing) {
    const fs::path dataset = eegtest::freshFolder();
    writeMakingFolders(dataset / "README", "kept");
    {
        Staging staging(dataset);
        // Staged over an existing file but not committed; the end of the block drops it, and the
        // dataset's README is never touched.
        writeMakingFolders(staging.stagedPath("README"), "never seen");
    }
    EXPECT_EQ(namesIn(dataset), std::vector<std::string>{"README"});
    EXPECT_EQ(readFile(dataset / "README"), "kept");
}

TEST(Staging, WholeFoldersReplaceAndRemovalsGo) {
    const fs::path dataset = eegtest::freshFolder();
    writeMakingFolders(dataset / "sourcedata" / "rec" / "old.txt", "old");
    writeMakingFolders(dataset / "sourcedata" / "gone" / "x.txt", "x");
    {
        Staging staging(dataset);
        writeMakingFolders(staging.stagedPath("sourcedata/rec/new.txt"), "new");
        // The first list names folders to replace whole, so old.txt goes although nothing was
        // staged over it; without the entry the folder would be merged. The second names paths to
        // remove, and one that does not exist is no error.
        staging.commit({"sourcedata/rec"}, {"sourcedata/gone", "sourcedata/never-there"});
    }
    EXPECT_EQ(namesIn(dataset / "sourcedata"), std::vector<std::string>{"rec"});
    EXPECT_EQ(namesIn(dataset / "sourcedata" / "rec"), std::vector<std::string>{"new.txt"});
}

// A file where the dataset has a folder, or the other way round, or a link
// on the way: refused before anything moves.
TEST(Staging, ACommitThatCannotBeMadeChangesNothing) {
    struct Case {
        const char* what;
        const char* staged;
    };
    // In the first case the staged path needs clash as a folder, but the dataset has a file there;
    // in the second a staged file would land on an existing folder.
    const Case cases[] = {{"folder where a file is", "clash/inner.txt"},
                          {"file where a folder is", "folder"}};
    for (const Case& c : cases) {
        const fs::path dataset = eegtest::freshFolder() / c.what;
        writeMakingFolders(dataset / "clash", "a file");
        writeMakingFolders(dataset / "folder" / "f.txt", "in a folder");
        writeMakingFolders(dataset / "first.txt", "old first");
        Staging staging(dataset);
        // This file could be moved without trouble. That its old text is still there after the
        // throw shows that one bad path holds back the whole commit.
        writeMakingFolders(staging.stagedPath("first.txt"), "new first");
        writeMakingFolders(staging.stagedPath(c.staged), "new");
        EXPECT_THROW(staging.commit({}, {}), SessionError) << c.what;
        // Read while the staging still lives, so the result is that of the commit itself and not
        // of the clean-up in the destructor.
        EXPECT_EQ(readFile(dataset / "first.txt"), "old first") << c.what;
        EXPECT_EQ(readFile(dataset / "clash"), "a file") << c.what;
    }
}

#ifndef _WIN32
TEST(Staging, NothingIsWrittenThroughALink) {
    const fs::path root = eegtest::freshFolder();
    const fs::path dataset = root / "dataset";
    fs::create_directories(root / "outside");
    fs::create_directories(dataset);
    // Both links lead out of the dataset, so a write or removal that followed one would act in the
    // outside folder.
    fs::create_directory_symlink(root / "outside", dataset / "sub-01");
    fs::create_directory_symlink(root / "outside", dataset / "sourcedata");
    {
        Staging staging(dataset);
        writeMakingFolders(staging.stagedPath("sub-01/eeg/x.txt"), "escaped");
        EXPECT_THROW(staging.commit({}, {}), SessionError);
    }
    {
        Staging staging(dataset);
        // Removals are held to the same rule as staged files. The target does not exist behind the
        // link, yet this throws, whereas a missing path with no link on the way is passed over.
        EXPECT_THROW(staging.commit({}, {"sourcedata/sub-01/rec"}), SessionError);
    }
    EXPECT_TRUE(namesIn(root / "outside").empty());
}
#endif

// A dead add's folder, as it is left: with the list of moves when it was
// killed while moving, without one before.
fs::path deadStaging(const fs::path& dataset, const std::string& number, const std::string& moves) {
    const fs::path folder = dataset / (".eegsession-bids-" + number);
    fs::create_directories(folder / "files");
    fs::create_directories(folder / "old");
    if (!moves.empty()) writeMakingFolders(folder / "moves", moves);
    return folder;
}

TEST(Staging, DeadAddsAreFinishedOrRemovedAndLivingOnesLeft) {
    const fs::path dataset = eegtest::freshFolder();
    writeMakingFolders(dataset / "participants.tsv", "old table");
    writeMakingFolders(dataset / "sub-01" / "eeg" / "a.txt", "old a");
    // Killed after its first two moves: the table is in, the old a.txt aside.
    const fs::path moving = deadStaging(dataset, "11111111",
                                        "+ participants.tsv\n+ sub-01/eeg/a.txt\n+ sub-02\n");
    writeMakingFolders(moving / "old" / "1", "old a");
    // Now a.txt is missing from the dataset, with its old text under old/ and its new one still
    // under files/: the state between the two halves of a replacement.
    fs::remove(dataset / "sub-01" / "eeg" / "a.txt");
    writeMakingFolders(moving / "files" / "sub-01" / "eeg" / "a.txt", "new a");
    // The list names sub-02 as a single move, so the new folder goes in with all it holds.
    writeMakingFolders(moving / "files" / "sub-02" / "eeg" / "b.txt", "new b");
    const fs::path early = deadStaging(dataset, "22222222", "");
    writeMakingFolders(early / "files" / "participants.tsv", "never seen");
    // Only this dead folder has an .owner file; the one above has none. Both must be taken for
    // dead.
    writeMakingFolders(early / ".owner", "999999\n");
    // Made before the clearing and alive through it, so that the clearing has a staging in use to
    // tell from the dead ones.
    Staging living(dataset);
    writeMakingFolders(living.stagedPath("README"), "living");
    clearDeadStagings(dataset);
    // The table is on the list but no longer under files/, so its move counts as done and the
    // dataset's copy is left alone. It also shows that the table staged by the add without a list
    // was dropped, not moved in.
    EXPECT_EQ(readFile(dataset / "participants.tsv"), "old table");
    EXPECT_EQ(readFile(dataset / "sub-01" / "eeg" / "a.txt"), "new a");
    EXPECT_EQ(readFile(dataset / "sub-02" / "eeg" / "b.txt"), "new b");
    EXPECT_FALSE(fs::exists(moving));
    EXPECT_FALSE(fs::exists(early));
    // The one hidden name left is the living staging's folder.
    EXPECT_EQ(eegtest::hiddenNamesIn(dataset).size(), 1u);
    EXPECT_TRUE(living.isStaged("README"));
}

}  // namespace
