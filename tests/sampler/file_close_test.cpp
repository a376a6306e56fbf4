// The recorder's checked close: a file counts as written only if every write
// to it and its close succeeded.
#include "file_close.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "full_disk.h"
#include "process_runner.h"

namespace {

namespace fs = std::filesystem;

class CloseChecked : public ::testing::Test {
protected:
    void SetUp() override { fs::current_path(eegtest::freshFolder()); }
};

TEST_F(CloseChecked, FileWrittenWholeClosesWell) {
    std::FILE* file = std::fopen("whole", "w");
    ASSERT_NE(file, nullptr);
    EXPECT_GT(std::fputs("1.00\t0\n", file), -1);
    EXPECT_TRUE(closeChecked(file));
    EXPECT_EQ(eegtest::readFile("whole"), eegtest::textMode("1.00\t0\n"));
}

TEST_F(CloseChecked, EarlierFailedWriteFailsAGoodClose) {
    // A write to a stream open only for reading fails and sets its error
    // flag; the close itself then succeeds, and must not hide the failure.
    eegtest::writeFile("read only", "");
    std::FILE* file = std::fopen("read only", "r");
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(std::fputc('x', file), EOF);
    ASSERT_NE(std::ferror(file), 0);
    EXPECT_FALSE(closeChecked(file));
}

TEST_F(CloseChecked, FullDiskFailsTheClose) {
    EEG_SKIP_WITHOUT_FULL_DISK();
    for (const int lines : {1, 6000}) {
        ASSERT_TRUE(eegtest::placeOnFullDisk("full"));
        std::FILE* file = std::fopen("full", "w");
        ASSERT_NE(file, nullptr);
        for (int k = 0; k < lines; ++k) std::fputs("21.97\t0\n", file);
        EXPECT_FALSE(closeChecked(file)) << lines << " lines";
    }
}

}  // namespace
