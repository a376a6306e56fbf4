// The intervals file followed: read again when it changes, a refused record
// kept as the page's error until the file is put right.
#include "watch/interval_follower.h"

#include <gtest/gtest.h>

#include "process_runner.h"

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
