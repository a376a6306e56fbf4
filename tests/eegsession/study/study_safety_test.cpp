// The study's own safeguards as units: a chart's axis bounded whatever its
// values, cells a spreadsheet cannot run, and the four files replaced as one
// through the staging journal, whatever step a kill or a failed write meets.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "../bids/dataset_files.h"
#include "bids/staging.h"
#include "frame/messages.h"
#include "process_runner.h"
#include "study/chart_axis.h"
#include "study/output_place.h"
#include "study/study_files.h"
#include "study/study_table.h"

namespace {

namespace fs = std::filesystem;

// Each case tests the two functions as a pair: the ticks are computed from the range that
// axisRange has just returned. A failed ASSERT leaves only this helper, so the caller's loop still
// goes on to its next case.
void expectBoundedAxis(double low, double high, double ceiling, const std::string& what) {
    const AxisRange range = axisRange(low, high, ceiling);
    // A NaN at either end fails here too, since every comparison with NaN is false.
    ASSERT_TRUE(range.low < range.high) << what << ": " << range.low << " " << range.high;
    EXPECT_TRUE(std::isfinite(range.low) && std::isfinite(range.high)) << what;
    const std::vector<double> ticks = axisTicks(range.low, range.high);
    EXPECT_GE(ticks.size(), 2u) << what;
    EXPECT_LE(ticks.size(), static_cast<std::size_t>(MAX_TICKS)) << what;
    // Strictly rising ticks rule out a step so small that adding it rounds back to the same
    // double.
    for (std::size_t k = 1; k < ticks.size(); ++k) EXPECT_LT(ticks[k - 1], ticks[k]) << what;
}

// The inputs go where plain arithmetic breaks: a width of zero or a few last places, a low of
// +infinity above a high of -infinity, and -DBL_MAX to DBL_MAX, whose width overflows to infinity.
// At 150 with a ceiling of 100, both values lie outside the allowed range.
TEST(ChartAxis, ARangeIsDrawnWhateverTheValues) {
    const double share = 0.8361794444570333;
    const double big = DBL_MAX;
    const struct {
        const char* what;
        double low;
        double high;
        double ceiling;
    } cases[] = {
        {"equal values", share, share, 1.0},
        {"one unit in the last place apart", share, std::nextafter(share, 2.0), 1.0},
        {"a few units apart", share, share + 4 * DBL_EPSILON, 1.0},
        {"equal zeros", 0.0, 0.0, 1.0},
        {"n/a only", std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(), 100.0},
        {"near the largest double", std::nextafter(big, 0.0), big, big},
        {"the whole double range", -big, big, big},
        {"values beyond the ceiling", 150.0, 150.0, 100.0},
        {"an ordinary range", 0.12, 0.61, 1.0},
    };
    for (const auto& c : cases) expectBoundedAxis(c.low, c.high, c.ceiling, c.what);
}

TEST(ChartAxis, TicksAreRoundStepsInsideTheRange) {
    // The comparison is exact. 3 * 0.2 gives 0.6000000000000001 in doubles while 3.0 / 5 gives
    // 0.6, so a change in how ticks are computed can fail here though the chart would look the
    // same.
    EXPECT_EQ(axisTicks(0.0, 1.0), (std::vector<double>{0.0, 0.2, 0.4, 0.6000000000000001, 0.8, 1.0}));
    // The ends of the range need not be ticks: with a step of 10, the first multiple inside 13 to
    // 61 is 20 and the last is 60.
    EXPECT_EQ(axisTicks(13.0, 61.0), (std::vector<double>{20.0, 30.0, 40.0, 50.0, 60.0}));
    EXPECT_EQ(axisTicks(0.5, 0.5), std::vector<double>{0.5});
    // Steps below the values' last place would repeat one tick forever.
    const std::vector<double> tiny = axisTicks(0.5, std::nextafter(0.5, 1.0));
    EXPECT_LE(tiny.size(), static_cast<std::size_t>(MAX_TICKS));
    // The width of this range is infinite in doubles, so a step derived from high - low alone
    // would be useless.
    EXPECT_LE(axisTicks(-DBL_MAX, DBL_MAX).size(), static_cast<std::size_t>(MAX_TICKS));
    EXPECT_TRUE(axisTicks(std::nan(""), 1.0).empty());
}

// Nearly equal values are one value, drawn with the room equal ones get.
TEST(ChartAxis, NearlyEqualValuesAreDrawnAroundTheirValue) {
    const double share = 0.4;
    const AxisRange equal = axisRange(share, share, 1.0);
    // Doubles near 0.4 lie about 5.6e-17 apart, so adding 2e-16 does give a different value, four
    // places up.
    const AxisRange near = axisRange(share, share + 2e-16, 1.0);
    EXPECT_NEAR(equal.low, 0.35, 1e-12);
    EXPECT_NEAR(equal.high, 0.45, 1e-12);
    EXPECT_NEAR(near.low, equal.low, 1e-12);
    EXPECT_NEAR(near.high, equal.high, 1e-12);
    // Values that are really apart get 6% of their width as room on each side: 0.5 * 0.06 = 0.03,
    // hence 0.17 and 0.73.
    const AxisRange apart = axisRange(0.2, 0.7, 1.0);
    EXPECT_NEAR(apart.low, 0.17, 1e-12);
    EXPECT_NEAR(apart.high, 0.73, 1e-12);
}

TEST(StudyCells, TextThatASpreadsheetWouldRunGetsAnApostrophe) {
    // The first character decides, unless the whole text is a plain number: -3 stays, while -1e
    // and -inf get the apostrophe. A leading tab or carriage return becomes a space and still gets
    // one, so the replacement must not hide it from the check. An empty cell becomes n/a.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"=1+1", "'=1+1"},
        {"=HYPERLINK(\"http://x\",\"y\")", "'=HYPERLINK(\"http://x\",\"y\")"},
        {"+x", "'+x"},
        {"-x", "'-x"},
        {"-", "'-"},
        {"@SUM(A1)", "'@SUM(A1)"},
        {"\tx", "' x"},
        {"\rx", "' x"},
        {"-inf", "'-inf"},
        {"-3", "-3"},
        {"+7", "+7"},
        {"-0.25e-3", "-0.25e-3"},
        {"-.5", "-.5"},
        {"-1e", "'-1e"},
        {"--1", "'--1"},
        {"a=b", "a=b"},
        {"n/a", "n/a"},
        {"", "n/a"},
    };
    for (const auto& c : cases) EXPECT_EQ(studyCell(c.first), c.second) << c.first;
}

