// The unpacked package used by its guide alone, as a laboratory tries it
// before the headset is there: the guide's line ends and the files it names,
// then a session recorded with the stand-ins copied where the guide says,
// stopped with Ctrl+C, marked by the stand-in companion and analysed. The
// package is made and unpacked by make_package.cmake before these run.
#include <gtest/gtest.h>

#include <cstdio>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "process_runner.h"
#include "program_guard.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using eegtest::RunResult;
using eegtest::StartedProgram;
using eegtest::textMode;

const fs::path kUnpacked = UNPACKED_PACKAGE;

// What the guide says to copy where, to try everything with the stand-ins.
struct CopyStep {
    const char* guideSays;
    const char* standIn;  // in stand-ins/
    bool intoBin;         // into bin/, else into the session folder
};

// The names this system's package ships, and the guide's words for them.
#ifdef _WIN32
const char kGuideSeparator = '\\';
const char* const kSampler = "sampler.exe";
const char* const kBandstats = "bandstats.exe";
const char* const kEegsession = "eegsession.exe";
const CopyStep kCopySteps[] = {
    {"copy stand-ins\\thinkgear64.dll into bin\\", "thinkgear64.dll", true},
    {"copy stand-ins\\TAV.exe into the session folder", "TAV.exe", false},
};
const char* const kFullPace[] = {"set THINKGEAR_SIM_SPEED=max",
                                 "set THINKGEAR_SIM_SAMPLE_LIMIT=75000"};
const char* const kSessionFolder = "window_files\\";
#else
const char kGuideSeparator = '/';
const char* const kSampler = "sampler";
const char* const kBandstats = "bandstats";
const char* const kEegsession = "eegsession";
const CopyStep kCopySteps[] = {
    {"copy stand-ins/libthinkgear64.so into bin/", "libthinkgear64.so", true},
    {"copy stand-ins/TAV into the session folder", "TAV", false},
};
const char* const kFullPace[] = {"THINKGEAR_SIM_SPEED=max THINKGEAR_SIM_SAMPLE_LIMIT=75000"};
const char* const kSessionFolder = "window_files/";
#endif

// What the guide promises the stand-in headset sends with that limit.
constexpr int kPromisedWindows = 14;

std::string guideText() { return eegtest::readFile(kUnpacked / "LAB-GUIDE.txt"); }

// The guide with every run of white space made one space, so that a phrase
// is found however its lines are wrapped.
std::string guideWords() {
    std::istringstream in(guideText());
    std::string words;
    for (std::string word; in >> word;) words += (words.empty() ? "" : " ") + word;
    return words;
}

// Every file the guide names inside the package ("bin\sampler.exe" on
// Windows, "stand-ins/TAV" elsewhere), as a path relative to the package.
std::set<std::string> filesTheGuideNames() {
    const std::string separator = kGuideSeparator == '\\' ? "\\\\" : "/";
    const std::regex named("(bin|stand-ins)" + separator + "([A-Za-z0-9_.]*[A-Za-z0-9_])");
    std::set<std::string> names;
    const std::string text = guideText();
    for (std::sregex_iterator it(text.begin(), text.end(), named), end; it != end; ++it) {
        names.insert((*it)[1].str() + "/" + (*it)[2].str());
    }
    return names;
}

TEST(LabGuide, HasTheLineEndsOfThisSystemsTextFiles) {
    const std::string text = guideText();
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.back(), '\n');
    std::size_t lines = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n') {
            ++lines;
            const bool afterReturn = i > 0 && text[i - 1] == '\r';
            ASSERT_EQ(afterReturn, std::string(eegtest::kLineEnd) == "\r\n") << "line " << lines;
        } else if (text[i] == '\r') {
            ASSERT_TRUE(i + 1 < text.size() && text[i + 1] == '\n')
                << "a lone CR after line " << lines;
        }
    }
    EXPECT_GT(lines, 20u);
}

TEST(LabGuide, EveryFileItNamesIsWhereItSays) {
    const std::set<std::string> named = filesTheGuideNames();
    std::set<std::string> required = {std::string("bin/") + kSampler,
                                      std::string("bin/") + kBandstats};
    for (const CopyStep& step : kCopySteps)
        required.insert(std::string("stand-ins/") + step.standIn);
    for (const std::string& name : required) EXPECT_TRUE(named.count(name)) << name;
    for (const std::string& name : named) {
        EXPECT_TRUE(fs::is_regular_file(kUnpacked / name)) << "the guide names " << name;
    }
}

