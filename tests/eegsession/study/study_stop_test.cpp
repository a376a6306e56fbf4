// Ctrl+C while the dataset is read: the study stops before anything is
// written, with the message every verb gives.
#include <gtest/gtest.h>

#include <csignal>

#include "frame/interruption.h"
#include "frame/messages.h"
#include "process_runner.h"
#include "study/study_reading.h"
#include "study_dataset.h"

namespace {

namespace fs = std::filesystem;

// One readable recording is built and read once without interruption, so that the later failure is
// not the dataset's. The watch is then set, SIGINT raised in this process, and the same reading
// must end in a SessionError with the folder unchanged.
TEST(StudyStopped, CtrlCStopsTheReadingWithNothingWritten) {
    const fs::path dataset = eegtest::freshFolder() / "dataset";
    eegtest::addForeignRecording(dataset, "01",
                                 {"", "1", 4, {eegtest::eegSignal("Fz", 512, [](long long k) {
                                      return static_cast<std::int16_t>(k % 300);
                                  })}},
                                 "Fz\tEEG\tuV\n", "0\t4\trest\n");
    eegtest::writeFile(dataset / "dataset_description.json", "{\"Name\": \"d\", \"BIDSVersion\": \"1.9.0\"}\n");
    const StudySettings settings{{12, 1.0f / 3.0f, 2.0f / 3.0f}, INSIDE_INTERVAL, NO_REJECTION, "", {}};
    EXPECT_EQ(readStudy(dataset, settings).recordingsRead, 1);
    // Without the watch in place first, the SIGINT raised below would take its default action and
    // end the test program.
    watchForInterruption();
    std::raise(SIGINT);
    try {
        readStudy(dataset, settings);
        ADD_FAILURE() << "read on in spite of the interruption";
    } catch (const SessionError& error) {
        EXPECT_STREQ(error.what(), "interrupted; nothing was written");
    }
    // Signal handling belongs to the whole process, so it is put back for the tests that run after
    // this one.
    clearInterruption();
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
    EXPECT_EQ(eegtest::namesIn(dataset), (std::vector<std::string>{"dataset_description.json", "sub-01"}));
}

}  // namespace
