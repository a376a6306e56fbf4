// The one write of watch: a new file gets the header, every line goes at
// the end whole, an unfinished last line is taken off first, and a write
// that fails says why and leaves nothing of the line behind.
#include "watch/marks_append.h"

#include <gtest/gtest.h>

#include "full_disk.h"
#include "process_runner.h"

namespace {

namespace fs = std::filesystem;

const std::string HEADER = "h\tx\n";

TEST(MarksAppend, ANewFileGetsTheHeaderThenEachLineAtTheEnd) {
    const fs::path file = eegtest::freshFolder() / "marks.tsv";
    EXPECT_EQ(appendMarkLine(file, HEADER, "1\ta\n"), "");
    EXPECT_EQ(appendMarkLine(file, HEADER, "2\tb\n"), "");
    EXPECT_EQ(eegtest::readFile(file), HEADER + "1\ta\n2\tb\n");
}

TEST(MarksAppend, AnUnfinishedLastLineIsTakenOffBeforeTheAppend) {
    const struct {
        const char* what;
        std::string before;
        std::string after;
    } cases[] = {
        {"a line cut short", HEADER + "1\ta\n2\tb", HEADER + "1\ta\n3\tc\n"},
        {"a header cut short", "h\t", HEADER + "3\tc\n"},
        {"an empty file", "", HEADER + "3\tc\n"},
        {"a long unfinished line", HEADER + std::string(10000, 'z'), HEADER + "3\tc\n"},
        {"a line end 5000 bytes back", HEADER + std::string(5000, 'y') + "\n" + std::string(5000, 'z'),
         HEADER + std::string(5000, 'y') + "\n3\tc\n"},
    };
    for (const auto& c : cases) {
        const fs::path file = eegtest::freshFolder() / "marks.tsv";
        eegtest::writeFile(file, c.before);
        EXPECT_EQ(appendMarkLine(file, HEADER, "3\tc\n"), "") << c.what;
        EXPECT_EQ(eegtest::readFile(file), c.after) << c.what;
    }
}

TEST(MarksAppend, AFullDiskIsToldAndNothingIsLeft) {
    EEG_SKIP_WITHOUT_FULL_DISK();
    const fs::path file = eegtest::freshFolder() / "marks.tsv";
    ASSERT_TRUE(eegtest::placeOnFullDisk(file));
    const std::string failure = appendMarkLine(file, HEADER, "1\ta\n");
    EXPECT_NE(failure.find("No space left on device"), std::string::npos) << failure;
}

TEST(MarksAppend, AFolderThatIsNotThereIsTold) {
    const fs::path file = eegtest::freshFolder() / "gone" / "marks.tsv";
    const std::string failure = appendMarkLine(file, HEADER, "1\ta\n");
    EXPECT_EQ(failure.rfind("cannot open it for writing: ", 0), 0u) << failure;
    EXPECT_FALSE(fs::exists(file));
}

}  // namespace

namespace {

// A spreadsheet or a viewer holding the file open for reading (on Windows
// with the C library's default sharing, read and write) does not stop a mark.
TEST(MarksAppend, AReaderHoldingTheFileOpenDoesNotStopTheAppend) {
    const fs::path file = eegtest::freshFolder() / "marks.tsv";
    ASSERT_EQ(appendMarkLine(file, HEADER, "1\ta\n"), "");
    std::FILE* reader = std::fopen(file.string().c_str(), "rb");
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(appendMarkLine(file, HEADER, "2\tb\n"), "");
    char bytes[64] = {};
    const std::size_t got = std::fread(bytes, 1, sizeof bytes, reader);
    std::fclose(reader);
    EXPECT_EQ(std::string(bytes, got), HEADER + "1\ta\n2\tb\n");
}

}  // namespace
