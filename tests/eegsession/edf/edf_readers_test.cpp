// Exported files read back by readers we did not write: EDFlib, linked in,
// and MNE-Python, run as Debian's own interpreter runs it. Each checks the
// sample count, every sample against its window line, the rate, the unit and
// every annotation. Native only: the readers are Debian's.
#include <edflib.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <sstream>

#include "../../bandstats/case_name.h"
#include "process_runner.h"
#include "session_fixture.h"

namespace {

namespace fs = std::filesystem;
using eegtest::writeFile;

// An annotation in seconds from the start of the file. The same list serves both readers, each of
// which brings it into its own form.
struct Expected {
    double onset;
    double duration;  // negative: none
    std::string text;
};

// The annotations listed are those from markers and intervals only; withSignalEnd adds the ones at
// the end of the signal. channel comes last and has a default, so cases that do not care about it
// leave it out.
struct ReadBackCase {
    const char* what;
    eegtest::SessionWindows windows;
    std::string markers;    // empty: no file
    std::string intervals;  // empty: no file
    std::vector<Expected> annotations;
    std::string channel = "EEG";
};

void PrintTo(const ReadBackCase& c, std::ostream* out) { *out << c.what; }

// What the windows hold, as the lines' values.
std::vector<std::string> windowLines(const eegtest::SessionWindows& windows) {
    // Windows follow each other without gaps, so line i of the result belongs to sample i of the
    // exported signal, and whatever lies beyond its end is padding.
    std::vector<std::string> lines;
    for (std::size_t w = 0; w < windows.lines.size(); ++w) {
        for (int i = 0; i < windows.lines[w]; ++i) {
            lines.push_back(eegtest::recorderText(eegtest::sampleCount(static_cast<int>(w) + 1, i)));
        }
    }
    return lines;
}

// The end of the signal, and the padding of the last record when there is one.
std::vector<Expected> withSignalEnd(std::vector<Expected> annotations, std::size_t samples) {
    // At 512 samples a second, windows of 5120, 5120 and 1000 lines give 11240 / 512 = 21.953125
    // s.
    const double end = static_cast<double>(samples) / 512.0;
    annotations.push_back({end, -1.0, "Signal ends"});
    // For 11240 samples 488 fall in the last record, so 24 are padding, or 0.046875 s. The outer
    // modulo turns 512 into 0 when the signal fills its last record, as 5632 samples do, and then
    // no padding is expected.
    const std::size_t padding = (512 - samples % 512) % 512;
    if (padding != 0) annotations.push_back({end, static_cast<double>(padding) / 512.0, "BAD_padding"});
    return annotations;
}

// Gives both lists one order, so the checks do not depend on the order in which the file stores
// its annotations. At the signal's end the onsets are equal and the duration decides: "Signal
// ends" with -1 comes before "BAD_padding".
bool byOnsetThenText(const Expected& a, const Expected& b) {
    if (a.onset != b.onset) return a.onset < b.onset;
    if (a.duration != b.duration) return a.duration < b.duration;
    return a.text < b.text;
}

// EDFlib keeps at most EDFLIB_MAX_ANNOTATION_LEN bytes of a text.
std::string asEdflibKeepsIt(const std::string& text) {
    return text.substr(0, EDFLIB_MAX_ANNOTATION_LEN);
}

// Checks the header, then the samples in both forms, then the annotations. A failed ASSERT leaves
// only this function, so the calling test still goes on to its check with MNE.
void checkWithEdflib(const fs::path& edf, const std::vector<std::string>& lines,
                     std::vector<Expected> expected, const std::string& channel = "EEG") {
    edf_hdr_struct header;
    // EDFlib returns 0 on success; on failure it puts its error code into filetype, which is why
    // the message prints that field.
    ASSERT_EQ(edfopen_file_readonly(edf.string().c_str(), &header, EDFLIB_READ_ALL_ANNOTATIONS), 0)
        << "EDFlib refuses the file: " << header.filetype;
    EXPECT_EQ(header.filetype, EDFLIB_FILETYPE_EDFPLUS);
    // EDFlib does not count annotation signals here, so a file with one EEG channel gives 1.
    ASSERT_EQ(header.edfsignals, 1);
    const edf_param_struct& signal = header.signalparam[0];
    const std::string label = signal.label;
    // The label arrives padded with blanks. For a label of blanks only find_last_not_of returns
    // npos, which plus 1 is 0, so the result is empty.
    EXPECT_EQ(label.substr(0, label.find_last_not_of(' ') + 1), channel);
    EXPECT_EQ(signal.smp_in_datarecord, 512);
    // EDFlib counts time in units of 100 ns, so this is 1 s; with 512 samples in a record it fixes
    // the rate.
    EXPECT_EQ(header.datarecord_duration, 10000000);
    const std::string unit = signal.physdimension;
    EXPECT_EQ(unit.substr(0, unit.find_last_not_of(' ') + 1), "uV");
    // 0.2197265625 is 225/1024, which a double holds exactly, so this scale and the limit below
    // can be compared without a tolerance. The second check rules out an offset: a digital 0 must
    // be 0 uV.
    EXPECT_EQ((signal.phys_max - signal.phys_min) / (signal.dig_max - signal.dig_min), 0.2197265625);
    EXPECT_EQ(signal.phys_max / 0.2197265625, signal.dig_max);
    const long long samples = signal.smp_in_file;
    EXPECT_EQ(samples, (static_cast<long long>(lines.size()) + 511) / 512 * 512);
    std::vector<int> digital(static_cast<std::size_t>(samples));
    std::vector<double> physical(static_cast<std::size_t>(samples));
    ASSERT_EQ(edfread_digital_samples(header.handle, 0, static_cast<int>(samples), digital.data()), samples);
    // Reading moves the signal's position to its end; without going back the physical read would
    // find no samples left.
    edfseek(header.handle, 0, 0, EDFSEEK_SET);
    ASSERT_EQ(edfread_physical_samples(header.handle, 0, static_cast<int>(samples), physical.data()), samples);
    int wrong = 0;
    // Gives up after five wrong samples, so a shifted or badly scaled signal does not print
    // thousands of failures.
    for (std::size_t i = 0; i < digital.size() && wrong < 5; ++i) {
        if (i < lines.size()) {
            // The count must give exactly the text of the window's line. The physical value only
            // has to lie within 0.006 of the number in that text.
            const bool same = eegtest::recorderText(digital[i]) == lines[i] &&
                              std::fabs(physical[i] - std::atof(lines[i].c_str())) <= 0.006;
            if (!same) ++wrong;
            EXPECT_TRUE(same) << "sample " << i << ": " << digital[i] << " for " << lines[i];
        } else {
            EXPECT_EQ(digital[i], 0) << "padding sample " << i;
        }
    }
    std::vector<Expected> actual;
    for (long long n = 0; n < header.annotations_in_file; ++n) {
        edf_annotation_struct annotation;
        ASSERT_EQ(edf_get_annotation(header.handle, static_cast<int>(n), &annotation), 0);
        // Turns units of 100 ns into seconds. EDFlib reports a missing duration as a negative
        // number, which becomes the -1 that Expected uses.
        actual.push_back({annotation.onset / 1e7,
                          annotation.duration_l < 0 ? -1.0 : annotation.duration_l / 1e7,
                          annotation.annotation});
    }
    // Closed before the comparisons, so a failed ASSERT on the number of annotations cannot leave
    // the file open.
    edfclose_file(header.handle);
    // Only the expected texts need cutting, since those read back have already been through
    // EDFlib. It must come before the sort, which compares texts as well.
    for (Expected& e : expected) e.text = asEdflibKeepsIt(e.text);
    std::sort(actual.begin(), actual.end(), byOnsetThenText);
    std::sort(expected.begin(), expected.end(), byOnsetThenText);
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t k = 0; k < actual.size(); ++k) {
        // The tolerance is one unit of EDFlib's clock. An end such as 10250 / 512 = 20.01953125 s
        // has more decimals than 100 ns can hold.
        EXPECT_NEAR(actual[k].onset, expected[k].onset, 1e-7) << k;
        EXPECT_NEAR(actual[k].duration, expected[k].duration, 1e-7) << k;
        EXPECT_EQ(actual[k].text, expected[k].text) << k;
    }
}

