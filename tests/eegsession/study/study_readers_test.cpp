// The study's files judged by readers we did not write, run by Debian's own
// interpreter: SciPy's Welch on each condition's segments of the recordings
// as MNE-Python reads them, pandas on the table, the official BIDS validator
// on the dataset after the study, SciPy's t distribution against ours, and a
// real browser drawing and printing the page. Native only.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "headless_chromium.h"
#include "process_runner.h"
#include "study/subject_statistics.h"
#include "study_dataset.h"
#include "verb_cases.h"

namespace {

namespace fs = std::filesystem;
using eegtest::readFile;

// Puts the dataset in the folder "dataset" under root, the name that runStudy hands to the verb.
// The participants table has to be there before the study runs, because study.tsv draws its
// participant columns from it.
fs::path sharedDataset(const fs::path& root) {
    const fs::path dataset = root / "dataset";
    eegtest::makeDataset(EEGSESSION_PROGRAM, root, dataset, eegtest::sharedStudySessions());
    eegtest::writeFile(dataset / "participants.tsv", eegtest::SHARED_PARTICIPANTS);
    return dataset;
}

// The dataset is named relative to root, so callers must have built it as root / "dataset".
// ASSERT_EQ leaves this helper and not its caller: a failed study marks the test as failed, yet
// the test goes on to its next line.
void runStudy(const fs::path& root) {
    const eegtest::VerbOutcome run = eegtest::runVerbIn(EEGSESSION_PROGRAM, root, {"study", "dataset"});
    ASSERT_EQ(run.status, 0) << run.err;
}

// Hands the dataset and the study's table to the checking script and judges it twice, by exit
// status and by its closing count. The report lies beside the dataset and not in it, so it adds no
// stray file to a folder that the BIDS validator also reads.
void expectScipyAgrees(const fs::path& dataset) {
    const fs::path report = dataset.parent_path() / "scipy.txt";
    // CHECK_STUDY is joined to its neighbours as a string literal, so the build must define it
    // with quotes. The paths are quoted for the shell in case they hold spaces, and 2>&1 brings a
    // Python traceback into the report that the failure message prints.
    const std::string command = "/usr/bin/python3 \"" CHECK_STUDY "\" \"" + dataset.string() + "\" \"" +
                                (dataset / "derivatives/eegsession-study/study.tsv").string() + "\" >\"" +
                                report.string() + "\" 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0) << readFile(report);
    // The comma and space before the 0 matter: "10 differ" does not match.
    EXPECT_NE(readFile(report).find(" figures checked, 0 differ"), std::string::npos) << readFile(report);
}

TEST(StudyReaders, EveryBandFigureIsScipysOnTheConditionsSegments) {
    const fs::path root = eegtest::freshFolder();
    const fs::path dataset = sharedDataset(root);
    runStudy(root);
    expectScipyAgrees(dataset);
}

// Another tool's recording of three signals, the EEG one in millivolts.
TEST(StudyReaders, AnotherToolsRecordingTooWithItsScaling) {
    const fs::path root = eegtest::freshFolder();
    const fs::path dataset = sharedDataset(root);
    // At the 512 samples a second set below, 0.1227 radians a sample is 0.1227 * 512 / (2 * pi),
    // about 10 Hz. The second term is a repeatable scatter from -1000 to 1000, so the sum stays
    // within 10000 either way, inside the signal's digital range.
    const auto wave = [](long long k) {
        return static_cast<std::int16_t>(9000.0 * std::sin(static_cast<double>(k) * 0.1227) +
                                         static_cast<double>((k * 7919) % 2001 - 1000));
    };
    const auto flat = [](long long k) { return static_cast<std::int16_t>(k % 50); };
    // There are 45 records of 2 seconds, so 90 seconds; 1024 samples a record make the EEG 512 Hz,
    // while the other two signals run at 125 and 1.5 Hz. The EEG scaling is lopsided on purpose of
    // the check: digital 0 is -0.8 + 30000 * 1.65 / 62000, about -0.0016 mV, so a reader that
    // drops the offset or the unit gets other values.
    eegtest::addForeignRecording(dataset, "04",
                                 {"EDF+C", "2", 45,
                                  {{"ECG", "mV", "-5", "5", -2048, 2047, 250, flat},
                                   {"EEG Fz", "mV", "-0.8", "0.85", -30000, 32000, 1024, wave},
                                   {"Resp", "", "0", "1", 0, 1, 3, flat}}},
                                 "name\ttype\tunits\n", "");
    // Written after addForeignRecording so that this content is what remains. The table calls the
    // channel Fz where the file's label is "EEG Fz", so the two have to be matched.
    eegtest::writeFile(dataset / "sub-04/eeg/sub-04_task-rest_channels.tsv",
                       "name\ttype\tunits\nECG\tECG\tmV\nFz\tEEG\tmV\nResp\tRESP\tn/a\n");
    // The events test the edges: the first begins 3 seconds before the recording and reaches
    // 17.25, the last would run to 150 seconds in a recording of 90, and "eyes open" (30.5 to
    // 55.5) overlaps it from 50 on.
    eegtest::writeFile(dataset / "sub-04/eeg/sub-04_task-rest_events.tsv",
                       "onset\tduration\ttrial_type\n-3\t20.25\teyes closed\n30.5\t25\teyes open\n"
                       "50\t100\teyes closed\n");
    runStudy(root);
    const std::string table = readFile(dataset / "derivatives/eegsession-study/study.tsv");
    // Both "eyes closed" events belong to one row, hence the 2. This is asserted first because
    // SciPy's agreement would say little about this recording if its row were absent.
    ASSERT_NE(table.find("sub-04\tn/a\trest\tn/a\teyes closed\t2\t"), std::string::npos) << table;
    expectScipyAgrees(dataset);
}

// Two subjects recorded alike, and the laboratory's participants.json for
// its columns: the validator has nothing to say of the dataset, and the
// study's derivative must not change that. study.json takes the columns'
// descriptions from participants.json.
TEST(StudyReaders, TheValidatorPassesTheDatasetAfterTheStudy) {
    // A missing validator fails the test, whereas a missing browser skips the one below.
    ASSERT_TRUE(fs::exists(BIDS_VALIDATOR)) << "the BIDS validator is not installed: run scripts/install-validator.sh";
    const fs::path root = eegtest::freshFolder();
    const fs::path dataset = root / "dataset";
    eegtest::StudySession first = eegtest::sharedStudySessions()[0];
    eegtest::StudySession second = first;
    // Only the label and the content change; everything else stays as in the first session, which
    // keeps the two recordings alike.
    second.subject = "02";
    second.content = eegtest::sharedStudySessions()[1].content;
    eegtest::makeDataset(EEGSESSION_PROGRAM, root, dataset, {first, second});
    eegtest::writeFile(dataset / "participants.tsv", "participant_id\tage\tgroup\nsub-01\t34\tcontrol\nsub-02\t27\tpatient\n");
    const std::string dictionary =
        "{\n  \"participant_id\": {\"Description\": \"The participant's label\"},\n"
        "  \"age\": {\"Description\": \"Age at the first recording\", \"Units\": \"year\"},\n"
        "  \"group\": {\"Description\": \"Study arm\", \"Levels\": {\"control\": \"healthy\", \"patient\": \"patient\"}}\n}\n";
    eegtest::writeFile(dataset / "participants.json", dictionary);
    runStudy(root);
    const std::string columns = readFile(dataset / "derivatives/eegsession-study/study.json");
    // Compared as text, so the entry must arrive in study.json with its spacing and key order
    // unchanged.
    EXPECT_NE(columns.find("\"age\": {\"Description\": \"Age at the first recording\", \"Units\": \"year\"}"),
              std::string::npos) << columns;
    const fs::path report = root / "check.txt";
    const std::string command = "/usr/bin/python3 \"" CHECK_BIDS "\" \"" BIDS_VALIDATOR "\" \"" + dataset.string() +
                                "\" >\"" + report.string() + "\" 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0) << readFile(report);
    expectScipyAgrees(dataset);
}

// SciPy's t.cdf at our quantiles gives back their probabilities; its own
// t.ppf (Debian's SciPy 1.10) is off by up to about 1e-9 relative, which
// the high-precision incomplete beta of mpmath shows to be its error.
TEST(StudyReaders, StudentQuantilesAreScipys) {
    const fs::path folder = eegtest::freshFolder();
    std::string ours;
    // Steps by 1 up to 60, then by 97 (157, 254 and so on to 933): 69 values of df with three
    // probabilities each give 207 lines, above the 150 that the script demands so that a short or
    // empty file cannot pass.
    for (long long df = 1; df <= 1000; df += df < 60 ? 1 : 97) {
        // The upper tail, a point near the middle, and the lower tail, where the quantile is
        // negative; the script therefore scales its tolerance by abs(q).
        for (const double p : {0.975, 0.6, 0.025}) {
            char line[96];
            // 17 significant digits bring a double back exactly; fewer would add rounding larger
            // than the 1e-13 tested.
            std::snprintf(line, sizeof line, "%lld %.17g %.17g\n", df, p, studentQuantile(p, df));
            ours += line;
        }
    }
    eegtest::writeFile(folder / "ours.txt", ours);
    eegtest::writeFile(folder / "check.py",
                       "import sys\nfrom scipy.stats import t\nbad = 0\nn = 0\n"
                       "for line in open(sys.argv[1]):\n"
                       "    df, p, q = line.split()\n    df, p, q = int(df), float(p), float(q)\n    n += 1\n"
                       "    if abs(t.cdf(q, df) - p) > 1e-13 or abs(t.ppf(p, df) - q) > 1e-8 * abs(q):\n"
                       "        bad += 1\n        print(df, p, q, t.cdf(q, df), t.ppf(p, df))\n"
                       "print(n, 'quantiles checked,', bad, 'differ')\nsys.exit(1 if bad or n < 150 else 0)\n");
    const std::string command = "/usr/bin/python3 \"" + (folder / "check.py").string() + "\" \"" +
                                (folder / "ours.txt").string() + "\" >\"" + (folder / "t.txt").string() + "\" 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0) << readFile(folder / "t.txt");
}

// The page as a browser draws it and prints it.
TEST(StudyReaders, TheBrowserDrawsAndPrintsThePage) {
    const fs::path chromium = eegtest::findChromium();
    if (chromium.empty()) GTEST_SKIP() << "no chromium on this machine";
    const fs::path root = eegtest::freshFolder();
    const fs::path dataset = sharedDataset(root);
    runStudy(root);
    const fs::path page = dataset / "derivatives/eegsession-study/study.html";
    const eegtest::BrowserRun shot =
        eegtest::runHeadless(chromium, root, page, {"--screenshot=" + (root / "study.png").string(), "--window-size=1280,1500"});
    ASSERT_TRUE(shot.finished && shot.status == 0) << shot.log;
    // A floor on the size, to tell a drawn page from a nearly blank picture.
    EXPECT_GT(fs::file_size(root / "study.png"), 20000u);
    const eegtest::BrowserRun print =
        eegtest::runHeadless(chromium, root, page, {"--print-to-pdf=" + (root / "study.pdf").string()});
    ASSERT_TRUE(print.finished && print.status == 0) << print.log;
    const std::string pdf = readFile(root / "study.pdf");
    EXPECT_EQ(pdf.substr(0, 5), "%PDF-");
    std::size_t pages = 0;
    // "/Type /Page" is also the start of "/Type /Pages", the page tree's node, so the 12
    // characters at each match are compared and the nodes left out. This relies on the browser
    // writing these objects uncompressed and with one space.
    for (std::size_t at = pdf.find("/Type /Page"); at != std::string::npos; at = pdf.find("/Type /Page", at + 1)) {
        pages += pdf.compare(at, 12, "/Type /Pages") != 0;
    }
    EXPECT_GE(pages, 1u);
    EXPECT_LE(pages, 2u) << "the four charts, the table and the skipped recordings";
    // When set, the variable must name an existing folder; the picture and the PDF are copied
    // there to be looked at, replacing those of an earlier run.
    if (const char* keep = std::getenv("EEG_KEEP_STUDY_PAGE")) {
        fs::copy_file(root / "study.png", fs::path(keep) / "study.png", fs::copy_options::overwrite_existing);
        fs::copy_file(root / "study.pdf", fs::path(keep) / "study.pdf", fs::copy_options::overwrite_existing);
    }
}

}  // namespace

