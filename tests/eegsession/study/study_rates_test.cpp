// Datasets of other laboratories, judged by readers we did not write: EDF
// and BDF recordings at 250, 256, 500 and 1,000 Hz with several channels,
// artefact rejection with segments exactly at the limit, two tasks that
// share a condition's name, and the conditions' order from their onsets or
// from --order. MNE-Python reads each file, SciPy recomputes every band over
// the kept segments, and pandas the paired differences. Native only.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "../bids/dataset_files.h"
#include "headless_chromium.h"
#include "process_runner.h"
#include "study_dataset.h"
#include "verb_cases.h"

namespace {

namespace fs = std::filesystem;
using eegtest::readFile;

const char* const OUTPUT = "derivatives/eegsession-study";

// A 10 Hz rhythm of ±40 uV that every 2 s segment reaches, and one-sample
// spikes that lift a segment's peak to peak to 80 + their height: 20 (exactly
// a limit of 100), 21 (just beyond), 19 and 60.
// With `drift`, the rhythm grows by that share a second, so that each
// condition of a recording differs from the others.
std::int16_t spiked(long long k, int rate, double alpha, double drift = 0.0) {
    const long long second = k / rate;
    const bool spikeHere = k % rate == rate / 2;
    const double grown = alpha * (1.0 + drift * static_cast<double>(second));
    const double base = grown * std::sin(2.0 * 3.14159265358979 * 10.0 * static_cast<double>(k) / rate) +
                        (40.0 - alpha) * std::sin(2.0 * 3.14159265358979 * 21.0 * static_cast<double>(k) / rate);
    double value = std::round(std::max(-40.0, std::min(40.0, base)));
    if (spikeHere && second == 5) value = 60;
    if (spikeHere && second == 12) value = 61;
    if (spikeHere && second == 50) value = 59;
    if (spikeHere && second == 30) value = 100;
    return static_cast<std::int16_t>(value);
}

// Channels: ECG first, then Fz and Cz (EEG, uV at one uV a step), and a slow
// breathing belt. In BDF the same values are 256 times as many steps.
eegtest::ForeignEdf recordingAt(int rate, bool bdf, double alpha, long long seconds, double drift = 0.0) {
    const std::string range = bdf ? "8388607" : "32767";
    const std::string low = bdf ? "-8388608" : "-32768";
    const int digitalMax = bdf ? 8388607 : 32767;
    // A record of half a second where the rate allows, so the rate is samples over duration.
    const bool half = rate % 2 == 0;
    const int perRecord = half ? rate / 2 : rate;
    const auto eeg = [rate, alpha, drift](long long k) { return spiked(k, rate, alpha, drift); };
    const auto other = [rate](long long k) { return spiked(k + 7, rate, 12.0); };
    const auto slow = [](long long k) { return static_cast<std::int16_t>(k % 40 - 20); };
    return {bdf ? "24BIT" : "",
            half ? "0.5" : "1",
            half ? 2 * seconds : seconds,
            {{"ECG", "uV", low, range, -digitalMax - 1, digitalMax, perRecord, slow},
             {"EEG Fz", "uV", low, range, -digitalMax - 1, digitalMax, perRecord, eeg},
             {"EEG Cz", "uV", low, range, -digitalMax - 1, digitalMax, perRecord, other},
             {"Resp", "", "0", "1", 0, 1, half ? 2 : 1, slow}}};
}

const char* const CHANNELS = "ECG\tECG\tuV\nFz\tEEG\tuV\nCz\tEEG\tuV\nResp\tRESP\tn/a\n";

// addForeignRecording's events, then its events table with the markers' values.
void addRecording(const fs::path& dataset, const std::string& subject, const eegtest::ForeignEdf& edf, bool bdf,
                  const std::string& task, const std::string& events) {
    eegtest::addForeignRecording(dataset, subject, edf, CHANNELS, "", bdf, task);
    eegtest::writeFile(dataset / ("sub-" + subject) / "eeg" / ("sub-" + subject + "_task-" + task + "_events.tsv"),
                       events);
}

void describeDataset(const fs::path& dataset) {
    eegtest::writeMakingFolders(dataset / "dataset_description.json",
                                "{\"Name\": \"other laboratory\", \"BIDSVersion\": \"1.9.0\"}\n");
}

eegtest::VerbOutcome study(const fs::path& root, eegtest::Arguments more) {
    eegtest::Arguments arguments = {"study", "dataset"};
    arguments.insert(arguments.end(), more.begin(), more.end());
    return eegtest::runVerbIn(EEGSESSION_PROGRAM, root, arguments);
}

void expectScipyAgrees(const fs::path& dataset, const std::string& options) {
    const fs::path report = dataset.parent_path() / "scipy.txt";
    const std::string command = "/usr/bin/python3 \"" CHECK_STUDY "\" \"" + dataset.string() + "\" \"" +
                                (dataset / OUTPUT / "study.tsv").string() + "\" " + options + " >\"" +
                                report.string() + "\" 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0) << options << "\n" << readFile(report);
    EXPECT_NE(readFile(report).find(" figures checked, 0 differ"), std::string::npos) << readFile(report);
}

// Markers every 10 s, the third of each minute invalid, for the TAV rule;
// `conditions` are rows of onset, duration and trial_type.
std::string eventsWithMarkers(const std::string& conditions, long long seconds) {
    const char* const values[] = {"0.1000", "0.5000", "invalid", "0.9000", "0.3000", "0.7000"};
    std::string text = "onset\tduration\ttrial_type\tvalue\n";
    for (std::size_t at = 0, end; (end = conditions.find('\n', at)) != std::string::npos; at = end + 1) {
        text += conditions.substr(at, end - at) + "\tn/a\n";
    }
    for (long long k = 0; k * 10 < seconds; ++k) {
        text += std::to_string(k * 10) + "\t10\tTAV\t" + values[k % 6] + "\n";
    }
    return text;
}

class StudyRates : public ::testing::TestWithParam<bool> {};

// Each format over all four rates in one dataset, read with --reject: every
// band figure is SciPy's over the segments SciPy keeps, and the counts kept
// and rejected are its own, the segments exactly at the limit kept.
TEST_P(StudyRates, EveryRateIsScipysOverTheKeptSegments) {
    const bool bdf = GetParam();
    const fs::path root = eegtest::freshFolder();
    const fs::path dataset = root / "dataset";
    describeDataset(dataset);
    const long long seconds = 70;
    const int rates[] = {250, 256, 500, 1000};
    for (std::size_t r = 0; r < 4; ++r) {
        const std::string events =
            eventsWithMarkers("0\t40\teyes closed\n40\t30\teyes open\n", seconds);
        addRecording(dataset, std::to_string(rates[r]), recordingAt(rates[r], bdf, 30.0 - 5.0 * r, seconds), bdf,
                     "rest", events);
    }
    const std::string limit = bdf ? "25600" : "100";  // 100 uV either way
    for (const std::string& channel : {std::string(), std::string("Cz")}) {
        eegtest::Arguments arguments = {"--reject", limit};
        if (!channel.empty()) arguments.insert(arguments.end(), {"--channel", channel});
        const eegtest::VerbOutcome run = study(root, arguments);
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_NE(run.out.find("4 recordings read, 0 skipped"), std::string::npos) << run.out;
        const auto table = eegtest::tableOf(readFile(dataset / OUTPUT / "study.tsv"));
        ASSERT_EQ(table.size(), 9u);
        long long kept = 0;
        long long rejected = 0;
        for (std::size_t row = 1; row < table.size(); ++row) {
            auto cells = eegtest::named(table, row);
            EXPECT_EQ(cells["sampling_frequency"], cells["participant_id"].substr(4)) << "row " << row;
            kept += std::stoll(cells["segments"]);
            rejected += std::stoll(cells["segments_rejected"]);
        }
        EXPECT_GT(kept, 0);
        EXPECT_GT(rejected, 0);
        expectScipyAgrees(dataset, "--reject " + std::string(bdf ? "25600" : "100") +
                                       (channel.empty() ? "" : " --channel " + channel));
        const std::string page = readFile(dataset / OUTPUT / "study.html");
        EXPECT_NE(page.find("were rejected: " + std::to_string(rejected) + " of " + std::to_string(kept + rejected)),
                  std::string::npos);
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, StudyRates, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& format) { return format.param ? "BDF" : "EDF"; });

// Rates the study cannot segment are skipped with a note naming the rate.
TEST(StudyRatesSkipped, ARateWithoutWholeSecondsOrBelowTheBandsIsSkippedWithANote) {
    const fs::path root = eegtest::freshFolder();
    const fs::path dataset = root / "dataset";
    describeDataset(dataset);
    eegtest::ForeignEdf fractional = recordingAt(250, false, 20, 30);
    fractional.recordSeconds = "2";
    for (auto& signal : fractional.signals) signal.samplesPerRecord = signal.samplesPerRecord * 4 + 1;  // 250.5 Hz
    fractional.dataRecords = 15;
    eegtest::addForeignRecording(dataset, "01", fractional, CHANNELS, "0\t20\trest\n");
    eegtest::ForeignEdf slow = recordingAt(90, false, 20, 30);
    eegtest::addForeignRecording(dataset, "02", slow, CHANNELS, "0\t20\trest\n");
    eegtest::ForeignEdf enough = recordingAt(92, false, 20, 30);
    eegtest::addForeignRecording(dataset, "03", enough, CHANNELS, "0\t20\trest\n");
    const eegtest::VerbOutcome run = study(root, {});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("1 recording read, 2 skipped"), std::string::npos) << run.out;
    EXPECT_NE(run.err.find("sub-01/eeg/sub-01_task-rest_eeg.edf: its channel 'Fz' samples at 250.5 Hz, at which 1 s "
                           "is not a whole number of samples"),
              std::string::npos) << run.err;
    EXPECT_NE(run.err.find("sub-02/eeg/sub-02_task-rest_eeg.edf: its channel 'Fz' samples at 90 Hz, whose Nyquist "
                           "frequency of 45 Hz is not above the bands' 45 Hz; skipped"),
              std::string::npos) << run.err;
    const auto table = eegtest::tableOf(readFile(dataset / OUTPUT / "study.tsv"));
    ASSERT_EQ(table.size(), 2u);
    EXPECT_EQ(eegtest::named(table, 1)["sampling_frequency"], "92");
}