// Hex keeps tabs, line ends, quotes and bytes beyond ASCII from breaking the table's columns: the
// bytes C3 A9 become "c3a9". The casts matter where char is signed, as such a byte would otherwise
// give a negative index.
std::string hexOf(const std::string& text) {
    static const char* const DIGITS = "0123456789abcdef";
    std::string hex;
    for (char c : text) {
        hex += DIGITS[static_cast<unsigned char>(c) >> 4];
        hex += DIGITS[static_cast<unsigned char>(c) & 15];
    }
    return hex;
}

// Hands the expected annotations to the Python script as a table of onset, duration and text,
// along with the file, the session folder and the channel. The script's exit status is the
// verdict.
void checkWithMne(const fs::path& edf, const fs::path& session,
                  const std::vector<Expected>& expected, const std::string& channel = "EEG") {
    std::ostringstream table;
    // 17 significant digits are enough for a double to come back unchanged from its text.
    table.precision(17);
    for (const Expected& e : expected) {
        table << e.onset << '\t';
        // An annotation without a duration leaves the column empty, but both tabs are still
        // written, so the text stays in the third column.
        if (e.duration >= 0) table << e.duration;
        table << '\t' << hexOf(e.text) << '\n';
    }
    // The table and the report lie in a folder beside the session, not in it, and so do not mix
    // with the files the script is given to check against.
    const fs::path tablePath = session.parent_path() / "io" / "expected-annotations.tsv";
    writeFile(tablePath, table.str());
    const fs::path report = session.parent_path() / "io" / "mne.txt";
    // CHECK_EDF_MNE is joined to its neighbours as a string literal, so it has to be defined as
    // one. The paths are quoted for the shell, and the script's errors go to the same report as
    // its output.
    const std::string command = "/usr/bin/python3 \"" CHECK_EDF_MNE "\" \"" + edf.string() +
                                "\" \"" + session.string() + "\" \"" + tablePath.string() +
                                "\" \"" + channel + "\" >\"" + report.string() + "\" 2>&1";
    // The report is read only on failure, when GoogleTest builds the message.
    EXPECT_EQ(std::system(command.c_str()), 0) << eegtest::readFile(report);
}