namespace {

// pandas, as the laboratory reads the table: the hostile cells' table has
// as many rows as the study wrote, each a text cell or a number, none of the
// text a formula, and the number columns still numbers.
TEST(StudyReaders, PandasReadsTheHostileCellsAsTheirRows) {
    const fs::path root = eegtest::freshFolder();
    const fs::path dataset = sharedDataset(root);
    const std::size_t lines = eegtest::writeHostileCells(dataset);
    runStudy(root);
    const fs::path script = root / "read.py";
    eegtest::writeFile(script,
                       "import re, sys, pandas as pd\n"
                       "t = pd.read_csv(sys.argv[1], sep='\\t', na_values=['n/a'], keep_default_na=False)\n"
                       "number = re.compile(r'[+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?$')\n"
                       "bad = [c for c in t.select_dtypes(include='object').stack()\n"
                       "       if str(c)[:1] in '=+-@\\t\\r' and not number.match(str(c))]\n"
                       "print(len(t), t['rel_alpha'].dtype, t['age'].dtype, len(bad))\n");
    const fs::path report = root / "pandas.txt";
    const std::string command = "/usr/bin/python3 \"" + script.string() + "\" \"" +
                                (dataset / "derivatives/eegsession-study/study.tsv").string() + "\" >\"" +
                                report.string() + "\" 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0) << readFile(report);
    // age holds '- for sub-03, so pandas reads its column as text.
    EXPECT_EQ(readFile(report), std::to_string(lines - 1) + " float64 object 0\n");
}

}  // namespace
