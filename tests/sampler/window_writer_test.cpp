// The window writer against the scripted headset. The loop ends only on a
// file failure or an interrupt, and the interrupt sticks for the rest of a
// process, so each run happens in a child process; the parent then reads the
// console text and the window files it left.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "fake_headset.h"
#include "full_disk.h"
#include "headset.h"
#include "platform.h"
#include "process_runner.h"
#include "window_writer.h"

namespace {

namespace fs = std::filesystem;
using eegtest::textMode;
using fakeheadset::Packet;
using fakeheadset::sample;

struct Recorded {
    std::string console;
    std::vector<std::string> windows;  // w1, w2, ... as far as they exist
    std::vector<long long> sizesOnDisk;  // of the watched window before each read
};

// Takes the path from the program's own formatter, so these tests follow its naming. The path is
// relative and counts on SetUp having changed the current folder.
std::string windowPath(int window) {
    char path[64];
    formatWindowPath(path, sizeof path, window);
    return path;
}

// Builds the expected window text from the written values: each gets a tab, a 0 and the platform's
// line end.
std::string lines(const std::vector<std::string>& values) {
    std::string text;
    for (const std::string& value : values) text += value + "\t0\n";
    return textMode(text);
}

std::string repeatedLine(const std::string& value, int count) {
    return lines(std::vector<std::string>(static_cast<std::size_t>(count), value));
}

// Quality is left to the default of sample(), which the writer accepts as good.
std::vector<Packet> goodSamples(int count, float raw) {
    return std::vector<Packet>(static_cast<std::size_t>(count), sample(raw));
}

// Takes `first` by value and appends to that copy, so a test can chain stretches of packets in the
// order in which they are delivered.
std::vector<Packet> operator+(std::vector<Packet> first, const std::vector<Packet>& rest) {
    first.insert(first.end(), rest.begin(), rest.end());
    return first;
}

class WindowWriter : public ::testing::Test {
protected:
    // Changes the current folder of the whole test process; the relative window paths and
    // console.txt all resolve against it.
    void SetUp() override {
        fs::current_path(eegtest::freshFolder());
        fs::create_directory("window_files");
    }

