// The add in the test process, where the clock and the zone are the test's:
// acq_time written with two digits for every field, whether the start is
// given or taken from w1's modification time; and the scans file of a
// subject's session keeping a row for each of its recordings.
#include <gtest/gtest.h>

#include <string>

#include "bids/bids_add.h"
#include "bids/bids_sidecars.h"
#include "dataset_files.h"
#include "frame/messages.h"
#include "local_clock.h"
#include "process_runner.h"
#include "session_fixture.h"

namespace {

namespace fs = std::filesystem;
using eegtest::readFile;

// Hours, minutes, days and months take values on both sides of ten, because padding matters only
// below it: a 9 must come out as "09" while a 10 stays "10". The last two cases swap nines and
// tens between neighbouring fields, so a field printed in another's place would also show.
TEST(AcquisitionTime, EveryFieldHasItsLeadingZeros) {
    const struct {
        EdfStart start;
        const char* text;
    } cases[] = {
        {{2027, 3, 4, 5, 6, 7}, "2027-03-04T05:06:07"},
        {{1985, 1, 1, 0, 0, 0}, "1985-01-01T00:00:00"},
        {{2084, 12, 31, 23, 59, 59}, "2084-12-31T23:59:59"},
        {{2026, 10, 9, 9, 10, 9}, "2026-10-09T09:10:09"},
        {{2030, 9, 10, 10, 9, 10}, "2030-09-10T10:09:10"},
    };
    for (const auto& c : cases) EXPECT_EQ(acquisitionTime(c.start), c.text);
}

// The shared session as `name` into `dataset`, started at `start` (or w1's
// time when empty).
void add(const fs::path& session, const fs::path& dataset, const RecordingName& name,
         const char* start, bool replace = false) {
    // The values go by position, so they must keep the order in which BidsRequest declares its
    // members. A null `start` becomes an empty optional and parseStart is not called for it.
    const BidsRequest request{session, {session / "markers.txt", false}, dataset, name,
                              std::nullopt, std::nullopt,
                              start == nullptr ? std::nullopt : parseStart(start),
                              "EEG", false, replace};
    ::testing::internal::CaptureStderr();
    // A SessionError becomes a recorded failure and does not leave the function, so the capture
    // below is still ended. GoogleTest allows one stderr capture at a time, and one left open
    // would break the next call of this helper.
    try {
        addRecording(request);
    } catch (const SessionError& error) {
        ADD_FAILURE() << error.file() << ": " << error.what();
    }
    ::testing::internal::GetCapturedStderr();
}

// The path starts at eeg/ because a row names its recording relative to the folder that holds the
// scans file.
std::string scansRow(const std::string& base, const std::string& time) {
    return "eeg/" + base + "_eeg.edf\t" + time + "\n";
}

TEST(BidsScans, WithoutAStartTheFirstWindowsLocalTimeLessTenSecondsIsTheAcquisition) {
    // The zone object lives to the end of the test, so the modification time is set and the
    // recording added under the same local zone.
    const eegtest::LocalZone zone(eegtest::kAheadOfUtc);
    const fs::path folder = eegtest::freshFolder();
    eegtest::writeSharedSession(folder / "session");
    // An assertion that stops the test, since the row expected below rests on this time: 05:06:17
    // less ten seconds is 05:06:07.
    ASSERT_TRUE(eegtest::setModified(folder / "session" / "window_files" / "w1",
                                     {2026, 3, 4, 5, 6, 17}));
    add(folder / "session", folder / "ds", {"01", "", "rest", ""}, nullptr);
    EXPECT_EQ(readFile(folder / "ds" / "sub-01" / "sub-01_scans.tsv"),
              "filename\tacq_time\n" + scansRow("sub-01_task-rest", "2026-03-04T05:06:07"));
}

// The adds come in neither name nor time order: run 2, run 1, then oddball. The rows must still
// stand sorted by file name, with oddball before rest and run 1 before run 2. Session b and the
// recording without a session each get a scans file of their own.
TEST(BidsScans, EveryRecordingOfASubjectsSessionKeepsItsRow) {
    const fs::path folder = eegtest::freshFolder();
    eegtest::writeSharedSession(folder / "session");
    const fs::path ds = folder / "ds";
    add(folder / "session", ds, {"01", "a", "rest", "2"}, "2027-01-02 03:04:05");
    add(folder / "session", ds, {"01", "a", "rest", "1"}, "2027-01-02 02:00:00");
    add(folder / "session", ds, {"01", "a", "oddball", ""}, "2027-01-02 04:00:00");
    add(folder / "session", ds, {"01", "b", "rest", ""}, "2027-02-01 09:00:00");
    // With an empty session there is no ses- folder, so this row goes to the scans file directly
    // under sub-01.
    add(folder / "session", ds, {"01", "", "rest", ""}, "2027-03-01 09:00:00");
    const std::string sessionA =
        "filename\tacq_time\n" +
        scansRow("sub-01_ses-a_task-oddball", "2027-01-02T04:00:00") +
        scansRow("sub-01_ses-a_task-rest_run-1", "2027-01-02T02:00:00") +
        scansRow("sub-01_ses-a_task-rest_run-2", "2027-01-02T03:04:05");
    EXPECT_EQ(readFile(ds / "sub-01" / "ses-a" / "sub-01_ses-a_scans.tsv"), sessionA);
    EXPECT_EQ(readFile(ds / "sub-01" / "ses-b" / "sub-01_ses-b_scans.tsv"),
              "filename\tacq_time\n" + scansRow("sub-01_ses-b_task-rest", "2027-02-01T09:00:00"));
    EXPECT_EQ(readFile(ds / "sub-01" / "sub-01_scans.tsv"),
              "filename\tacq_time\n" + scansRow("sub-01_task-rest", "2027-03-01T09:00:00"));
    // A recording replaced changes its own row and no other.
    add(folder / "session", ds, {"01", "a", "rest", "1"}, "2027-01-03 07:08:09", true);
    // Only the time of run 1 differs from `sessionA`. Its new time is the latest of the three, yet
    // the row stays in the middle, as rows are ordered by name.
    EXPECT_EQ(readFile(ds / "sub-01" / "ses-a" / "sub-01_ses-a_scans.tsv"),
              "filename\tacq_time\n" +
                  scansRow("sub-01_ses-a_task-oddball", "2027-01-02T04:00:00") +
                  scansRow("sub-01_ses-a_task-rest_run-1", "2027-01-03T07:08:09") +
                  scansRow("sub-01_ses-a_task-rest_run-2", "2027-01-02T03:04:05"));
    // Six adds for one subject, one of them a replacement, leave a single row here.
    EXPECT_EQ(readFile(ds / "participants.tsv"), "participant_id\nsub-01\n");
}

}  // namespace