class EdfReadBack : public ::testing::TestWithParam<ReadBackCase> {};

TEST_P(EdfReadBack, ByEdflibAndMne) {
    const ReadBackCase& c = GetParam();
    const fs::path session = eegtest::freshFolder();
    eegtest::writeWindows(session, c.windows);
    // An empty text leaves the file out altogether, so these cases also cover an export with no
    // markers or no intervals.
    if (!c.markers.empty()) writeFile(session / "markers.txt", c.markers);
    if (!c.intervals.empty()) writeFile(session / "intervals.txt", c.intervals);
    const eegtest::RunResult run =
        eegtest::runProgram(EEGSESSION_PROGRAM, session, "",
                            {"edf", "--start", "2026-12-21 10:00:00", "--channel", c.channel});
    ASSERT_EQ(run.status, 0) << eegtest::standardErrorOf(session);
    const std::vector<std::string> lines = windowLines(c.windows);
    const std::vector<Expected> expected = withSignalEnd(c.annotations, lines.size());
    checkWithEdflib(session / "session.edf", lines, expected, c.channel);
    checkWithMne(session / "session.edf", session, expected, c.channel);
}

std::string markersOf(int count) {
    std::string text;
    for (int k = 1; k <= count; ++k) text += std::to_string(k) + " 0." + std::to_string(1000 + k % 9000) + "\n";
    return text;
}

// What markersOf's lines must become: each marker spans its whole window of 5120 / 512 = 10 s, so
// k = 3 gives onset 20 and "TAV 0.1003". The formula for the digits has to stay the same in both
// functions.
std::vector<Expected> markerAnnotations(int count) {
    std::vector<Expected> annotations;
    for (int k = 1; k <= count; ++k) {
        annotations.push_back({(k - 1) * 10.0, 10.0, "TAV 0." + std::to_string(1000 + k % 9000)});
    }
    return annotations;
}