    // Runs the loop over `packets` until they are used up (then the fake
    // raises the interrupt) or a file fails, and expects that way of ending.
    Recorded record(const std::vector<Packet>& packets, Acquisition expected,
                    const std::string& watchedFile = "") {
        fakeheadset::Script script;
        script.packets = packets;
        script.watchedFile = watchedFile;
        script.answeringPorts = {3};
        fakeheadset::load(script);
        EXPECT_EXIT(
            {
                if (std::freopen("console.txt", "w", stdout) == nullptr) std::exit(90);
                installInterruptHandler();
                TG_Connect(7, "\\\\.\\COM3", 57600, 0);
                const Acquisition result = acquireWindows(7);
                // _Exit flushes no stream: what is on disk is what the writer closed.
                std::fflush(stdout);
                if (std::FILE* sizes = std::fopen("sizes.txt", "w")) {
                    for (const long long size : fakeheadset::calls().sizesOnDisk) {
                        std::fprintf(sizes, "%lld\n", size);
                    }
                    std::fclose(sizes);
                }
                std::_Exit(result == Acquisition::Interrupted ? 10 : 11);
            },
            ::testing::ExitedWithCode(expected == Acquisition::Interrupted ? 10 : 11), "");
        Recorded recorded{eegtest::readFile("console.txt"), {}, {}};
        std::ifstream sizes("sizes.txt");
        for (long long size = 0; sizes >> size;) recorded.sizesOnDisk.push_back(size);
        for (int k = 1; fs::is_regular_file(windowPath(k)); ++k) {
            recorded.windows.push_back(eegtest::readFile(windowPath(k)));
        }
        return recorded;
    }
};

TEST_F(WindowWriter, ConvertsCountsToMicrovoltsInSinglePrecisionFirst) {
    struct Conversion {
        float raw;
        const char* written;
    };
    // One count is 0.2197265625 microvolts: 100 gives 21.97265625 and so 21.97. The count 128
    // gives exactly 28.125, a tie that is written as 28.12.
    const Conversion table[] = {
        {100.0f, "21.97"},       {-100.0f, "-21.97"},   {1.0f, "0.22"},
        {-1.0f, "-0.22"},        {128.0f, "28.12"},     {0.0f, "0.00"},
        {3.0f, "0.66"},          {32767.0f, "7199.78"}, {-32768.0f, "-7200.00"},
        {1000000.0f, "219726.56"},
        // The product with 10^6 rounds to single precision: in double it would be 2712673.39.
        {12345678.0f, "2712673.38"},
    };
    std::vector<Packet> packets;
    std::vector<std::string> expected;
    for (const Conversion& c : table) {
        packets.push_back(sample(c.raw));
        expected.push_back(c.written);
    }
    const Recorded run = record(packets, Acquisition::Interrupted);
    ASSERT_EQ(run.windows.size(), 1u);
    EXPECT_EQ(run.windows[0], lines(expected));
    EXPECT_EQ(run.console, "");
}

TEST_F(WindowWriter, FullWindowSwitchesOnNextRawSampleEvenWhenItIsDropped) {
    const Packet noRawSample{1, 0, 0.0f, 55.0f};
    // The 5120 good samples fill w1. The poor one opens w2 without being written, the packet
    // without a raw sample changes nothing, and -100 resolves the signal and becomes the first
    // line of w2.
    const std::vector<Packet> packets = goodSamples(WINDOW_SAMPLES, 100.0f) +
                                        std::vector<Packet>{sample(200.0f, 250.0f), noRawSample,
                                                            sample(-100.0f), sample(1.0f)};
    const Recorded run = record(packets, Acquisition::Interrupted);
    ASSERT_EQ(run.windows.size(), 2u);
    EXPECT_EQ(run.windows[0], repeatedLine("21.97", WINDOW_SAMPLES));
    EXPECT_EQ(run.windows[1], lines({"-21.97", "0.22"}));
    EXPECT_EQ(run.console, textMode("Sampler: Poor signal\nSampler: Signal resolved\n"));
}

// The companion reads "w(k+1) exists" as "w(k) is complete", so a full window
// must be closed by the next raw sample even if nothing follows it that is kept.
TEST_F(WindowWriter, PoorSampleAloneAfterAFullWindowOpensTheNext) {
    const Recorded run =
        record(goodSamples(WINDOW_SAMPLES, 100.0f) + std::vector<Packet>{sample(200.0f, 250.0f)},
               Acquisition::Interrupted);
    ASSERT_EQ(run.windows.size(), 2u);
    EXPECT_EQ(run.windows[0], repeatedLine("21.97", WINDOW_SAMPLES));
    // The second window exists but is empty. As no good sample follows, the poor signal is
    // reported and not resolved.
    EXPECT_EQ(run.windows[1], "");
    EXPECT_EQ(run.console, textMode("Sampler: Poor signal\n"));
}

TEST_F(WindowWriter, FullWindowStaysTheLastUntilAnotherRawSampleArrives) {
    const Packet noRawSample{1, 0, 0.0f, 55.0f};
    // Two windows filled to the last line, followed by packets that bring no new raw sample: w3
    // must not appear, or w2 would be marked complete too early.
    const Recorded run = record(goodSamples(2 * WINDOW_SAMPLES, 1.0f) +
                                    std::vector<Packet>{noRawSample, {0, 1, 0.0f, 2.0f}},
                                Acquisition::Interrupted);
    ASSERT_EQ(run.windows.size(), 2u);
    EXPECT_EQ(run.windows[1], repeatedLine("0.22", WINDOW_SAMPLES));
}

TEST_F(WindowWriter, QualityBelow200AfterTruncationIsGood) {
    struct Quality {
        float figure;
        bool good;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // 199.9 truncates to 199 and is good, 200.5 truncates to 200 and is poor. A negative figure
    // such as -1 is good, whereas NaN and figures of 1e10 in either direction, which no 32-bit int
    // can hold, count as poor.
    const Quality table[] = {
        {0.0f, true},   {199.9f, true},  {200.0f, false}, {199.0f, true}, {200.5f, false},
        {-1.0f, true},  {1e10f, false},  {nan, false},    {-1e10f, false}, {1.0f, true},
    };
    std::vector<Packet> packets;
    std::vector<std::string> expected;
    std::string console;
    bool poor = false;
    for (std::size_t i = 0; i < std::size(table); ++i) {
        // A different count for each row, so the written lines show which rows were kept: row 1
        // gives 0.22, row 2 gives 0.44.
        const float raw = static_cast<float>(i + 1);
        packets.push_back(sample(raw, table[i].figure));
        if (table[i].good) {
            char text[32];
            std::snprintf(text, sizeof text, "%4.2f", static_cast<double>(raw) * 0.2197265625);
            expected.push_back(text);
        }
        // `good == poor` holds exactly when the state changes: a good figure after a poor one, or
        // the reverse. The signal counts as good at the start, so the table yields three pairs of
        // messages, and its run of 1e10, NaN and -1e10 yields a single "Poor signal".
        if (table[i].good == poor) console += poor ? "Sampler: Signal resolved\n" : "Sampler: Poor signal\n";
        poor = !table[i].good;
    }
    const Recorded run = record(packets, Acquisition::Interrupted);
    ASSERT_EQ(run.windows.size(), 1u);
    EXPECT_EQ(run.windows[0], lines(expected));
    EXPECT_EQ(run.console, textMode(console));
}

TEST_F(WindowWriter, PoorSignalIsReportedOncePerChange) {
    // Three poor samples in a row, 200 being the lowest poor figure, give one message; the next
    // good sample gives the other and is itself written.
    const std::vector<Packet> packets = {sample(100.0f),        sample(7.0f, 200.0f),
                                         sample(8.0f, 250.0f),  sample(9.0f, 255.0f),
                                         sample(-100.0f, 10.0f), sample(1.0f, 0.0f)};
    const Recorded run = record(packets, Acquisition::Interrupted);
    ASSERT_EQ(run.windows.size(), 1u);
    EXPECT_EQ(run.windows[0], lines({"21.97", "-21.97", "0.22"}));
    EXPECT_EQ(run.console, textMode("Sampler: Poor signal\nSampler: Signal resolved\n"));
}

TEST_F(WindowWriter, PacketsWithoutOneNewRawSampleWriteNothing) {
    // A packet counts only if exactly one was read and it holds a new raw sample. The fifth packet
    // carries a poor quality figure, yet the console stays empty because the figure of a rejected
    // packet is not looked at.
    const std::vector<Packet> packets = {
        {0, 1, 0.0f, 5.0f}, {-1, 1, 0.0f, 5.0f}, {2, 1, 0.0f, 5.0f},
        {1, 0, 0.0f, 5.0f}, {0, 1, 250.0f, 5.0f}, sample(100.0f)};
    const Recorded run = record(packets, Acquisition::Interrupted);
    ASSERT_EQ(run.windows.size(), 1u);
    EXPECT_EQ(run.windows[0], lines({"21.97"}));
    EXPECT_EQ(run.console, "");
}

TEST_F(WindowWriter, InterruptClosesThePartialWindowWithEveryAcceptedSample) {
    // The child leaves through _Exit, so the 123 lines of w2 are on disk only if the writer closed
    // the file after the interrupt.
    const Recorded run = record(goodSamples(WINDOW_SAMPLES + 123, 128.0f), Acquisition::Interrupted);
    ASSERT_EQ(run.windows.size(), 2u);
    EXPECT_EQ(run.windows[0], repeatedLine("28.12", WINDOW_SAMPLES));
    EXPECT_EQ(run.windows[1], repeatedLine("28.12", 123));
}

// A reader of the window being written (the live page) sees the lines in
// blocks of SAMPLES_PER_FLUSH, and every line before the signal turned poor,
// while the bytes stay those the stream would have written at the close.
TEST_F(WindowWriter, LinesReachTheDiskEvery64SamplesAndWhenTheSignalTurnsPoor) {
    const long long line = static_cast<long long>(lines({"0.22"}).size());
    const std::vector<Packet> packets = goodSamples(3 * SAMPLES_PER_FLUSH + 10, 1.0f) +
                                        std::vector<Packet>{sample(1.0f, 250.0f), sample(1.0f, 250.0f)} +
                                        goodSamples(5, 1.0f);
    const Recorded run = record(packets, Acquisition::Interrupted, windowPath(1));
    ASSERT_EQ(run.windows.size(), 1u);
    EXPECT_EQ(run.windows[0], repeatedLine("0.22", 3 * SAMPLES_PER_FLUSH + 15));
    ASSERT_GE(run.sizesOnDisk.size(), packets.size());
    const int poorAt = 3 * SAMPLES_PER_FLUSH + 10;  // the packet that turns the signal poor
    for (int read = 0; read < static_cast<int>(packets.size()); ++read) {
        // Before read `read` (0-based) the writer has taken `read` packets.
        const int written = read <= poorAt ? read : poorAt + std::max(0, read - poorAt - 2);
        const int onDisk = read > poorAt ? poorAt : written / SAMPLES_PER_FLUSH * SAMPLES_PER_FLUSH;
        // Lines may reach the disk sooner (the Windows C library's formatted
        // output writes through), never later.
        const long long size = run.sizesOnDisk[static_cast<std::size_t>(read)];
        EXPECT_GE(size, onDisk * line) << "before read " << read + 1;
        EXPECT_LE(size, written * line) << "before read " << read + 1;
    }
}

TEST_F(WindowWriter, MissingFolderNamesTheFirstWindow) {
    fs::remove("window_files");
    const Recorded run = record({sample(1.0f)}, Acquisition::Failed);
    EXPECT_EQ(run.console,
              textMode("Sampler: Unable to open window file " + windowPath(1) + " for writing.\n"));
    EXPECT_TRUE(run.windows.empty());
}

TEST_F(WindowWriter, LaterWindowThatCannotBeOpenedEndsTheRun) {
    // A directory with the name of w2 makes opening it for writing fail. The sample after the
    // 5120th triggers that attempt, by which time w1 is closed and complete.
    fs::create_directory(windowPath(2));
    const Recorded run = record(goodSamples(WINDOW_SAMPLES + 1, 1.0f), Acquisition::Failed);
    EXPECT_EQ(run.console,
              textMode("Sampler: Unable to open window file " + windowPath(2) + " for writing.\n"));
    ASSERT_FALSE(run.windows.empty());
    EXPECT_EQ(run.windows[0], repeatedLine("0.22", WINDOW_SAMPLES));
}

TEST_F(WindowWriter, WindowOnAFullDiskIsNotReportedWritten) {
    EEG_SKIP_WITHOUT_FULL_DISK();
    // A full window fails on a write before its close; a partial one, closed
    // at the interrupt, fails only at the close.
    for (const int samples : {WINDOW_SAMPLES + 1, 10}) {
        ASSERT_TRUE(eegtest::placeOnFullDisk(windowPath(1)));
        const Recorded run = record(goodSamples(samples, 1.0f), Acquisition::Failed);
        EXPECT_EQ(run.console, textMode("Sampler: Unable to close window file " + windowPath(1) +
                                        " after writing.\n"))
            << samples << " samples";
        // The existence of w2 would tell the companion that w1 is complete, so it must not be
        // opened once closing w1 has failed.
        EXPECT_FALSE(fs::exists(windowPath(2))) << samples << " samples";
    }
}

}  // namespace