// Three subjects, two tasks that share "eyes closed", and a memory task
// whose conditions come in another order than their names'. A subject's
// mean is taken within a task; the differences are pandas' and SciPy's.
class StudyTasks : public ::testing::Test {
  protected:
    void SetUp() override {
        root_ = eegtest::freshFolder();
        dataset_ = root_ / "dataset";
        describeDataset(dataset_);
        for (int s = 1; s <= 3; ++s) {
            const std::string subject = "0" + std::to_string(s);
            addRecording(dataset_, subject, recordingAt(256, false, 10.0 + 8.0 * s, 90, 0.002 * s), false, "rest",
                         eventsWithMarkers("0\t40\teyes closed\n40\t40\teyes open\n", 90));
            addRecording(dataset_, subject, recordingAt(500, s == 2, 35.0 - 6.0 * s, 90, -0.003 * s), s == 2, "memory",
                         eventsWithMarkers("0\t30\tlisten\n30\t30\teyes closed\n60\t30\tarithmetic\n", 90));
        }
    }
    fs::path root_;
    fs::path dataset_;
};

TEST_F(StudyTasks, ConditionsAreKeptApartByTaskAndOrderedByTheirOnsets) {
    const eegtest::VerbOutcome run = study(root_, {});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("6 recordings read, 0 skipped; 5 conditions, 3 subjects."), std::string::npos) << run.out;
    expectScipyAgrees(dataset_, "");
    const auto differences = eegtest::tableOf(readFile(dataset_ / OUTPUT / "study-differences.tsv"));
    ASSERT_EQ(differences.size(), 1u + (2u + 1u) * 7u);  // memory: two against listen; rest: one against eyes closed
    EXPECT_EQ(eegtest::named(differences, 1)["task"] + "/" + eegtest::named(differences, 1)["condition"] + "/" +
                  eegtest::named(differences, 1)["reference"],
              "memory/eyes closed/listen");
    EXPECT_EQ(eegtest::named(differences, 8)["condition"], "arithmetic");
    EXPECT_EQ(eegtest::named(differences, 15)["task"] + "/" + eegtest::named(differences, 15)["reference"],
              "rest/eyes closed");
    const std::string page = readFile(dataset_ / OUTPUT / "study.html");
    const std::size_t memory = page.find("<h2>Task memory</h2>");
    const std::size_t rest = page.find("<h2>Task rest</h2>");
    ASSERT_NE(memory, std::string::npos);
    ASSERT_NE(rest, std::string::npos);
    const std::size_t listen = page.find(">listen</text>", memory);
    const std::size_t closed = page.find(">eyes closed</text>", memory);
    const std::size_t arithmetic = page.find(">arithmetic</text>", memory);
    EXPECT_TRUE(listen < closed && closed < arithmetic) << "the memory task's conditions in protocol order";
}

