// The marker follower: records counted once their line has ended, read as
// the analyser reads them, a refusal kept with its line, and a file that
// was replaced read again from its start.
#include "watch/marker_follower.h"

#include <gtest/gtest.h>

#include <fstream>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include "process_runner.h"
#include "unreadable_file.h"

namespace {

namespace fs = std::filesystem;

// Grows a marker file in pieces and compares the follower's whole list and error after each
// look(). The table cases keep one follower through all their steps, so state carried from one
// look to the next is what they test. Two further tests replace the file with a shorter one and
// append 300 records 7 bytes at a time.
std::vector<std::pair<int, float>> pairsOf(const MarkerFollower& follower) {
    std::vector<std::pair<int, float>> pairs;
    for (const Marker& marker : follower.markers()) pairs.emplace_back(marker.window, marker.value);
    return pairs;
}

// One append and one look(). The markers are the full list expected by then, not only those the
// appended piece added.
struct MarkerStep {
    std::string appended;
    std::vector<std::pair<int, float>> markers;
    std::string error;  // the end of the error, or empty
};

struct MarkerCase {
    const char* what;
    std::vector<MarkerStep> steps;
};

// GoogleTest finds this by argument-dependent lookup and names a failing case by its text instead
// of dumping the struct's bytes.
void PrintTo(const MarkerCase& c, std::ostream* out) { *out << c.what; }

class FollowingMarkers : public ::testing::TestWithParam<MarkerCase> {};

TEST_P(FollowingMarkers, RecordsCountOnceTheirLineHasEnded) {
    const fs::path path = eegtest::freshFolder() / "markers.txt";
    MarkerFollower follower(path);
    int step = 0;
    for (const MarkerStep& s : GetParam().steps) {
        // An empty piece leaves the path untouched, which lets the first case look before the file
        // exists.
        if (!s.appended.empty()) eegtest::appendFile(path, s.appended);
        follower.look();
        SCOPED_TRACE("look " + std::to_string(++step));
        EXPECT_EQ(pairsOf(follower), s.markers);
        const std::string& error = follower.error();
        if (s.error.empty()) {
            EXPECT_EQ(error, "");
        } else {
            // The folder part of the path changes from run to run, so only the error's tail is
            // compared; this check keeps the subtraction below from wrapping under zero.
            ASSERT_GE(error.size(), s.error.size()) << error;
            EXPECT_EQ(error.substr(error.size() - s.error.size()), s.error);
        }
    }
}

const MarkerCase markerCases[] = {
    {"no file yet, then records", {{"", {}, ""}, {"1 0.5\n2 0.25\n", {{1, 0.5f}, {2, 0.25f}}, ""}}},
    {"a record without its line end waits",
     {{"1 0.5\n2 0.2", {{1, 0.5f}}, ""},
      {"5", {{1, 0.5f}}, ""},
      {"\n", {{1, 0.5f}, {2, 0.25f}}, ""}}},
    {"an integer alone waits for its value", {{"1 ", {}, ""}, {"\n", {}, ""}, {"0.75\n", {{1, 0.75f}}, ""}}},
    {"CR LF and the values as the analyser reads them",
     {{"1 -1\r\n2 0.1\r\n3 1e-1\r\n", {{1, -1.0f}, {2, 0.1f}, {3, 0.1f}}, ""}}},
    {"a refused record stops the reading with its line",
     {{"1 0.5\n\n2 abc\n3 0.5\n", {{1, 0.5f}},
       "markers.txt:3: marker record 2 does not read as an ordinal and a value"},
      {"4 0.5\n", {{1, 0.5f}}, "markers.txt:3: marker record 2 does not read as an ordinal and a value"}}},
};

INSTANTIATE_TEST_SUITE_P(MarkerFollower, FollowingMarkers, ::testing::ValuesIn(markerCases));

TEST(MarkerFollower, AFileMadeAgainIsReadFromItsStart) {
    const fs::path path = eegtest::freshFolder() / "markers.txt";
    eegtest::appendFile(path, "1 0.5\n2 0.5\n3 0.5\n");
    MarkerFollower follower(path);
    follower.look();
    ASSERT_EQ(follower.markers().size(), 3u);
    fs::remove(path);
    // The new file has 8 bytes where 18 were already read, so going on from the old position would
    // find nothing.
    eegtest::appendFile(path, "7 0.125\n");
    EXPECT_TRUE(follower.look());
    EXPECT_EQ(pairsOf(follower), (std::vector<std::pair<int, float>>{{7, 0.125f}}));
}

// Many looks over a file growing a record at a time give every record once.
TEST(MarkerFollower, AFileGrowingByPiecesGivesEveryRecordOnce) {
    const fs::path path = eegtest::freshFolder() / "markers.txt";
    MarkerFollower follower(path);
    std::string all;
    for (int k = 1; k <= 300; ++k) all += std::to_string(k) + " 0." + std::to_string(k % 10) + "\n";
    // Records take 6, 7 or 8 bytes, so pieces of 7 cut them at shifting places, inside numbers and
    // before line ends.
    for (std::size_t at = 0; at < all.size(); at += 7) {
        eegtest::appendFile(path, all.substr(at, 7));
        follower.look();
    }
    ASSERT_EQ(follower.markers().size(), 300u);
    for (int k = 1; k <= 300; ++k) {
        EXPECT_EQ(follower.markers()[k - 1].window, k);
        EXPECT_EQ(follower.markers()[k - 1].value, std::stof("0." + std::to_string(k % 10)));
    }
}

}  // namespace

