// The dropped signal on the page: the clause under the title with the total
// and its share of the clock time, and a mark at the onset of each window
// that lost more than 1 s, from the windows' file times as the tests set them.
#include "view/page_dropped.h"

#include <gtest/gtest.h>

#include "local_clock.h"
#include "page_markup.h"
#include "process_runner.h"
#include "session_fixture.h"
#include "signal_windows.h"
#include "view/page.h"

namespace {

using pagemarkup::elements;

PageInput pageOf(const PageSignal* signal) {
    PageInput input{};
    input.sessionName = "dropped";
    input.markersName = "markers.txt";
    input.markers.assign(6, 0.5f);
    input.thresholds = defaultThresholds();
    input.signal = signal;
    return input;
}

TEST(DroppedOnThePage, TotalShareAndAMarkPerWindowThatLostMoreThanASecond) {
    const std::filesystem::path session = eegtest::freshFolder();
    eegtest::writeSignalWindows(session, {{{10, 50}}, 0, 0}, {5120, 5120, 5120, 5120, 2560});
    // w1 made now: unknown; w2 0.5 s, w3 3.7 s, w4 0.9 s, w5 1.6 s dropped.
    eegtest::closeWindowsAt(session, 1.7e9, {0, 10.5, 24.2, 35.1, 41.7});
    const PageSignal signal = readPageSignal(session, {});
    const std::string page = renderPage(pageOf(&signal));
    // 6.7 s of 41.7 s of the clock.
    EXPECT_NE(page.find(" \xC2\xB7 about 7 s of poor signal dropped, 16.1% of the clock time "
                        "(a brown tick under the time axis at each of the 2 windows with more than 1 s)</p>"),
              std::string::npos);
    const std::vector<std::string> marks = elements(page, "path", "dropped-mark");
    ASSERT_EQ(marks.size(), 2u);
    EXPECT_NE(marks[0].find("<title>w3 from 20 s: about 4 s of poor signal dropped</title>"),
              std::string::npos) << marks[0];
    EXPECT_NE(marks[1].find("<title>w5 from 40 s: about 2 s of poor signal dropped</title>"),
              std::string::npos) << marks[1];
    const ChartAxis axis{56, 1000, 60, 1120};
    EXPECT_EQ(droppedMarks(&signal, axis, 300).substr(0, 50),
              "<path class=\"dropped-mark\" d=\"M387.8 300h3v8h-3z\">");
}

// Whole seconds, so the times are exact: w2 lost exactly 1 s, which is not
// more than 1 s, and w3 3 s; 4 s of 24 s is 16.67%, a tenth that rounds up.
TEST(DroppedOnThePage, ExactlyOneSecondIsNotMarkedAndTheShareIsRounded) {
    const eegtest::LocalZone zone(eegtest::kAheadOfUtc);
    const std::filesystem::path session = eegtest::freshFolder();
    eegtest::writeSignalWindows(session, {{{10, 50}}, 0, 0}, {5120, 5120, 5120});
    const int closed[] = {0, 11, 24};
    for (int k = 0; k < 3; ++k) {
        ASSERT_TRUE(eegtest::setModified(session / "window_files" / ("w" + std::to_string(k + 1)),
                                         eegtest::LocalTime{2026, 3, 4, 5, 6, 7 + closed[k]}));
    }
    const PageSignal signal = readPageSignal(session, {});
    const std::string sentence = droppedSentence(&signal);
    EXPECT_EQ(sentence.substr(0, sentence.find(" (")),
              " \xC2\xB7 about 4 s of poor signal dropped, 16.7% of the clock time");
    const std::vector<std::string> marks = elements(renderPage(pageOf(&signal)), "path", "dropped-mark");
    ASSERT_EQ(marks.size(), 1u);
    EXPECT_NE(marks[0].find("<title>w3 from 20 s: about 3 s of poor signal dropped</title>"),
              std::string::npos) << marks[0];
}

// A window whose times are unknown counts for nothing, whatever its figures hold.
TEST(DroppedOnThePage, AWindowOfUnknownTimesIsNeitherCountedNorMarked) {
    PageSignal signal{3, 1, {}, {}, {}};
    signal.clock.windows = {{false, 30, 20}, {true, 14, 4}, {true, 10, 0}};
    signal.clock.droppedSeconds = 4;
    signal.clock.wallSeconds = 24;
    PageSignal cleared = signal;
    cleared.clock.windows[0] = {false, 0, 0};
    EXPECT_EQ(droppedSentence(&signal), droppedSentence(&cleared));
    const ChartAxis axis{56, 1000, 30, 1120};
    const std::string marks = droppedMarks(&signal, axis, 300);
    EXPECT_EQ(marks.find("<title>w1 "), std::string::npos) << marks;
    EXPECT_NE(marks.find("<title>w2 from 10 s: about 4 s of poor signal dropped</title>"),
              std::string::npos) << marks;
}

TEST(DroppedOnThePage, WindowsWrittenAtSpeedSayTheTimeIsUnknown) {
    const std::filesystem::path session = eegtest::freshFolder();
    eegtest::writeSignalWindows(session, {{{10, 50}}, 0, 0}, {5120, 5120, 2000});
    eegtest::closeWindowsAt(session, 1.7e9, {0, 0.01, 0.02});
    const PageSignal signal = readPageSignal(session, {});
    const std::string page = renderPage(pageOf(&signal));
    EXPECT_NE(page.find("the window files' times are not a live recording's (a copy, or a "
                        "stand-in at speed): dropped signal unknown</p>"),
              std::string::npos);
    EXPECT_TRUE(elements(page, "path", "dropped-mark").empty());
    EXPECT_EQ(droppedSentence(nullptr), "");
}

TEST(DroppedOnThePage, NothingDroppedIsSaidAsZero) {
    const std::filesystem::path session = eegtest::freshFolder();
    eegtest::writeSignalWindows(session, {{{10, 50}}, 0, 0}, {5120, 5120});
    eegtest::closeWindowsAt(session, 1.7e9, {0, 10});
    const PageSignal signal = readPageSignal(session, {});
    EXPECT_EQ(droppedSentence(&signal), " \xC2\xB7 about 0 s of poor signal dropped, 0.0% of the clock time");
}

}  // namespace