TEST_F(StudyTasks, OrderByHandAndAnUnknownNameRefused) {
    const eegtest::VerbOutcome run = study(root_, {"--order", "arithmetic, eyes closed"});
    ASSERT_EQ(run.status, 0) << run.err;
    expectScipyAgrees(dataset_, "--order 'arithmetic,eyes closed'");
    const auto differences = eegtest::tableOf(readFile(dataset_ / OUTPUT / "study-differences.tsv"));
    EXPECT_EQ(eegtest::named(differences, 1)["reference"] + "/" + eegtest::named(differences, 1)["condition"],
              "arithmetic/eyes closed");
    fs::remove_all(dataset_ / "derivatives");
    const eegtest::VerbOutcome wrong = study(root_, {"--order", "eyes closed,Arithmetic"});
    EXPECT_EQ(wrong.status, 2);
    EXPECT_NE(wrong.err.find("--order names 'Arithmetic', which is no condition of the study; its conditions are "
                             "'arithmetic', 'eyes closed', 'eyes open', 'listen'"),
              std::string::npos) << wrong.err;
    EXPECT_NE(wrong.err.find("Try 'eegsession study --help'."), std::string::npos) << wrong.err;
    EXPECT_FALSE(fs::exists(dataset_ / "derivatives")) << "nothing written";
}

