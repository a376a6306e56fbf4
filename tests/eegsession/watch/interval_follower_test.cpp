// The intervals file followed: read again when it changes, a refused record
// kept as the page's error until the file is put right.
#include "watch/interval_follower.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include "process_runner.h"
#include "unreadable_file.h"

namespace {

namespace fs = std::filesystem;

std::vector<std::string> descriptions(const IntervalFollower& follower) {
    std::vector<std::string> texts;
    for (const IntervalRecord& record : follower.intervals()) texts.push_back(record.description);
    return texts;
}

TEST(IntervalFollower, ReadsTheFileAgainWhenItChanges) {
    const fs::path path = eegtest::freshFolder() / "intervals.txt";
    IntervalFollower follower(path);
    EXPECT_FALSE(follower.look());  // none yet, as before the first look
    EXPECT_TRUE(follower.intervals().empty());
    eegtest::writeFile(path, "0 30 0 0 0 0 rest\n");
    EXPECT_TRUE(follower.look());
    EXPECT_EQ(descriptions(follower), std::vector<std::string>{"rest"});
    EXPECT_FALSE(follower.look());
    eegtest::writeFile(path, "0 30 0 0 0 0 rest\n30 x 0 0 0 0 task\n");
    EXPECT_TRUE(follower.look());
    EXPECT_TRUE(follower.intervals().empty());
    const std::string& error = follower.error();
    EXPECT_NE(error.find("intervals.txt:2: record 2 is invalid"), std::string::npos) << error;
    eegtest::writeFile(path, "0 30 0 0 0 0 rest\n30 60 0 0 0 0 eyes closed\n");
    EXPECT_TRUE(follower.look());
    EXPECT_EQ(follower.error(), "");
    EXPECT_EQ(descriptions(follower), (std::vector<std::string>{"rest", "eyes closed"}));
    fs::remove(path);
    EXPECT_TRUE(follower.look());
    EXPECT_TRUE(follower.intervals().empty());
}

}  // namespace

namespace {

// An edit that keeps the size (30 s made 40 s) is read all the same; a look
// at an unchanged file changes nothing.
TEST(IntervalFollower, AnEditThatKeepsTheSizeIsReadAgain) {
    const fs::path path = eegtest::freshFolder() / "intervals.txt";
    eegtest::writeFile(path, "0 30 0 0 0 0 rest\n");
    IntervalFollower follower(path);
    EXPECT_TRUE(follower.look());
    const unsigned long long changes = follower.changes();
    EXPECT_FALSE(follower.look());
    EXPECT_EQ(follower.changes(), changes);
    // The system's clock for a file's time of change moves in ticks.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    eegtest::writeFile(path, "0 40 0 0 0 0 rest\n");
    EXPECT_TRUE(follower.look());
    ASSERT_EQ(follower.intervals().size(), 1u);
    EXPECT_EQ(follower.intervals()[0].endSeconds, 40);
    EXPECT_EQ(follower.changes(), changes + 1);
}

TEST(IntervalFollower, AFileLargerThan64KBIsAnErrorAndNotRead) {
    const fs::path path = eegtest::freshFolder() / "intervals.txt";
    eegtest::writeFile(path, "0 30 0 0 0 0 rest\n");
    fs::resize_file(path, 200LL * 1024 * 1024);  // sparse: zeros after the record
    IntervalFollower follower(path);
    EXPECT_TRUE(follower.look());
    EXPECT_TRUE(follower.intervals().empty());
    EXPECT_EQ(follower.error(), path.string() + ": larger than 64 KB, too large for an intervals file; not read");
    EXPECT_FALSE(follower.look());
    std::string largest;
    while (largest.size() + 700 < 64 * 1024) largest += "0 1 0 0 0 0 " + std::string(680, 'x') + "\n";
    eegtest::writeFile(path, largest);
    EXPECT_TRUE(follower.look());
    EXPECT_EQ(follower.error(), "");
    EXPECT_EQ(follower.intervals().size(), largest.size() / 693);
}

TEST(IntervalFollower, AnIntervalsFileThatIsNoRegularFileIsRefusedByName) {
    const fs::path path = eegtest::freshFolder() / "intervals.txt";
    fs::create_directories(path);
    IntervalFollower follower(path);
    EXPECT_TRUE(follower.look());
    EXPECT_EQ(follower.error(), "cannot read " + path.string() + ": a folder, not a regular file");
    EXPECT_FALSE(follower.look());
    fs::remove(path);
#ifndef _WIN32
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    EXPECT_TRUE(follower.look());
    EXPECT_EQ(follower.error(), "cannot read " + path.string() + ": a FIFO, not a regular file");
    fs::remove(path);
#endif
    eegtest::writeFile(path, "0 30 0 0 0 0 rest\n");
    EXPECT_TRUE(follower.look());
    EXPECT_EQ(follower.error(), "");
    EXPECT_EQ(descriptions(follower), std::vector<std::string>{"rest"});
}

}  // namespace

namespace {

TEST(IntervalFollower, AFileThatCannotBeReadIsAnErrorUntilItReads) {
    const fs::path path = eegtest::freshFolder() / "intervals.txt";
    if (!watchtest::makeUnreadable(path)) GTEST_SKIP() << "no unreadable file can be made here";
    IntervalFollower follower(path);
    EXPECT_TRUE(follower.look());
    EXPECT_EQ(follower.error(), "cannot read " + path.string() + ": permission denied");
    EXPECT_FALSE(follower.look());
    fs::remove(path);
    eegtest::writeFile(path, "0 30 0 0 0 0 rest\n");
    EXPECT_TRUE(follower.look());
    EXPECT_EQ(follower.error(), "");
    EXPECT_EQ(descriptions(follower), std::vector<std::string>{"rest"});
}

}  // namespace
