// The window follower on a folder that grows between its looks: what counts
// as a line, when a window is taken as done, what it refuses and goes on
// after, that it never reads a byte twice, and a new recording.
#include "watch/window_follower.h"

#include <gtest/gtest.h>

#include <fstream>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include "process_runner.h"
#include "unreadable_file.h"
#include "session_fixture.h"

namespace {

namespace fs = std::filesystem;

// Each test grows, replaces or spoils the numbered window files of a fresh session folder, calls
// look() and compares the follower's counters, kept samples and error text with worked-out
// numbers. Nearly all content comes from this helper, whose default count gives the line
// "21.97\t0\n" of exactly 8 bytes, and several tests build offsets and sizes on that. The table
// cases keep one follower through all their looks, so their expected numbers add up from look to
// look. The single tests after them cover what appending alone cannot show: removed, rewritten,
// oversized, unreadable and non-regular files.
std::string lines(int count, int countValue = 100) {
    std::string text;
    for (int k = 0; k < count; ++k) text += eegtest::recorderText(countValue) + "\t0\n";
    return text;
}

struct Growth {
    std::string file;   // under window_files/
    std::string bytes;  // appended before the look
};

struct Seen {
    int window;
    int lines;
    long long total;
    std::string error;  // how the error ends, or empty for none
};

struct FollowCase {
    const char* what;
    std::vector<std::pair<std::vector<Growth>, Seen>> looks;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name; without it a
// failure would show the parameter as raw bytes.
void PrintTo(const FollowCase& c, std::ostream* out) { *out << c.what; }

class FollowingGrowth : public ::testing::TestWithParam<FollowCase> {};

TEST_P(FollowingGrowth, EachLookSeesTheCompleteLines) {
    const fs::path session = eegtest::freshFolder();
    fs::create_directories(session / "window_files");
    // Made once, before any window exists, and kept for all the looks: the position, counts and
    // error carried from one look to the next are what is being tested.
    WindowFollower follower(session);
    int step = 0;
    for (const auto& [growth, seen] : GetParam().looks) {
        for (const Growth& g : growth) eegtest::appendFile(session / "window_files" / g.file, g.bytes);
        follower.look();
        SCOPED_TRACE("look " + std::to_string(++step));
        EXPECT_EQ(follower.currentWindow(), seen.window);
        EXPECT_EQ(follower.linesInCurrent(), seen.lines);
        EXPECT_EQ(follower.samplesTotal(), seen.total);
        const std::string& error = follower.error();
        if (seen.error.empty()) {
            EXPECT_EQ(error, "");
        } else {
            // The error may begin with the path of a fresh folder, so only its end is compared.
            // This check has to stop the test first: with a shorter error the unsigned subtraction
            // below would wrap and substr would throw.
            ASSERT_GE(error.size(), seen.error.size()) << error;
            EXPECT_EQ(error.substr(error.size() - seen.error.size()), seen.error);
        }
    }
}

// Each row is what to append, then {window, lines, total, error end}. In "the next window once it
// exists", the third look completes w2 with 3 + 5117 = 5120 lines although w3 is there already, so
// the total is 5120 + 5120 + 1. An unfinished last line counts only when a later window exists:
// 5119 + 1 + 2 = 5122. The overlong line is refused before its end arrives and still counts as one
// line when it does, so lines go from 1 to 3 with the good line after it.
const FollowCase followCases[] = {
    {"nothing yet, then a first line", {{{}, {0, 0, 0, ""}}, {{{"w1", "21.97\t0\n"}}, {1, 1, 1, ""}}}},
    {"a half line waits for its end",
     {{{{"w1", "21.97\t0\n21.9"}}, {1, 1, 1, ""}},
      {{{"w1", "7\t"}}, {1, 1, 1, ""}},
      {{{"w1", "0\n"}}, {1, 2, 2, ""}}}},
    {"CR LF line ends", {{{{"w1", "21.97\t0\r\n-0.22\t0\r"}}, {1, 1, 1, ""}},
                         {{{"w1", "\n"}}, {1, 2, 2, ""}}}},
    {"the next window once it exists",
     {{{{"w1", lines(5120)}}, {1, 5120, 5120, ""}},
      {{{"w2", lines(3)}}, {2, 3, 5123, ""}},
      {{{"w3", lines(1)}, {"w2", lines(5117)}}, {3, 1, 5121 + 5120, ""}}}},
    {"a last line without its end counts once the next window is there",
     {{{{"w1", lines(5119) + "21.97\t0"}}, {1, 5119, 5119, ""}},
      {{{"w2", lines(2)}}, {2, 2, 5122, ""}}}},
    {"a short window is refused and the next one followed",
     {{{{"w1", lines(10)}, {"w2", lines(3)}}, {2, 3, 13, "w1:11: window ends after 10 lines; "
                                                        "only the last window may hold fewer than 5120"}}}},
    {"a line that does not read is refused, the next are counted",
     {{{{"w1", "21.97\t0\nhello\n21.97\t0\n"}}, {1, 3, 2, "w1:2: does not read as a window line "
                                                         "(microvolts with a tab and 0)"}}}},
    {"a line longer than any the recorder writes",
     {{{{"w1", "21.97\t0\n" + std::string(100, '7')}}, {1, 1, 1, "w1:2: does not read as a window "
                                                                "line (longer than any the recorder writes)"}},
      {{{"w1", std::string(5000, '7') + "\n21.97\t0\n"}}, {1, 3, 2, "line (longer than any the recorder writes)"}}}},
    {"lines beyond 5120 are refused",
     {{{{"w1", lines(5121)}}, {1, 5121, 5120, "w1:5121: more than 5120 lines"}}}},
};

// No name generator is given, so the tests are numbered by their place in the table; a row put in
// the middle renumbers those after it.
INSTANTIATE_TEST_SUITE_P(WindowFollower, FollowingGrowth, ::testing::ValuesIn(followCases));

// Asks for exactly as many samples as are held, so the buffer and the request always agree and a
// test can compare the whole content at once.
std::vector<std::int16_t> keptSamples(const WindowFollower& follower) {
    std::vector<std::int16_t> counts(static_cast<std::size_t>(follower.samplesKept()));
    follower.lastSamples(follower.samplesKept(), counts.data());
    return counts;
}

// Bytes already read are never read again: a line rewritten in place behind
// the follower's position (past the first bytes, which tell a new file) does
// not change what it holds.
TEST(WindowFollower, ReadsOnlyTheBytesAddedSinceItsLastLook) {
    const fs::path session = eegtest::freshFolder();
    const fs::path w1 = session / "window_files" / "w1";
    eegtest::appendFile(w1, lines(10, 100));
    WindowFollower follower(session);
    follower.look();
    {
        // Opening with both in and out keeps the content, where out alone would empty the file.
        // Binary mode keeps byte offsets exact, and the enclosing block closes the file so that
        // the change is on disk before the next look.
        std::fstream file(w1, std::ios::binary | std::ios::in | std::ios::out);
        // Byte 72 is the start of the tenth and last line, as each line is 8 bytes long.
        file.seekp(9 * 8);
        file << "1.54";  // over "21.97"'s first four bytes: another count, the same length
    }
    eegtest::appendFile(w1, lines(2, 200));
    const LookResult found = follower.look();
    EXPECT_FALSE(found.restarted);
    EXPECT_EQ(found.newSamples, 2);
    EXPECT_EQ(follower.samplesTotal(), 12);
    // The tenth sample must still be 100 although its text on disk now says otherwise; a follower
    // that read the file again from its start would show the other count.
    std::vector<std::int16_t> expected(10, 100);
    expected.insert(expected.end(), {200, 200});
    EXPECT_EQ(keptSamples(follower), expected);
}

// The last 10 s are kept, oldest first, across windows.
TEST(WindowFollower, KeepsTheLast5120SamplesInOrder) {
    const fs::path session = eegtest::freshFolder();
    std::string w1;
    for (int k = 0; k < 5120; ++k) w1 += eegtest::recorderText(k % 1000) + "\t0\n";
    eegtest::appendFile(session / "window_files" / "w1", w1);
    eegtest::appendFile(session / "window_files" / "w2", lines(20, -5));
    WindowFollower follower(session);
    follower.look();
    const std::vector<std::int16_t> kept = keptSamples(follower);
    ASSERT_EQ(kept.size(), 5120u);
    // 5120 + 20 samples were written, so the 20 oldest are gone and the first one kept is number
    // 20. The 5100 left from w1 fill places 0 to 5099, ending with 5119 % 1000 = 119, and w2's
    // follow.
    EXPECT_EQ(kept.front(), 20 % 1000);
    EXPECT_EQ(kept[5099], 5119 % 1000);
    EXPECT_EQ(kept.back(), -5);
}

TEST(WindowFollower, AnEmptiedFolderIsANewRecordingAndClearsTheError) {
    const fs::path session = eegtest::freshFolder();
    eegtest::appendFile(session / "window_files" / "w1", lines(5) + "bad\n");
    eegtest::appendFile(session / "window_files" / "w2", lines(5));
    WindowFollower follower(session);
    follower.look();
    // These two establish the state to be cleared: without a later window and a standing error,
    // the zeros and the empty text expected below would prove nothing.
    ASSERT_EQ(follower.currentWindow(), 2);
    ASSERT_NE(follower.error(), "");
    fs::remove(session / "window_files" / "w1");
    fs::remove(session / "window_files" / "w2");
    EXPECT_TRUE(follower.look().restarted);
    EXPECT_EQ(follower.currentWindow(), 0);
    EXPECT_EQ(follower.samplesTotal(), 0);
    EXPECT_EQ(follower.samplesKept(), 0);
    EXPECT_EQ(follower.error(), "");
    eegtest::appendFile(session / "window_files" / "w1", lines(4, 9));
    // The restart was reported by the look that found the folder empty, so the new w1 is ordinary
    // growth and must not be reported as a second one.
    EXPECT_FALSE(follower.look().restarted);
    EXPECT_EQ(follower.samplesTotal(), 4);
    EXPECT_EQ(keptSamples(follower), (std::vector<std::int16_t>{9, 9, 9, 9}));
}

// The recorder emptied the folder and wrote more than was read before, all
// between two looks.
TEST(WindowFollower, AWindowReplacedBetweenLooksIsANewRecording) {
    const fs::path session = eegtest::freshFolder();
    const fs::path w1 = session / "window_files" / "w1";
    eegtest::appendFile(w1, lines(2, 100));
    WindowFollower follower(session);
    follower.look();
    fs::remove(w1);
    // The new file is longer than the position already reached, so its size does not give the
    // change away; the count 300 makes its first bytes differ from the old ones.
    eegtest::appendFile(w1, lines(6, 300));
    const LookResult found = follower.look();
    EXPECT_TRUE(found.restarted);
    EXPECT_EQ(follower.samplesTotal(), 6);
    EXPECT_EQ(keptSamples(follower), std::vector<std::int16_t>(6, 300));
}

TEST(WindowFollower, ANewFirstWindowWhileALaterOneIsFollowed) {
    const fs::path session = eegtest::freshFolder();
    eegtest::appendFile(session / "window_files" / "w1", lines(5120, 100));
    eegtest::appendFile(session / "window_files" / "w2", lines(8, 100));
    WindowFollower follower(session);
    follower.look();
    ASSERT_EQ(follower.currentWindow(), 2);
    fs::remove(session / "window_files" / "w1");
    fs::remove(session / "window_files" / "w2");
    eegtest::appendFile(session / "window_files" / "w1", lines(3, 50));
    // The follower stands in w2, so it must notice that the recording under it is gone and go back
    // to w1, counting 3 samples and none of the earlier 5128.
    EXPECT_TRUE(follower.look().restarted);
    EXPECT_EQ(follower.currentWindow(), 1);
    EXPECT_EQ(follower.samplesTotal(), 3);
}

}  // namespace

namespace {

// Something that is no regular file where a window should be: a folder on
// every system, a FIFO where there are FIFOs (which an open would wait on).
void makeNonFile(const fs::path& path, bool fifo) {
    if (fifo) {
#ifndef _WIN32
        // An ASSERT needs a function returning void and leaves only this helper, not the test that
        // called it.
        ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
#endif
        return;
    }
    fs::create_directories(path);
}

TEST(WindowFollower, AWindowThatIsNoRegularFileIsRefusedByNameUntilItIsOne) {
    for (const bool fifo : {false, true}) {
#ifdef _WIN32
        if (fifo) continue;
#endif
        SCOPED_TRACE(fifo ? "a FIFO" : "a folder");
        const fs::path session = eegtest::freshFolder();
        const fs::path w1 = session / "window_files" / "w1";
        // mkfifo does not create missing parent folders, so window_files has to exist first.
        fs::create_directories(w1.parent_path());
        makeNonFile(w1, fifo);
        WindowFollower follower(session);
        follower.look();
        EXPECT_EQ(follower.samplesTotal(), 0);
        EXPECT_EQ(follower.error(), "cannot read " + w1.string() + ": " + (fifo ? "a FIFO" : "a folder") +
                                        ", not a regular file");
        // Removes the empty folder or the FIFO alike. The same follower then has to read the
        // regular file put in its place and drop the error.
        fs::remove(w1);
        eegtest::appendFile(w1, lines(3));
        follower.look();
        EXPECT_EQ(follower.samplesTotal(), 3);
        EXPECT_EQ(follower.error(), "");
    }
}

// The largest window the recorder writes (5,120 of its longest lines) is
// read; a larger one is not read at all, however large it is.
TEST(WindowFollower, AWindowLargerThanAnyTheRecorderWritesIsNotAWindow) {
    const fs::path session = eegtest::freshFolder();
    const fs::path w1 = session / "window_files" / "w1";
    std::string longest;
    // Each line is 12 bytes with its CR LF, so the file is 61,440 bytes, and a size limit worked
    // out without the CR would wrongly refuse it.
    for (int k = 0; k < 5120; ++k) longest += "-7200.00\t0\r\n";
    eegtest::appendFile(w1, longest);
    WindowFollower follower(session);
    follower.look();
    EXPECT_EQ(follower.samplesTotal(), 5120);
    EXPECT_EQ(follower.error(), "");

    const fs::path other = eegtest::freshFolder();
    eegtest::appendFile(other / "window_files" / "w1", lines(2));
    // The LL keeps the product, about 10.7 billion, from overflowing a 32-bit int. The two good
    // lines at the start must not be counted either, which shows that the size is checked before
    // any line is taken.
    fs::resize_file(other / "window_files" / "w1", 10LL * 1024 * 1024 * 1024);  // sparse
    WindowFollower large(other);
    large.look();
    EXPECT_EQ(large.samplesTotal(), 0);
    EXPECT_EQ(large.error(), (other / "window_files" / "w1").string() +
                                 ": not a window file (larger than 5120 of the longest lines the recorder writes)");
}

// Thirty windows already written: each look reads at most a megabyte and
// says it is behind, and the looks that follow read the rest.
TEST(WindowFollower, ALookReadsAtMostAMegabyteAndTheNextOnesTheRest) {
    const fs::path session = eegtest::freshFolder();
    const std::string window = lines(5120);
    for (int k = 1; k <= 30; ++k) eegtest::appendFile(session / "window_files" / ("w" + std::to_string(k)), window);
    // 30 windows of 40,960 bytes are 1,228,800 bytes, more than the 1,048,576 of one look. If the
    // windows were smaller, the first look could finish and `behind` would rightly be false.
    ASSERT_GT(30 * window.size(), 1024u * 1024u);
    WindowFollower follower(session);
    LookResult found = follower.look();
    EXPECT_TRUE(found.behind);
    // Turns samples back into bytes at 8 a line, so one look may account for at most 131,072 of
    // the 153,600 samples.
    EXPECT_LE(static_cast<std::size_t>(follower.samplesTotal()) * (window.size() / 5120), 1024u * 1024u);
    int looks = 1;
    // The cap of 100 looks makes a follower that stays behind for good fail the test instead of
    // hanging it.
    while (found.behind && looks < 100) {
        found = follower.look();
        ++looks;
    }
    EXPECT_FALSE(found.behind);
    EXPECT_EQ(follower.samplesTotal(), 30 * 5120);
    EXPECT_EQ(follower.currentWindow(), 30);
    EXPECT_GE(looks, 2);
}

}  // namespace

namespace {

TEST(WindowFollower, AWindowThatCannotBeReadIsAnErrorUntilItReads) {
    const fs::path session = eegtest::freshFolder();
    const fs::path w1 = session / "window_files" / "w1";
    fs::create_directories(w1.parent_path());
    // Where file permissions do not bind the user running the tests, the helper can report
    // failure, and the test is skipped since the error could not arise.
    if (!watchtest::makeUnreadable(w1)) GTEST_SKIP() << "no unreadable file can be made here";
    WindowFollower follower(session);
    follower.look();
    EXPECT_EQ(follower.error(), "cannot read " + w1.string() + ": permission denied");
    EXPECT_EQ(follower.samplesTotal(), 0);
    fs::remove(w1);
    eegtest::appendFile(w1, lines(2));
    follower.look();
    EXPECT_EQ(follower.error(), "");
    EXPECT_EQ(follower.samplesTotal(), 2);
}

}  // namespace
