// The temporary-then-rename output: what is left on disk after a commit, a
// failure, a link and a device. Symbolic links are refused on Windows to a
// user without the privilege, so there a link that cannot be made skips the
// test; anywhere else it fails it.
#include "output/output_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <thread>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include "frame/messages.h"
#include "full_disk.h"
#include "process_runner.h"

namespace {

namespace fs = std::filesystem;
using eegtest::namesIn;
using eegtest::readFile;
using eegtest::writeFile;

#ifdef _WIN32
// On Windows a refused link skips the test; in any other build the same refusal is a failure.
const bool kLinksMayBeRefused = true;
#else
const bool kLinksMayBeRefused = false;
#endif

// This is a macro because GTEST_SKIP and ASSERT_FALSE return from the function they stand in.
// Inside a helper function they would leave only the helper, and the test would run on without its
// link. The do/while(false) makes the body one statement that takes a semicolon. The target is
// stored in the link as given, so a relative one is resolved from the folder of the link.
#define EEG_MAKE_LINK(target, name)                                                    \
    do {                                                                               \
        std::error_code linkError;                                                     \
        fs::create_symlink((target), (name), linkError);                               \
        if (linkError && kLinksMayBeRefused) {                                         \
            GTEST_SKIP() << "no symbolic links here: " << linkError.message();         \
        }                                                                              \
        ASSERT_FALSE(linkError) << "cannot make a symbolic link: " << linkError.message(); \
    } while (false)

// The output object is destroyed on return, so whatever a test looks at afterwards is the state
// after both commit and the destructor.
void writeAndCommit(const fs::path& target, const std::string& text) {
    OutputFile output(target);
    output.write(text.data(), text.size());
    output.commit();
}

// The old content makes this a replacement and not a first creation. Comparing the whole folder
// listing with one name shows in a single check that the target is there and nothing else is.
TEST(OutputFile, CommitReplacesTheTargetAndLeavesNoTemporary) {
    const fs::path folder = eegtest::freshFolder();
    writeFile(folder / "out.edf", "old");
    writeAndCommit(folder / "out.edf", "new content");
    EXPECT_EQ(readFile(folder / "out.edf"), "new content");
    EXPECT_EQ(namesIn(folder), std::vector<std::string>{"out.edf"});
}

TEST(OutputFile, TemporaryLiesBesideTheTargetUntilCommit) {
    const fs::path folder = eegtest::freshFolder();
    OutputFile output(folder / "out.edf");
    output.write("abc", 3);
    // The listing is taken while the output is open: one entry under some other name means that
    // the bytes are going to a temporary, and the target does not exist yet.
    const std::vector<std::string> names = namesIn(folder);
    ASSERT_EQ(names.size(), 1u);
    EXPECT_NE(names[0], "out.edf");
    EXPECT_FALSE(fs::exists(folder / "out.edf"));
    // The output object is still alive at the listing below, so the renaming has to be done by
    // commit itself and may not be left to the destructor.
    output.commit();
    EXPECT_EQ(namesIn(folder), std::vector<std::string>{"out.edf"});
}

TEST(OutputFile, ExceptionBeforeCommitLeavesTheOldTargetAndNoTemporary) {
    const fs::path folder = eegtest::freshFolder();
    writeFile(folder / "out.edf", "good old file");
    // The throw unwinds the block, so the destructor of the uncommitted output runs before the
    // catch. The checks below rest on that cleanup: the temporary must be gone and the old bytes
    // untouched.
    try {
        OutputFile output(folder / "out.edf");
        output.write("half", 4);
        throw std::runtime_error("interrupted");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(readFile(folder / "out.edf"), "good old file");
    EXPECT_EQ(namesIn(folder), std::vector<std::string>{"out.edf"});
}

TEST(OutputFile, MissingFolderIsAnErrorNamingTheTarget) {
    const fs::path folder = eegtest::freshFolder();
    const fs::path target = folder / "no-such-folder" / "out.edf";
    try {
        // The constructor has to throw here, before any write. FAIL is reached only if it does
        // not.
        OutputFile output(target);
        FAIL() << "opened an output in a folder that does not exist";
    } catch (const SessionError& error) {
        EXPECT_EQ(error.file(), target.string());
        EXPECT_EQ(error.line(), 0);
    }
    // The missing folder must not have been created on the way to the error either.
    EXPECT_TRUE(namesIn(folder).empty());
}

TEST(OutputFile, LinkIsFollowedAndTheTemporaryGoesBesideItsTarget) {
    const fs::path folder = eegtest::freshFolder();
    fs::create_directories(folder / "real");
    writeFile(folder / "real" / "session.edf", "old");
    // The link holds the relative path real/session.edf, which counts from the folder of the link.
    // An output that resolved it from the working directory would miss the file.
    EEG_MAKE_LINK(fs::path("real") / "session.edf", folder / "link.edf");
    {
        OutputFile output(folder / "link.edf");
        output.write("xyz", 3);
        // Two names are session.edf and the temporary. A temporary placed beside the link would
        // leave this count at 1.
        EXPECT_EQ(namesIn(folder / "real").size(), 2u);
        output.commit();
    }
    EXPECT_TRUE(fs::is_symlink(folder / "link.edf"));
    EXPECT_EQ(readFile(folder / "real" / "session.edf"), "xyz");
    EXPECT_EQ(namesIn(folder / "real"), std::vector<std::string>{"session.edf"});
}

TEST(OutputFile, DanglingLinkCreatesItsTarget) {
    const fs::path folder = eegtest::freshFolder();
    // The relative target made.edf does not exist when the link is made. The output must create it
    // in the folder of the link and keep the link itself.
    EEG_MAKE_LINK("made.edf", folder / "link.edf");
    writeAndCommit(folder / "link.edf", "made");
    EXPECT_TRUE(fs::is_symlink(folder / "link.edf"));
    EXPECT_EQ(readFile(folder / "made.edf"), "made");
}

TEST(OutputFile, FullDiskFailsAndTheDeviceStays) {
    EEG_SKIP_WITHOUT_FULL_DISK();
    const fs::path folder = eegtest::freshFolder();
    ASSERT_TRUE(eegtest::placeOnFullDisk(folder / "out.edf"));
    // The block is 65536 bytes. Whether write or commit reports the full device depends on how
    // much is buffered, so both calls stand in the try block and either may throw.
    const std::string block(1 << 16, 'x');
    bool failed = false;
    try {
        OutputFile output(folder / "out.edf");
        output.write(block.data(), block.size());
        output.commit();
    } catch (const SessionError& error) {
        failed = true;
        // The error must name the path the caller gave, which is the link, and not the device
        // behind it.
        EXPECT_EQ(error.file(), (folder / "out.edf").string());
    }
    EXPECT_TRUE(failed);
    EXPECT_EQ(namesIn(folder), std::vector<std::string>{"out.edf"});
    EXPECT_TRUE(fs::is_symlink(folder / "out.edf"));
    // A rename over the device would have left a regular file under its name, which this check
    // would catch.
    EXPECT_TRUE(fs::is_character_file(eegtest::fullDiskDevice()));
}

// As root the device is a copy of the null device in the scratch root, so a
// regression replaces the copy, not the system's /dev/null.
TEST(OutputFile, DeviceIsWrittenStraightThroughAndNeverReplaced) {
    EEG_SKIP_WITHOUT_FULL_DISK();
    const fs::path device = eegtest::nullDevice();
    ASSERT_TRUE(fs::is_character_file(device)) << device;
    const fs::path folder = eegtest::freshFolder();
    EEG_MAKE_LINK(device, folder / "out.edf");
    writeAndCommit(folder / "out.edf", "into the device");
    EXPECT_TRUE(fs::is_character_file(device)) << device;
    EXPECT_TRUE(fs::is_symlink(folder / "out.edf"));
    // The link must survive with the same target, not just as some link.
    EXPECT_EQ(fs::read_symlink(folder / "out.edf"), device);
    EXPECT_EQ(namesIn(folder), std::vector<std::string>{"out.edf"});
    // For a device file called null the prefix would be ".null.". The folder of the device may
    // hold other files, so its listing cannot be compared as a whole; only names that start like a
    // temporary of this device are refused. Searching with rfind from position 0 matches at the
    // start of the name alone.
    const std::string temporaryPrefix = "." + device.filename().string() + ".";
    for (const std::string& name : namesIn(device.parent_path())) {
        EXPECT_NE(name.rfind(temporaryPrefix, 0), 0u) << "a temporary beside the device: " << name;
    }
}

#ifndef _WIN32
// A pipe cannot be replaced by a rename without cutting off its reader, so the bytes must go into
// the pipe itself.
TEST(OutputFile, PipeIsWrittenStraightThroughAndStaysAPipe) {
    const fs::path folder = eegtest::freshFolder();
    const fs::path pipe = folder / "pipe.edf";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    std::string received;
    // Opening a pipe for writing waits until someone opens it for reading, so the reader needs a
    // thread of its own, started before the write. It gets its end of file when the output closes
    // the pipe.
    std::thread reader([&] { received = readFile(pipe); });
    writeAndCommit(pipe, "through the pipe");
    // The string received belongs to the reader thread until this join; reading it earlier would
    // be a data race.
    reader.join();
    EXPECT_EQ(received, "through the pipe");
    EXPECT_EQ(fs::symlink_status(pipe).type(), fs::file_type::fifo);
    EXPECT_EQ(namesIn(folder), std::vector<std::string>{"pipe.edf"});
}
#endif

}  // namespace