// Valid UTF-8 passes unchanged, and a byte that is not part of any is read as Latin-1: FF becomes
// U+00FF, written C3 BF. Other control characters become their visible pictures, code plus U+2400,
// so 1B gives U+241B; DEL gives U+2421.
TEST(StudyCells, EveryByteMakesOneLineOfUtf8) {
    EXPECT_EQ(studyCell("a\tb\rc\nd"), "a b c d");
    EXPECT_EQ(studyCell("x\xFFy"), "x\xC3\xBFy");
    EXPECT_EQ(studyCell("caf\xE9"), "caf\xC3\xA9");
    EXPECT_EQ(studyCell("caf\xC3\xA9"), "caf\xC3\xA9");
    // The length is given because a plain literal would end at its zero byte. The expected text is
    // split so that the b is not read as one more hex digit of the escape.
    EXPECT_EQ(studyCell(std::string("a\0b", 3)), "a\xE2\x90\x80" "b");
    EXPECT_EQ(studyCell("a\x1B" "b\x7F"), "a\xE2\x90\x9B" "b\xE2\x90\xA1");
    for (int b = 0; b < 0x100; ++b) {
        const std::string cell = studyCell("a" + std::string(1, static_cast<char>(b)));
        for (const char c : cell) {
            // Where char is signed, bytes from 0x80 up are negative and would wrongly fail the
            // test against 0x20.
            const unsigned char u = static_cast<unsigned char>(c);
            EXPECT_TRUE(u >= 0x20 && u != 0x7F) << "byte " << b;
        }
    }
}

// Two runs whose four files all differ.
StudyData dataWith(const std::string& column) {
    // The values are matched to the fields by position, so a change to the order of StudyData's
    // fields must be followed here.
    return StudyData{{}, {}, 0, {column}, {}, std::string()};
}

const char* const FOUR_FILES[] = {"dataset_description.json", "study.tsv", "study.json", "study.html"};

// Comparing two of these maps compares names and contents at once, so a missing file counts as a
// difference too.
std::map<std::string, std::string> fourFilesIn(const fs::path& folder) {
    std::map<std::string, std::string> files;
    for (const auto& file : eegtest::datasetFiles(folder)) files[file.first] = file.second;
    return files;
}

// Run twice as the verb runs: the folder locked, the files written.
void writeRun(const fs::path& folder, const std::string& name) {
    // The folder is held before anything is written, and keep() is reached only if the writing did
    // not throw; otherwise the destructor runs without it.
    StudyFolder place(folder.parent_path() / "no dataset", folder);
    writeStudyFiles(dataWith(name), StudyOutput{folder, "file:///" + name, name});
    place.keep();
}

