// A real browser on the view's pages: Debian's chromium, headless, draws the
// bundled example's page to a PNG that must show a picture (an empty page,
// drawn the same way, must not), draws the signal panel when the example has
// window files, and prints the example (with and without windows) and a
// day's page on one landscape page each.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>

#include "headless_chromium.h"
#include "png_picture.h"
#include "process_runner.h"
#include "signal_windows.h"

namespace {

namespace fs = std::filesystem;
using eegtest::readFile;

const fs::path kSource = EEG_SOURCE_DIR;
const unsigned kWidth = 1280, kHeight = 900;

fs::path chromiumOrFail() {
    const fs::path chromium = eegtest::findChromium();
    EXPECT_FALSE(chromium.empty())
        << "no chromium on PATH; install Debian's chromium (scripts/install-deps.sh) or name "
           "the browser in EEG_CHROMIUM";
    return chromium;
}

// The page of `session` (a folder in `folder`), written by eegsession view.
fs::path pageOf(const fs::path& folder, const std::string& session) {
    const eegtest::RunResult run =
        eegtest::runProgram(EEGSESSION_PROGRAM, folder, "", {"view", session, "-o", session + ".html"});
    EXPECT_EQ(run.status, 0) << eegtest::standardErrorOf(folder);
    return folder / (session + ".html");
}

fs::path exampleSession(const fs::path& folder, const std::string& name = "example") {
    fs::create_directories(folder / name);
    for (const char* file : {"markers.txt", "intervals.txt", "TAV_statistics.txt"}) {
        fs::copy_file(kSource / "examples" / file, folder / name / file);
    }
    return pageOf(folder, name);
}

// The example with an hour of windows: alpha, theta and a little beta over noise.
fs::path exampleWithWindows(const fs::path& folder) {
    std::vector<int> lines(359, 5120);
    lines.push_back(700);
    eegtest::writeSignalWindows(folder / "signal", {{{10, 30}, {6, 10}, {21, 4}}, 0, 8}, lines);
    return exampleSession(folder, "signal");
}

// A day: 8,640 markers (some invalid, some beyond 1), 99 intervals and the
// analyser's report on them.
fs::path daySession(const fs::path& folder) {
    const fs::path day = folder / "day";
    fs::create_directories(day);
    std::string markers, intervals;
    for (int k = 1; k <= 8640; ++k) {
        const double value = 0.5 + 0.55 * std::sin(k / 40.0);
        char line[40];
        std::snprintf(line, sizeof line, "%d %.4f\n", k, k % 29 == 0 ? -2.0 : value);
        markers += line;
    }
    for (int k = 0; k < 99; ++k) {
        intervals += std::to_string(k * 870 + 100) + " " + std::to_string(k * 870 + 700) +
                     " 1 1 0 0 task " + std::to_string(k + 1) + "\n";
    }
    eegtest::writeFile(day / "markers.txt", markers);
    eegtest::writeFile(day / "intervals.txt", intervals);
    EXPECT_EQ(eegtest::runProgram(BANDSTATS_EXE, day, "\n\n\n\n\n\n").status, 0);
    return pageOf(folder, "day");
}

PictureSummary screenshot(const fs::path& chromium, const fs::path& folder, const fs::path& page) {
    const fs::path png = folder / (page.stem().string() + ".png");
    const eegtest::BrowserRun run =
        eegtest::runHeadless(chromium, folder, page,
                             {"--screenshot=" + png.string(),
                              "--window-size=" + std::to_string(kWidth) + "," +
                                  std::to_string(kHeight),
                              "--hide-scrollbars"});
    EXPECT_TRUE(run.finished && run.status == 0) << run.log;
    EXPECT_TRUE(fs::exists(png)) << run.log;
    return summarisePng(fs::exists(png) ? readFile(png) : std::string());
}

TEST(Browser, DrawsTheExamplesPage) {
    const fs::path chromium = chromiumOrFail();
    ASSERT_FALSE(chromium.empty());
    const fs::path folder = eegtest::freshFolder();
    const PictureSummary picture = screenshot(chromium, folder, exampleSession(folder));
    ASSERT_TRUE(picture.decoded) << picture.problem;
    EXPECT_EQ(picture.width, kWidth);
    EXPECT_EQ(picture.height, kHeight);
    const double pixels = static_cast<double>(kWidth) * kHeight;
    // Chart, spans, labels and bars cover far more than a twentieth of the
    // window, in many colours (the intervals' alone are five).
    EXPECT_GT(static_cast<double>(picture.pixelsOffBackground), pixels / 20);
    EXPECT_GE(picture.distinctColours, 64u);
}

// The panel adds the spectrogram's colours and its lines under the chart.
TEST(Browser, DrawsTheSignalPanelWhenThereAreWindows) {
    const fs::path chromium = chromiumOrFail();
    ASSERT_FALSE(chromium.empty());
    const fs::path folder = eegtest::freshFolder();
    const PictureSummary without = screenshot(chromium, folder, exampleSession(folder));
    const PictureSummary with = screenshot(chromium, folder, exampleWithWindows(folder));
    ASSERT_TRUE(without.decoded && with.decoded) << without.problem << with.problem;
    EXPECT_GT(static_cast<double>(with.pixelsOffBackground),
              static_cast<double>(without.pixelsOffBackground) + kWidth * 100.0);
}

// The same check on an empty page, so that it is known to tell the two apart.
TEST(Browser, AnEmptyPageDrawsBlank) {
    const fs::path chromium = chromiumOrFail();
    ASSERT_FALSE(chromium.empty());
    const fs::path folder = eegtest::freshFolder();
    eegtest::writeFile(folder / "empty.html",
                       "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>empty</title>"
                       "</head><body></body></html>\n");
    const PictureSummary picture = screenshot(chromium, folder, folder / "empty.html");
    ASSERT_TRUE(picture.decoded) << picture.problem;
    EXPECT_EQ(picture.pixelsOffBackground, 0u);
    EXPECT_EQ(picture.distinctColours, 1u);
}

// Pages and the size of the first, from the PDF the browser prints.
struct Printed {
    int pages;
    double width;
    double height;
};

Printed printed(const std::string& pdf) {
    Printed result{0, 0, 0};
    const std::size_t count = pdf.find("/Count ");
    if (count != std::string::npos) result.pages = std::atoi(pdf.c_str() + count + 7);
    const std::size_t box = pdf.find("/MediaBox [");
    if (box != std::string::npos) {
        std::sscanf(pdf.c_str() + box, "/MediaBox [%*f %*f %lf %lf", &result.width, &result.height);
    }
    return result;
}

TEST(Browser, PrintsTheExampleWithAndWithoutWindowsAndADayOnOneLandscapePageEach) {
    const fs::path chromium = chromiumOrFail();
    ASSERT_FALSE(chromium.empty());
    const fs::path folder = eegtest::freshFolder();
    for (const fs::path& page : {exampleSession(folder), exampleWithWindows(folder), daySession(folder)}) {
        const fs::path pdf = folder / (page.stem().string() + ".pdf");
        const eegtest::BrowserRun run = eegtest::runHeadless(
            chromium, folder, page, {"--print-to-pdf=" + pdf.string(), "--no-pdf-header-footer"});
        ASSERT_TRUE(run.finished && run.status == 0) << run.log;
        const Printed result = printed(fs::exists(pdf) ? readFile(pdf) : std::string());
        EXPECT_EQ(result.pages, 1) << page;
        EXPECT_GT(result.width, result.height) << page;
    }
}

}  // namespace
