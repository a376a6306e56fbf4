// The order in which a commit reaches the disk, as the staging code reports
// it: every staged file and folder flushed before the list of moves is
// written, the list flushed before the first move, and the dataset's folders
// that the moves changed flushed after the last. Checked for a commit of
// hand-made files and for a whole add of the shared session.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "bids/bids_add.h"
#include "output/staging.h"
#include "dataset_files.h"
#include "process_runner.h"
#include "session_fixture.h"

namespace {

namespace fs = std::filesystem;
using eegtest::writeMakingFolders;

struct Step {
    StagingStep step;
    std::string path;  // lexically normal, so that separators compare alike
};

// Records every step of the commits made while it lives.
class StepLog {
  public:
    StepLog() {
        observeStaging([this](StagingStep step, const fs::path& path) {
            steps.push_back({step, path.lexically_normal().string()});
        });
    }
    ~StepLog() { observeStaging(nullptr); }
    StepLog(const StepLog&) = delete;
    StepLog& operator=(const StepLog&) = delete;

    // Where the first step of this kind on `path` is; steps.size() if none.
    std::size_t first(StagingStep step, const fs::path& path) const {
        const std::string wanted = path.lexically_normal().string();
        for (std::size_t k = 0; k < steps.size(); ++k) {
            if (steps[k].step == step && steps[k].path == wanted) return k;
        }
        return steps.size();
    }

    std::size_t firstOfKind(StagingStep step) const {
        for (std::size_t k = 0; k < steps.size(); ++k) {
            if (steps[k].step == step) return k;
        }
        return steps.size();
    }

    std::size_t lastOfKind(StagingStep step) const {
        std::size_t last = steps.size();
        for (std::size_t k = 0; k < steps.size(); ++k) {
            if (steps[k].step == step) last = k;
        }
        return last;
    }

    std::size_t count(StagingStep step) const {
        return static_cast<std::size_t>(std::count_if(
            steps.begin(), steps.end(), [step](const Step& s) { return s.step == step; }));
    }

    std::vector<Step> steps;
};

// The list once written, flushed, its folder flushed, and only then a move.
void expectListBeforeMoves(const StepLog& log) {
    ASSERT_EQ(log.count(StagingStep::ListWritten), 1u);
    const std::size_t list = log.firstOfKind(StagingStep::ListWritten);
    const fs::path moves = log.steps[list].path;
    EXPECT_EQ(moves.filename(), "moves");
    const std::size_t listFlushed = log.first(StagingStep::FlushFile, moves);
    const std::size_t folderFlushed = log.first(StagingStep::FlushFolder, moves.parent_path());
    const std::size_t firstMove = log.firstOfKind(StagingStep::Move);
    ASSERT_LT(firstMove, log.steps.size()) << "nothing moved";
    EXPECT_LT(list, listFlushed);
    EXPECT_LT(listFlushed, firstMove);
    EXPECT_LT(folderFlushed, firstMove);
}

// `relative` staged: its file and every folder up to files/ flushed before
// the list, each folder after what it holds.
void expectStagedFlushedBeforeList(const StepLog& log, const fs::path& files,
                                   const std::string& relative) {
    const std::size_t list = log.firstOfKind(StagingStep::ListWritten);
    const std::size_t file = log.first(StagingStep::FlushFile, files / relative);
    EXPECT_LT(file, list) << relative << " not flushed before the list of moves";
    std::size_t inner = file;
    for (fs::path folder = (files / relative).parent_path();; folder = folder.parent_path()) {
        const std::size_t flushed = log.first(StagingStep::FlushFolder, folder);
        EXPECT_LT(flushed, list) << folder << " not flushed before the list of moves";
        EXPECT_GT(flushed, inner) << folder << " flushed before what it holds";
        inner = flushed;
        if (folder.lexically_normal() == files.lexically_normal()) break;
    }
}

TEST(StagingOrder, EveryStagedFileIsOnTheDiskBeforeTheListAndTheListBeforeAMove) {
    const fs::path dataset = eegtest::freshFolder();
    writeMakingFolders(dataset / "sub-01" / "eeg" / "a.txt", "old a");
    writeMakingFolders(dataset / "participants.tsv", "old table");
    const std::vector<std::string> staged = {"participants.tsv", "sub-01/eeg/a.txt",
                                             "sub-01/eeg/b.txt", "sub-02/eeg/c.txt",
                                             "sub-02/sub-02_scans.tsv"};
    StepLog log;
    fs::path files;
    {
        Staging staging(dataset);
        for (const std::string& relative : staged) {
            const fs::path path = staging.stagedPath(relative);
            writeMakingFolders(path, "new " + relative);
            files = path.parent_path();
            for (auto k = std::count(relative.begin(), relative.end(), '/'); k > 0; --k) {
                files = files.parent_path();
            }
        }
        staging.commit({}, {});
    }
    expectListBeforeMoves(log);
    for (const std::string& relative : staged) expectStagedFlushedBeforeList(log, files, relative);
    EXPECT_EQ(log.count(StagingStep::FlushFile), staged.size() + 1);
    EXPECT_EQ(eegtest::readFile(dataset / "sub-02" / "eeg" / "c.txt"), "new sub-02/eeg/c.txt");
    // The folders whose entries changed, after the last move.
    const std::size_t lastMove = log.lastOfKind(StagingStep::Move);
    for (const fs::path& folder : {dataset, dataset / "sub-01" / "eeg"}) {
        const std::size_t flushed = log.first(StagingStep::FlushFolder, folder);
        EXPECT_LT(flushed, log.steps.size()) << folder << " not flushed";
        EXPECT_GT(flushed, lastMove) << folder;
    }
}

// The add of a session to a new dataset: every file the dataset then holds
// was staged, and each was flushed before the list.
TEST(StagingOrder, AnAddFlushesEveryFileOfTheRecordingBeforeTheList) {
    const fs::path folder = eegtest::freshFolder();
    eegtest::writeSharedSession(folder / "session");
    const fs::path dataset = folder / "ds";
    for (const char* subject : {"01", "02"}) {
        StepLog log;
        const BidsRequest request{folder / "session",
                                  {folder / "session" / "markers.txt", false},
                                  dataset,
                                  {subject, "", "rest", ""},
                                  50,
                                  std::nullopt,
                                  parseStart(eegtest::SHARED_SESSION_START),
                                  "EEG",
                                  true,
                                  false};
        const auto before = eegtest::datasetFiles(dataset);
        ::testing::internal::CaptureStderr();
        addRecording(request);
        ::testing::internal::GetCapturedStderr();
        expectListBeforeMoves(log);
        ASSERT_EQ(log.count(StagingStep::ListWritten), 1u);
        const fs::path files =
            fs::path(log.steps[log.firstOfKind(StagingStep::ListWritten)].path).parent_path() /
            "files";
        std::size_t changed = 0;
        for (const auto& file : eegtest::datasetFiles(dataset)) {
            if (file.first.back() == '/') continue;
            const auto old = before.find(file.first);
            if (old != before.end() && old->second == file.second) continue;
            ++changed;
            expectStagedFlushedBeforeList(log, files, file.first);
        }
        // The EDF file and its three sidecars, the source's markers, intervals
        // and two windows, the scans file and the participants' table; the
        // first add also the description, README and the two dictionaries.
        EXPECT_EQ(changed, std::string(subject) == "01" ? 14u : 10u) << subject;
    }
}

}  // namespace