// A copy of the folder as a kill at this instant would leave it: the locks
// go with the process that held them, the rest stays.
void copyAsKilled(const fs::path& from, const fs::path& to) {
    fs::create_directories(to);
    for (const fs::directory_entry& entry : fs::directory_iterator(from)) {
        const std::string name = entry.path().filename().string();
        if (name == ".owner" || name == ".eegsession-study.lock") continue;
        if (entry.is_directory()) {
            copyAsKilled(entry.path(), to / name);
        } else {
            fs::copy_file(entry.path(), to / name);
        }
    }
}

// Every staging step of the second run leaves a snapshot of the folder. Each snapshot is then
// opened as a next run would open it, and must hold one complete set, never a mixture.
TEST(StudyFourFiles, AKillAtAnyStepLeavesTheOldFilesOrTheNewOnceTheNextRunLooks) {
    const fs::path root = eegtest::freshFolder();
    const fs::path folder = root / "study";
    writeRun(folder, "old");
    const auto old = fourFilesIn(folder);
    std::vector<fs::path> killed;
    std::vector<StagingStep> steps;
    observeStaging([&](StagingStep step, const fs::path&) {
        killed.push_back(root / ("killed-" + std::to_string(killed.size())));
        steps.push_back(step);
        // The snapshots lie beside the folder, not in it, so a copy never takes in earlier ones.
        copyAsKilled(folder, killed.back());
    });
    writeRun(folder, "new");
    // The observer holds references to this test's locals and would also record steps taken while
    // the snapshots are opened, growing the lists during the loop over them.
    observeStaging(nullptr);
    const auto fresh = fourFilesIn(folder);
    ASSERT_EQ(old.size(), 4u);
    // If a file were the same in both runs, a mixture of old and new could pass unnoticed.
    for (const char* name : FOUR_FILES) ASSERT_NE(old.at(name), fresh.at(name)) << name;
    int moves = 0;
    for (std::size_t k = 0; k < killed.size(); ++k) {
        // The count includes step k itself, so the snapshot taken at the very first move must
        // already end with the new files.
        if (steps[k] == StagingStep::Move) ++moves;
        ::testing::internal::CaptureStderr();
        { StudyFolder next(root / "no dataset", killed[k]); }
        ::testing::internal::GetCapturedStderr();
        // The folder was only opened and closed, with no study written, so the set found here is
        // the result of StudyFolder's own recovery.
        const auto files = fourFilesIn(killed[k]);
        EXPECT_TRUE(files == old || files == fresh) << "killed at step " << k << " after " << moves << " moves";
        // A kill after the list of moves was written ends with the new files.
        if (moves > 0) {
            EXPECT_TRUE(files == fresh) << "killed after move " << moves;
        }
    }
    EXPECT_EQ(moves, 8) << "each file's old one aside, then the new one in";
}

// A file whose write fails (seen when it is flushed to the disk): the run
// fails and the four files stay as they were, with nothing left beside them.
TEST(StudyFourFiles, AFailedWriteOfAnyFileLeavesTheOldFour) {
    const fs::path folder = eegtest::freshFolder() / "study";
    writeRun(folder, "old");
    const auto old = fourFilesIn(folder);
    for (const char* failing : FOUR_FILES) {
        observeStaging([failing](StagingStep step, const fs::path& path) {
            // The file is matched by its last path component, so the staged copy has to carry its
            // final name for the failure to strike.
            if (step == StagingStep::FlushFile && path.filename() == failing) failOn(path.string(), "disk full");
        });
        EXPECT_THROW(writeRun(folder, "new"), SessionError) << failing;
        observeStaging(nullptr);
        EXPECT_TRUE(fourFilesIn(folder) == old) << failing;
    }
}

// Both holders live in one process, so the lock must also refuse a second one there; POSIX fcntl
// record locks, which belong to the process, would let it through.
TEST(StudyFourFiles, ASecondRunIntoTheFolderIsRefusedWhileOneLives) {
    const fs::path folder = eegtest::freshFolder() / "study";
    StudyFolder first(folder.parent_path() / "no dataset", folder);
    try {
        StudyFolder second(folder.parent_path() / "no dataset", folder);
        ADD_FAILURE() << "two runs held the folder";
    } catch (const SessionError& error) {
        // The error names the folder the user gave, not the lock file within it.
        EXPECT_EQ(error.file(), folder.string());
        EXPECT_STREQ(error.what(), "another study is writing into this folder; try again once it has ended");
    }
}

}  // namespace