// "eyes open" and "Eyes open " are two conditions, as typed, and a note names both.
TEST_F(StudyTasks, NamesThatDifferOnlyInCaseOrEndSpacesAreNamedInANote) {
    eegtest::addForeignRecording(dataset_, "04", recordingAt(256, false, 20, 90), CHANNELS,
                                 "0\t40\teyes closed\n40\t40\tEyes open \n", false, "rest");
    const eegtest::VerbOutcome run = study(root_, {});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.err.find("eegsession: note: task rest: the conditions 'Eyes open ' and 'eyes open' differ only in "
                           "case or in white space at an end; they are kept apart\n"),
              std::string::npos) << run.err;
    const auto table = eegtest::tableOf(readFile(dataset_ / OUTPUT / "study.tsv"));
    bool kept = false;
    for (std::size_t row = 1; row < table.size(); ++row) kept = kept || eegtest::named(table, row)["condition"] == "Eyes open ";
    EXPECT_TRUE(kept) << "the name as typed, not merged into 'eyes open'";
    EXPECT_NE(readFile(dataset_ / OUTPUT / "study.html").find("Note: task rest: the conditions"), std::string::npos);
}

// Fifteen subjects in three tasks, as a whole laboratory's dataset: a
// browser draws the page and prints it on landscape pages, every task's
// block with its charts and tables.
TEST(StudyPageInABrowser, ThreeTasksAndFifteenSubjects) {
    const fs::path chromium = eegtest::findChromium();
    if (chromium.empty()) GTEST_SKIP() << "no chromium on this machine";
    const fs::path root = eegtest::freshFolder();
    const fs::path dataset = root / "dataset";
    describeDataset(dataset);
    const char* const tasks[][2] = {{"rest", "0\t20\teyes closed\n20\t20\teyes open\n"},
                                    {"memory", "0\t20\tencode\n20\t20\trecall\n40\t15\tmental arithmetic\n"},
                                    {"music", "0\t25\tsilence\n25\t30\tlistening\n"}};
    for (int s = 1; s <= 15; ++s) {
        const std::string subject = (s < 10 ? "0" : "") + std::to_string(s);
        for (int t = 0; t < 3; ++t) {
            addRecording(dataset, subject, recordingAt(256, false, 8.0 + 2.0 * s + 3.0 * t, 60), false, tasks[t][0],
                         eventsWithMarkers(tasks[t][1], 60));
        }
    }
    const eegtest::VerbOutcome run = study(root, {"--reject", "95"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("45 recordings read, 0 skipped; 7 conditions, 15 subjects."), std::string::npos) << run.out;
    const fs::path page = dataset / OUTPUT / "study.html";
    const std::string html = readFile(page);
    for (const char* task : {"<h2>Task memory</h2>", "<h2>Task music</h2>", "<h2>Task rest</h2>"}) {
        EXPECT_NE(html.find(task), std::string::npos) << task;
    }
    const eegtest::BrowserRun shot = eegtest::runHeadless(
        chromium, root, page, {"--screenshot=" + (root / "study.png").string(), "--window-size=1400,2400"});
    ASSERT_TRUE(shot.finished && shot.status == 0) << shot.log;
    EXPECT_GT(fs::file_size(root / "study.png"), 50000u);
    const eegtest::BrowserRun print =
        eegtest::runHeadless(chromium, root, page, {"--print-to-pdf=" + (root / "study.pdf").string()});
    ASSERT_TRUE(print.finished && print.status == 0) << print.log;
    const std::string pdf = readFile(root / "study.pdf");
    EXPECT_EQ(pdf.substr(0, 5), "%PDF-");
    std::size_t pages = 0;
    for (std::size_t at = pdf.find("/Type /Page"); at != std::string::npos; at = pdf.find("/Type /Page", at + 1)) {
        pages += pdf.compare(at, 12, "/Type /Pages") != 0;
    }
    EXPECT_GE(pages, 3u) << "a task's block does not fit one landscape page";
    EXPECT_LE(pages, 12u);
    if (const char* keep = std::getenv("EEG_KEEP_STUDY_PAGE")) {
        fs::copy_file(root / "study.png", fs::path(keep) / "study-15.png", fs::copy_options::overwrite_existing);
        fs::copy_file(root / "study.pdf", fs::path(keep) / "study-15.pdf", fs::copy_options::overwrite_existing);
    }
}

}  // namespace