std::vector<Expected> join(std::vector<Expected> a, const std::vector<Expected>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// 704 bytes, longer than EDFlib keeps, so that check sees a cut text while the MNE check is given
// the whole of it.
const std::string LONG_TEXT = std::string(700, 'L') + " end";

std::vector<ReadBackCase> readBackCases() {
    // Interval lines start with onset and end, so "5 12" lasts 7 s, and "12 8" gives no
    // annotation. The lone bytes E9 and 80 are read as Windows-1252 and come back as UTF-8, while
    // text that is already UTF-8 stays. Byte 14 hex, which separates texts in EDF+, becomes a
    // blank. The last three cases end with 0, 511 and 1 samples of padding, and the
    // sixteen-character site fills the label field completely.
    return {
        ReadBackCase{"partial last window with crlf lines", {{5120, 5120, 1000}, true},
                     "1 0.5000\n2 -2\n3 0.12345\n", "",
                     {{0, 10, "TAV 0.5000"}, {10, 10, "TAV invalid"}, {20, 10, "TAV 0.1235"}}},
        ReadBackCase{"crlf intervals with non ascii bytes and quotes", {{5120, 5120}, false}, "",
                     "0 5 0 0 0 0 caf\xE9 \"cr\xE8me\" \x80\r\n"
                     "5 12 0 0 0 0 na\xC3\xAFve 'single' \"double\"\r\n"
                     "12 8 0 0 0 0 ends before it starts\r\n"
                     "3 19 0 0 0 0\ttab\x14separator\r\n",
                     {{0, 5, "caf\xC3\xA9 \"cr\xC3\xA8me\" \xE2\x82\xAC"},
                      {5, 7, "na\xC3\xAFve 'single' \"double\""},
                      {3, 16, "tab separator"}}},
        ReadBackCase{"marker and interval past the signal's end", {{5120, 5120, 10}, false},
                     markersOf(3), "0 30 0 0 0 0 " + LONG_TEXT + "\n",
                     join(markerAnnotations(3), {{0, 30, LONG_TEXT}})},
        ReadBackCase{"several hundred windows", {std::vector<int>(300, 5120), false}, markersOf(300),
                     "100 700 0 0 0 0 first\n2000 2990 0 0 0 0 last\n",
                     join(markerAnnotations(300), {{100, 600, "first"}, {2000, 990, "last"}})},
        ReadBackCase{"signal of whole seconds ending a record", {{5120, 512}, false}, "-1 -2\n", "",
                     {{0, 10, "TAV invalid"}}},
        ReadBackCase{"one sample into the last record at an electrode's site", {{5120, 513}, false},
                     "", "", {}, "Fp1"},
        ReadBackCase{"a site of sixteen characters with a dash", {{5120, 5119}, false}, "", "", {},
                     "P9-P10-ref-ABCDE"}};
}

INSTANTIATE_TEST_SUITE_P(Cases, EdfReadBack, ::testing::ValuesIn(readBackCases()),
                         NameByWhat());

// Windows closed later than their samples took: more than 1 s dropped is
// marked at the window's onset; w1, made now, has no span to go by.
TEST(EdfReadBackDropped, MarkedWhereMoreThanASecondWasDropped) {
    const fs::path session = eegtest::freshFolder();
    const eegtest::SessionWindows windows{{5120, 5120, 5120, 1000}, false};
    eegtest::writeWindows(session, windows);
    // The span between two closings, less the window's own length, is what was dropped. Window 2
    // took 10.4 s for 10 s of samples, too little to mark. Window 3 took 13.7 s, so about 4 s are
    // missing at onset 20. Window 4 took 3.3 s for 1000 samples, or 1.95 s, so about 1 s is
    // missing at onset 30.
    eegtest::closeWindowsAt(session, 1.7e9, {0, 10.4, 24.1, 27.4});
    const eegtest::RunResult run = eegtest::runProgram(
        EEGSESSION_PROGRAM, session, "", {"edf", "--start", "2026-12-21 10:00:00"});
    ASSERT_EQ(run.status, 0) << eegtest::standardErrorOf(session);
    const std::vector<std::string> lines = windowLines(windows);
    const std::vector<Expected> expected = withSignalEnd(
        {{20, -1, "Signal dropped (about 4 s)"}, {30, -1, "Signal dropped (about 1 s)"}}, lines.size());
    checkWithEdflib(session / "session.edf", lines, expected);
    checkWithMne(session / "session.edf", session, expected);
}

// The session whose bytes every build must reproduce (see the process tests).
TEST(EdfReadBack, SharedSession) {
    const fs::path session = eegtest::freshFolder();
    eegtest::writeSharedSession(session);
    const eegtest::RunResult run = eegtest::runProgram(
        EEGSESSION_PROGRAM, session, "", {"edf", "--start", eegtest::SHARED_SESSION_START});
    ASSERT_EQ(run.status, 0) << eegtest::standardErrorOf(session);
    // These counts must match the windows that writeSharedSession writes.
    const std::vector<std::string> lines = windowLines({{5120, 700}, false});
    const std::vector<Expected> expected = withSignalEnd(
        {{0, 10, "TAV 0.3333"}, {10, 10, "TAV invalid"},
         {0, 10, "caf\xC3\xA9 \"cr\xC3\xA8me\""}, {2, 2, "na\xC3\xAFve 'single'"}},
        lines.size());
    checkWithEdflib(session / "session.edf", lines, expected);
    checkWithMne(session / "session.edf", session, expected);
    edf_hdr_struct header;
    // Opened again for the start time and the header's texts, which the shared check does not look
    // at. EDFlib does not open a path it already holds open, so this relies on checkWithEdflib
    // having closed its handle.
    ASSERT_EQ(edfopen_file_readonly((session / "session.edf").string().c_str(), &header,
                                    EDFLIB_DO_NOT_READ_ANNOTATIONS), 0);
    EXPECT_EQ(header.startdate_year, 2026);
    EXPECT_EQ(header.startdate_month, 12);
    EXPECT_EQ(header.startdate_day, 21);
    // Packs the time into one number: 10203 is 01:02:03.
    EXPECT_EQ(header.starttime_hour * 10000 + header.starttime_minute * 100 + header.starttime_second, 10203);
    EXPECT_STREQ(header.patientcode, "");
    EXPECT_STREQ(header.equipment, "");
    edfclose_file(header.handle);
}

}  // namespace