TEST(LabGuide, SaysHowToTryEverythingWithTheStandIns) {
    const std::string words = guideWords();
    for (const CopyStep& step : kCopySteps)
        EXPECT_NE(words.find(step.guideSays), std::string::npos) << step.guideSays;
    for (const char* setting : kFullPace)
        EXPECT_NE(words.find(setting), std::string::npos) << setting;
    for (const char* phrase : {kSessionFolder, "com_port.txt", "Ctrl+C", "markers.txt",
                               "intervals.txt", "TAV_statistics.txt"}) {
        EXPECT_NE(words.find(phrase), std::string::npos) << phrase;
    }
}

// --- the session -------------------------------------------------------------

struct Tally {
    int markers = 0, invalid = 0, low = 0, middle = 0, high = 0;
};

// The report's band rules: inside intervals a value is low above -1 and
// below the low threshold, middle up to the high one and high above it; the
// whole recording counts only values from 0 to 1 in a band. -2 is invalid.
void count(Tally& tally, float value, bool wholeRecording) {
    const float lowThreshold = 1.0f / 3.0f;
    const float highThreshold = 2.0f / 3.0f;
    ++tally.markers;
    if (value == -2.0f) ++tally.invalid;
    const bool banded = wholeRecording ? value >= 0.0f && value <= 1.0f : value > -1.0f;
    if (!banded) return;
    if (value < lowThreshold) {
        ++tally.low;
    } else if (value <= highThreshold) {
        ++tally.middle;
    } else {
        ++tally.high;
    }
}

// Low, Middle and High as the report prints them, each after a tab: -2 for a
// span shorter than the minimal size or at least half invalid.
std::string shares(const Tally& t, int minimalSize) {
    if (t.markers < minimalSize || 2 * t.invalid >= t.markers) return "\t  -2\t  -2\t  -2";
    const float total = static_cast<float>(t.low + t.middle + t.high);
    char text[64];
    std::snprintf(text, sizeof text, "\t%4.0f\t%4.0f\t%4.0f",
                  static_cast<double>(static_cast<float>(t.low) / total * 100.0f),
                  static_cast<double>(static_cast<float>(t.middle) / total * 100.0f),
                  static_cast<double>(static_cast<float>(t.high) / total * 100.0f));
    return text;
}

std::string counts(const Tally& t) {
    return std::to_string(t.markers) + "\t" + std::to_string(t.invalid);
}

Tally difference(const Tally& a, const Tally& b) {
    return Tally{a.markers - b.markers, a.invalid - b.invalid, a.low - b.low, a.middle - b.middle,
                 a.high - b.high};
}

std::vector<float> readMarkers(const fs::path& file) {
    std::istringstream in(eegtest::readFile(file));
    std::vector<float> values;
    int ordinal = 0;
    for (std::string value; in >> ordinal >> value;) {
        EXPECT_EQ(ordinal, static_cast<int>(values.size()) + 1);
        values.push_back(std::stof(value));
    }
    return values;
}

struct Interval {
    int startSeconds;
    int endSeconds;
    std::string description;
};
const Interval kIntervals[] = {{10, 70, "first minute"}, {70, 130, "second minute"}};
constexpr int kMinimalSize = 6;

std::string intervalsFile() {
    std::string text;
    int number = 0;
    for (const Interval& i : kIntervals) {
        text += std::to_string(i.startSeconds) + " " + std::to_string(i.endSeconds) + " " +
                std::to_string(++number) + " 1 0 0 " + i.description + "\n";
    }
    return text;
}

// The report the analyser owes for these markers and intervals, with the
// minimal size 6 and the default thresholds.
std::string expectedReport(const std::vector<float>& markers) {
    std::string report =
        "Int#\tDesc      \tStart\tEnd  \tLength\tInvalid\tLow "
        "\tMiddle\tHigh\tLthresh\tHthresh\tMint\n"
        "    \t          \t(sec)\t(sec)\t(pts) \t(pts)  \t(%)\t(%)  \t(%)\t[0.33]\t[0.67]\t[6]\n";
    Tally all;
    Tally inIntervals;
    for (float value : markers) count(all, value, true);
    int number = 0;
    for (const Interval& interval : kIntervals) {
        Tally tally;
        for (int ordinal = interval.startSeconds / 10; ordinal < interval.endSeconds / 10;
             ++ordinal) {
            count(tally, markers.at(static_cast<std::size_t>(ordinal) - 1), false);
            count(inIntervals, markers.at(static_cast<std::size_t>(ordinal) - 1), false);
        }
        report += std::to_string(++number) + "\t" +
                  (interval.description + "          ").substr(0, 10) + "\t" +
                  std::to_string(interval.startSeconds) + "\t" +
                  std::to_string(interval.endSeconds) + "\t" + counts(tally) +
                  shares(tally, kMinimalSize) + "\n";
    }
    const std::string end = std::to_string(markers.size() * 10);
    const Tally unmarked = difference(all, inIntervals);
    const std::pair<const char*, const Tally*> summaries[] = {
        {"All       ", &all}, {"Intervals ", &inIntervals}, {"Unmarked  ", &unmarked}};
    for (const auto& [label, tally] : summaries) {
        report += std::string("\t") + label + "\t0\t" + end + "\t" + counts(*tally) +
                  shares(*tally, kMinimalSize) + "\n";
    }
    return report;
}