namespace {

// Rewritten in place (the same identity), with as many bytes or more: the
// new records are read from the start, not taken for an addition.
TEST(MarkerFollower, AFileRewrittenWithoutShrinkingIsReadFromItsStart) {
    const fs::path path = eegtest::freshFolder() / "markers.txt";
    eegtest::writeFile(path, "1 0.5\n2 0.5\n");
    MarkerFollower follower(path);
    follower.look();
    ASSERT_EQ(follower.markers().size(), 2u);
    eegtest::writeFile(path, "3 0.7\n4 0.7\n");
    EXPECT_TRUE(follower.look());
    EXPECT_EQ(pairsOf(follower), (std::vector<std::pair<int, float>>{{3, 0.7f}, {4, 0.7f}}));
    eegtest::writeFile(path, "5 0.25\n6 0.25\n7 0.25\n");
    EXPECT_TRUE(follower.look());
    EXPECT_EQ(pairsOf(follower), (std::vector<std::pair<int, float>>{{5, 0.25f}, {6, 0.25f}, {7, 0.25f}}));
}

// A folder, a FIFO or a file that cannot be read in place of markers.txt is
// an error naming it, never an empty state, and the error goes once the
// file reads.
TEST(MarkerFollower, AMarkersFileThatCannotBeReadIsRefusedByNameUntilItReads) {
    const fs::path path = eegtest::freshFolder() / "markers.txt";
    enum Kind { FOLDER, FIFO, UNREADABLE };
    const std::pair<Kind, std::string> kinds[] = {{FOLDER, "a folder, not a regular file"},
                                                   {FIFO, "a FIFO, not a regular file"},
                                                   {UNREADABLE, "permission denied"}};
    for (const auto& [kind, why] : kinds) {
        SCOPED_TRACE(why);
        if (kind == FOLDER) fs::create_directories(path);
#ifndef _WIN32
        if (kind == FIFO) {
            ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
        }
#else
        if (kind == FIFO) continue;
#endif
        if (kind == UNREADABLE && !watchtest::makeUnreadable(path)) continue;
        MarkerFollower follower(path);
        EXPECT_TRUE(follower.look());
        EXPECT_EQ(follower.error(), "cannot read " + path.string() + ": " + why);
        EXPECT_FALSE(follower.look());
        fs::remove(path);
        eegtest::writeFile(path, "1 0.5\n");
        EXPECT_TRUE(follower.look());
        EXPECT_EQ(follower.error(), "");
        EXPECT_EQ(follower.markers().size(), 1u);
        fs::remove(path);
    }
}

// Two megabytes of markers: a look reads at most one of them.
TEST(MarkerFollower, ALookReadsAtMostAMegabyte) {
    const fs::path path = eegtest::freshFolder() / "markers.txt";
    std::string all;
    int count = 0;
    while (all.size() < 2u * 1024u * 1024u) all += std::to_string(++count % 1000) + " 0.5\n";
    eegtest::writeFile(path, all);
    MarkerFollower follower(path);
    follower.look();
    EXPECT_TRUE(follower.behind());
    EXPECT_LT(follower.markers().size(), static_cast<std::size_t>(count) * 6 / 10);
    int looks = 1;
    while (follower.behind() && looks < 10) {
        follower.look();
        ++looks;
    }
    EXPECT_EQ(follower.markers().size(), static_cast<std::size_t>(count));
    EXPECT_EQ(static_cast<std::size_t>(looks), (all.size() + 1024 * 1024 - 1) / (1024 * 1024));
}

}  // namespace
