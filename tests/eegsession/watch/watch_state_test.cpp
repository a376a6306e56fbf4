// The state as /state.json writes it: every name the page reads, the counts
// of windows and samples, the spectrum from 1,024 samples on, the rate, and
// texts escaped.
#include "watch/state_json.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <optional>
#include <regex>
#include <thread>

#include "process_runner.h"
#include "session_fixture.h"

namespace {

namespace fs = std::filesystem;

// Values climb from -32 to 31 and start over every 64 lines, and each call begins at -32 again, so
// appended pieces do not continue the ramp.
std::string lines(int count) {
    std::string text;
    for (int k = 0; k < count; ++k) text += eegtest::recorderText(k % 64 - 32) + "\t0\n";
    return text;
}

// The value of a member with a plain value ("name":value).
std::string member(const std::string& json, const std::string& name) {
    // Only null, a number or a string matches, and a string keeps its quotes. An object or array
    // gives "<missing>", which is why last_marker is read this way only when it is null. The first
    // match in the text wins.
    const std::regex pattern("\"" + name + "\":(null|-?[0-9.e+-]+|\"[^\"]*\")");
    std::smatch match;
    return std::regex_search(json, match, pattern) ? match[1].str() : "<missing>";
}

// One entry of windowLines per file, w1 first. The total is the sum of the entries, and the text
// in what doubles as the session folder's name.
struct StateCase {
    const char* what;
    std::vector<int> windowLines;
    int current;
    int complete;
    int inCurrent;
    long long total;
    bool spectrum;
};

// Each case lays out its window files and looks at them once with a new Watcher, so all the
// samples are already there at the first look.
TEST(WatchState, CountsAndTheSpectrumFollowTheWindows) {
    const StateCase cases[] = {
        {"no window", {}, 0, 0, 0, 0, false},
        {"1,023 samples", {1023}, 1, 0, 1023, 1023, false},
        {"1,024 samples", {1024}, 1, 0, 1024, 1024, true},
        {"2,000 samples: one segment, the newest", {2000}, 1, 0, 2000, 2000, true},
        {"2,048 samples: three segments", {2048}, 1, 0, 2048, 2048, true},
        {"one full window", {5120}, 1, 1, 5120, 5120, true},
        {"into the third", {5120, 5120, 7}, 3, 2, 7, 10247, true},
    };
    const auto start = WatchClock::now();
    for (const StateCase& c : cases) {
        const fs::path session = eegtest::freshFolder() / c.what;
        // Created even when the case has no windows, so that case tests an empty folder and not an
        // absent one.
        fs::create_directories(session / "window_files");
        for (std::size_t k = 0; k < c.windowLines.size(); ++k) {
            eegtest::appendFile(session / "window_files" / ("w" + std::to_string(k + 1)), lines(c.windowLines[k]));
        }
        Watcher watcher(session, session / "markers.txt", session / "intervals.txt", start);
        watcher.look(start + std::chrono::milliseconds(300));
        const std::string json = stateJson(watcher.state());
        SCOPED_TRACE(c.what);
        EXPECT_EQ(member(json, "session"), "\"" + std::string(c.what) + "\"");
        EXPECT_EQ(member(json, "current_window"), std::to_string(c.current));
        EXPECT_EQ(member(json, "windows_complete"), std::to_string(c.complete));
        EXPECT_EQ(member(json, "samples_in_current"), std::to_string(c.inCurrent));
        EXPECT_EQ(member(json, "samples_total"), std::to_string(c.total));
        // One look has seen nothing arrive, so no case has a rate yet, however many samples it
        // holds.
        EXPECT_EQ(member(json, "rate_hz"), "null");
        // Samples are dated by the look that finds them: the age is 0 although the look is 300 ms
        // after start.
        EXPECT_EQ(member(json, "seconds_since_sample"), c.total > 0 ? "0" : "null");
        EXPECT_EQ(member(json, "markers"), "0");
        EXPECT_EQ(member(json, "last_marker"), "null");
        EXPECT_EQ(member(json, "error"), "null");
        // The state keeps at most the newest 5,120 samples. With 10,247 in total, the signal
        // begins at sample 5,127.
        const long long kept = std::min<long long>(c.total, 5120);
        EXPECT_EQ(watcher.state().signal.size(), static_cast<std::size_t>(kept));
        EXPECT_NE(json.find("\"signal\":{\"first_sample\":" + std::to_string(c.total - kept) + ",\"uv\":["),
                  std::string::npos);
        // Welch's segments of 2 s, by halves, ending at the newest sample: 9 of them in 10 s.
        const long long segments = kept < 1024 ? 0 : (kept - 1024) / 512 + 1;
        // The segments together span 1,024 + 512 * (segments - 1) samples, counted back from the
        // newest. Three segments span 2,048; nine span 5,120, so with 10,247 samples the spectrum
        // also begins at 5,127.
        const std::string spectrumStart = "\"spectrum\":{\"first_sample\":" +
                                          std::to_string(c.total - (1024 + 512 * (segments - 1))) +
                                          ",\"segments\":" + std::to_string(segments) + ",";
        // Below 1,024 samples the text sought says 0 segments and must not occur; the next check
        // then wants a null spectrum.
        EXPECT_EQ(json.find(spectrumStart) != std::string::npos, c.spectrum) << json.substr(0, 300);
        EXPECT_EQ(json.find("\"spectrum\":null") != std::string::npos, !c.spectrum);
    }
}

// The rate is the samples that arrived over the last 10 s of the clock over
// the time covered, shown from 2 s of it on; the samples there at the first
// look were not seen arriving and do not count.
TEST(WatchState, TheRateCountsTheSamplesOfTheLastTenSeconds) {
    const fs::path session = eegtest::freshFolder();
    long long written = 0;
    const auto grow = [&](int count) {  // into w1, then w2
        // The room left in w1, held between 0 and count. With 5,048 written, a piece of 128 puts
        // 72 lines in w1 and 56 in w2; once w1 is full the room is 0 or less and everything goes
        // to w2.
        const int inFirst = static_cast<int>(std::clamp<long long>(5120 - written, 0, count));
        if (inFirst > 0) eegtest::appendFile(session / "window_files" / "w1", lines(inFirst));
        if (count > inFirst) eegtest::appendFile(session / "window_files" / "w2", lines(count - inFirst));
        written += count;
    };
    grow(3000);
    const auto start = WatchClock::now();
    const auto at = [&](int ms) { return start + std::chrono::milliseconds(ms); };
    Watcher watcher(session, session / "markers.txt", session / "intervals.txt", start);
    watcher.look(at(0));
    EXPECT_FALSE(watcher.state().rateHz.has_value());
    EXPECT_EQ(*watcher.state().secondsSinceSample, 0.0);
    // Every call makes a new look and so moves the watcher on: call it once per step, with rising
    // times. To read the same rate again, use watcher.state().
    const auto rateAt = [&](int ms) {
        watcher.look(at(ms));
        return watcher.state().rateHz;
    };
    int ms = 250;
    for (; ms < 2000; ms += 250) {
        grow(128);  // 512 a second
        EXPECT_FALSE(rateAt(ms).has_value()) << ms;
    }
    // The eighth piece, at 2,000 ms: 1,024 samples over 2 s make 512 a second. The 3,000 from
    // before the first look would spoil this if they counted.
    grow(128);
    ASSERT_TRUE(rateAt(ms).has_value());
    EXPECT_NEAR(*watcher.state().rateHz, 512.0, 1e-9);
    // Half the signal dropped, in blocks of 1 s: the 10 s average is half.
    for (ms += 250; ms <= 20000; ms += 250) {
        // Integer division gives the whole second; only even seconds bring samples, four pieces in
        // each.
        if ((ms / 1000) % 2 == 0) grow(128);
        const std::optional<double> rate = rateAt(ms);
        ASSERT_TRUE(rate.has_value());
        // From 12 s on, the last 10 s no longer reach into the unbroken start. They hold 20
        // pieces, 2,560 samples, so 256 a second. One piece more or less at the edge moves the
        // rate by 12.8, within the 13 allowed.
        if (ms >= 12000) {
            EXPECT_NEAR(*rate, 256.0, 13.0) << ms;
        }
    }
    // Silence: the rate falls, and the time since the last sample grows.
    const int lastSample = ms - 250 - (((ms - 250) / 1000) % 2 == 0 ? 0 : 1000);
    // At 25,250 ms the last 10 s still hold nine pieces, 1,152 samples or 115.2 a second, within
    // 40 of the expected 128.
    EXPECT_NEAR(*rateAt(ms + 5000), 256.0 * 5 / 10, 40.0);
    EXPECT_NEAR(*watcher.state().secondsSinceSample, (ms + 5000 - lastSample) / 1000.0, 0.26);
    // At 30,750 ms the last piece is more than 10 s old, so the rate is exactly 0 and not absent.
    EXPECT_EQ(*rateAt(ms + 10500), 0.0);
}

// The clock runs from w1's creation, or from where its signal would have
// begun when that lies earlier (a copied session); none before w1.
TEST(WatchState, TheClockHoldsTheSignalAndWhatWasDropped) {
    const fs::path session = eegtest::freshFolder();
    const auto start = WatchClock::now();
    Watcher watcher(session, session / "markers.txt", session / "intervals.txt", start);
    watcher.look(start);
    EXPECT_FALSE(watcher.state().clock.has_value());
    EXPECT_NE(stateJson(watcher.state()).find("\"clock\":null"), std::string::npos);
    eegtest::appendFile(session / "window_files" / "w1", lines(5120));
    // 5,120 + 1,280 samples at 512 a second are 12.5 s of signal in files made just now, so the
    // clock has to be dated back to hold them.
    eegtest::appendFile(session / "window_files" / "w2", lines(1280));
    watcher.look(start + std::chrono::milliseconds(200));
    ASSERT_TRUE(watcher.state().clock.has_value());
    const SessionClock first = *watcher.state().clock;
    EXPECT_EQ(first.signalSeconds, 12.5);
    EXPECT_GE(first.clockSeconds, 12.5 - 1e-6);
    EXPECT_LT(first.clockSeconds, 12.5 + 1.0);
    EXPECT_NEAR(first.droppedSeconds, first.clockSeconds - 12.5, 1e-9);
    // A real pause as long as the step between the times given to look, so that the files' times
    // and the looks' times agree.
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    eegtest::appendFile(session / "window_files" / "w2", lines(64));
    watcher.look(start + std::chrono::milliseconds(800));
    const SessionClock later = *watcher.state().clock;
    EXPECT_EQ(later.signalSeconds, 12.625);
    // 0.6 s of the clock, 0.125 s of signal: the rest was dropped.
    EXPECT_NEAR(later.clockSeconds - first.clockSeconds, 0.6, 0.3);
    EXPECT_NEAR(later.droppedSeconds, later.clockSeconds - 12.625, 1e-9);
    EXPECT_NE(stateJson(watcher.state()).find(",\"signal_s\":12.625,\"dropped_s\":"), std::string::npos);
}

TEST(WatchState, MarkersTheLastMarkerAndTheError) {
    const fs::path session = eegtest::freshFolder();
    eegtest::appendFile(session / "window_files" / "w1", "21.97\t0\n\"<x>\"\n");
    eegtest::appendFile(session / "markers.txt", "1 0.5\n2 0.125\n");
    const auto start = WatchClock::now();
    Watcher watcher(session, session / "markers.txt", session / "intervals.txt", start);
    watcher.look(start);
    const std::string json = stateJson(watcher.state());
    EXPECT_EQ(member(json, "markers"), "2");
    // The last marker is an object, which member() cannot read, so its whole text is sought.
    EXPECT_NE(json.find("\"last_marker\":{\"window\":2,\"index\":0.125}"), std::string::npos);
    const std::string w1 = (session / "window_files" / "w1").string();
    EXPECT_NE(json.find(":2: does not read as a window line"), std::string::npos) << json;
    EXPECT_EQ(json.find("\"<x>\""), std::string::npos);
    EXPECT_EQ(markersJson(watcher.markers()), "[[1,0.5],[2,0.125]]");
}

// A new recording's state does not carry the markers' error of the one
// before it, and every change of the intervals is counted in the state.
TEST(WatchState, ANewRecordingClearsTheMarkersErrorAndIntervalChangesAreCounted) {
    const fs::path session = eegtest::freshFolder();
    eegtest::appendFile(session / "window_files" / "w1", lines(10));
    // The second record's index is not a number, which sets the error the new recording must lose.
    eegtest::appendFile(session / "markers.txt", "1 0.5\n2 x\n");
    const auto start = WatchClock::now();
    Watcher watcher(session, session / "markers.txt", session / "intervals.txt", start);
    watcher.look(start);
    EXPECT_NE(watcher.state().error.find("markers.txt:2: marker record 2"), std::string::npos)
        << watcher.state().error;
    const std::string before = member(stateJson(watcher.state()), "intervals_changes");
    fs::remove_all(session / "window_files");
    // This look finds no windows, so the w1 written next counts as a new recording: 3 samples in
    // total, not 13. The faulty markers.txt is still on disk, yet the error must be empty.
    watcher.look(start);
    eegtest::appendFile(session / "window_files" / "w1", lines(3));
    watcher.look(start);
    EXPECT_EQ(watcher.state().samplesTotal, 3);
    EXPECT_EQ(watcher.state().error, "");
    EXPECT_EQ(member(stateJson(watcher.state()), "intervals_changes"), before);
    eegtest::appendFile(session / "intervals.txt", "0 30 0 0 0 0 rest\n");
    watcher.look(start);
    EXPECT_TRUE(watcher.intervalsChanged());
    EXPECT_EQ(member(stateJson(watcher.state()), "intervals_changes"), std::to_string(std::stoi(before) + 1));
}

TEST(WatchState, IntervalsAndTextsAsJson) {
    const std::vector<IntervalRecord> intervals = {
        {0, 30, "eyes \"closed\"\\", 1}, {30, 60, std::string("caf\xe9 <b>\t"), 2}};
    EXPECT_EQ(intervalsJson(intervals),
              "[[0,30,\"eyes \\\"closed\\\"\\\\\"],[30,60,\"caf\xc3\xa9 \\u003cb\\u003e\\t\"]]");
    EXPECT_EQ(intervalsJson({}), "[]");
    // JSON has no NaN, so it becomes null; the float 0.1f is written as 0.1, without the digits a
    // widening to double would add.
    EXPECT_EQ(markersJson({{3, std::stof("nan")}, {4, 0.1f}}), "[[3,null],[4,0.1]]");
}

// Every count's microvolts read back to exactly count * 0.2197265625.
TEST(WatchState, TheSignalIsWrittenExactlyInMicrovolts) {
    WatchState state;
    // The counter is an int because an int16_t could never pass 32,767 to end the loop.
    for (int count = -32768; count <= 32767; ++count) state.signal.push_back(static_cast<std::int16_t>(count));
    const std::string json = stateJson(state);
    std::size_t at = json.find("\"uv\":[") + 6;
    for (int count = -32768; count <= 32767; ++count) {
        char* end = nullptr;
        const double value = std::strtod(json.c_str() + at, &end);
        // Exact equality is sound here: 0.2197265625 is 225/1024, so every product fits a double
        // without rounding.
        ASSERT_EQ(value, count * MICROVOLTS_PER_COUNT) << count << ": " << json.substr(at, 20);
        // Steps over the comma after the number just read.
        at = static_cast<std::size_t>(end - json.c_str()) + 1;
    }
    EXPECT_NE(json.find("[-7200,-7199.7802734375,"), std::string::npos);
    EXPECT_NE(json.find(",-0.2197265625,0,0.2197265625,0.439453125,"), std::string::npos);
}

}  // namespace