// The laboratory's copy of the unpacked package, with the stand-ins copied
// as the guide says, and a session folder laid out as it says.
class StandInSession : public ::testing::Test {
  protected:
    fs::path session;
    fs::path package;

    void SetUp() override {
        session = eegtest::freshFolder();
        package = session.parent_path() / "lab" / kUnpacked.filename();
        fs::create_directories(package.parent_path());
        fs::copy(kUnpacked, package, fs::copy_options::recursive);
        fs::create_directory(session / "window_files");
        for (const CopyStep& step : kCopySteps) {
            const fs::path into = step.intoBin ? package / "bin" : session;
            fs::copy_file(package / "stand-ins" / step.standIn, into / step.standIn);
        }
    }

    fs::path typed(const std::string& text) {
        const fs::path input = session.parent_path() / "io" / "typed.txt";
        eegtest::writeFile(input, text);
        return input;
    }

    std::string file(const std::string& name) { return eegtest::readFile(session / name); }
};

TEST_F(StandInSession, RecordsUntilCtrlCThenTheCompanionMarksAndTheAnalyserReports) {
    StartedProgram recorder = eegtest::startProgram(
        package / "bin" / kSampler, session, typed(""),
        {{"THINKGEAR_SIM_SPEED", "max"}, {"THINKGEAR_SIM_SAMPLE_LIMIT", "75000"}});
    const eegtest::ProgramGuard guard(recorder);
    ASSERT_TRUE(eegtest::waitFor(
        [&] { return file("dataLog.txt").find("silent after") != std::string::npos; }, 90s))
        << eegtest::readFile(recorder.output);
    eegtest::interruptProgram(recorder);
    const RunResult recorded = eegtest::waitForProgram(recorder, 20s);
    EXPECT_EQ(recorded.status, -1);
    EXPECT_EQ(recorded.output.rfind(textMode("Loading application ....\n"), 0), 0u)
        << recorded.output;
    EXPECT_TRUE(eegtest::waitFor(
        [&] {
            return eegtest::readFile(recorder.output).find("TAV: recorder ended") !=
                   std::string::npos;
        },
        30s));
    EXPECT_EQ(file("com_port.txt"), textMode("3\n"));

    const std::vector<float> markers = readMarkers(session / "markers.txt");
    ASSERT_EQ(markers.size(), static_cast<std::size_t>(kPromisedWindows)) << file("markers.txt");
    for (float value : markers) {
        EXPECT_GE(value, 0.0f);
        EXPECT_LE(value, 1.0f);
    }

    eegtest::writeFile(session / "intervals.txt", textMode(intervalsFile()));
    const RunResult analysed = eegtest::runProgram(
        package / "bin" / kBandstats, session, "\n\n" + std::to_string(kMinimalSize) + "\n\n\n\n");
    EXPECT_EQ(analysed.status, 0);
    EXPECT_NE(analysed.output.find(textMode("Done.\n")), std::string::npos) << analysed.output;
    EXPECT_EQ(file("TAV_statistics.txt"), textMode(expectedReport(markers)));

    // Then shared and looked at, as the guide's next step says.
    for (const char* verb : {"edf", "view"}) {
        const RunResult exported =
            eegtest::runProgram(package / "bin" / kEegsession, session, "", {verb});
        EXPECT_EQ(exported.status, 0) << verb << ": " << eegtest::standardErrorOf(session);
        EXPECT_EQ(exported.output.rfind("Wrote session.", 0), 0u) << exported.output;
    }
    EXPECT_EQ(file("session.edf").substr(192, 5), "EDF+C");
    EXPECT_NE(file("session.html").find("<svg"), std::string::npos);
}

}  // namespace
