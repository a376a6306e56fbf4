// The study's files as text from figures made to order: the table's cells
// and n/a, the subject's columns, and the page's marks and numbers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <regex>
#include <tuple>

#include "study/study_page.h"
#include "session/text_encoding.h"
#include "study/study_summary.h"
#include "study/study_table.h"
#include "formats/page_text.h"

namespace {

// Figures built by hand go through the study's table, dictionary, means and page, and the
// resulting text is searched or parsed back into cells, coordinates and colours. The row and
// threeSubjects helpers make the input, while lines, cells and count take the output apart. Each
// test builds its own StudyData, so one that changes settings or rows leaves the others alone.
// These settings are the shared starting point, copied into each data set.
const StudySettings SETTINGS = {{12, 1.0f / 3.0f, 2.0f / 3.0f}, INSIDE_INTERVAL, NO_REJECTION, "", {}};

// Power bands other than alpha and total stay zero, and each row gets 5120 samples at 512 Hz, task
// rest and no rejected segment. The tally holds all markers, the invalid ones, then three classes
// with high last: {12, 0, 3, 3, 6} gives 25 % for a class of 3 and 50 % high.
StudyRow row(const std::string& subject, const std::string& condition, long long segments, double alpha,
             double total, BandTally tally) {
    ConditionFigures figures{condition, 1, 0.0, 5120, segments, 0, {}, 0.5, tally};
    figures.power[ALPHA] = alpha;
    figures.power[TOTAL] = total;
    return StudyRow{StudyRecording{subject, "", "rest", "", "x_eeg.edf", "sub-" + subject + "/eeg/x_eeg.edf"}, 512,
                    figures};
}

// The second closed row of sub-02 makes a mean necessary, its open row has no segments, and sub-03
// has only invalid markers and no open row. Only sub-01 has participant values. The table tests
// rely on the order of the rows.
StudyData threeSubjects() {
    StudyData data{SETTINGS, {}, {}, 5, {"age", "group"}, {{"sub-01", {"34", "control"}}}, std::string()};
    data.rows = {row("01", "closed", 9, 4, 10, {12, 0, 3, 3, 6}), row("01", "open", 9, 1, 10, {12, 0, 6, 3, 3}),
                 row("02", "closed", 9, 3, 10, {12, 1, 1, 1, 9}), row("02", "closed", 9, 5, 10, {12, 0, 0, 0, 12}),
                 row("02", "open", 0, 0, 0, {0, 0, 0, 0, 0}),     row("03", "closed", 9, 2, 10, {4, 4, 0, 0, 0})};
    data.skipped = {{"sub-04/eeg/sub-04_task-rest_eeg.edf", "its EEG channel 'Fz' samples at 256 Hz, not 512"}};
    return data;
}

// Text after the last newline is dropped, so a last line counts only if it is ended; empty lines
// are kept.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    for (std::size_t at = 0, end; (end = text.find('\n', at)) != std::string::npos; at = end + 1) {
        out.push_back(text.substr(at, end - at));
    }
    return out;
}

// A line with n tabs gives n + 1 cells, empty ones included, so positions match the header's.
std::vector<std::string> cells(const std::string& line) {
    std::vector<std::string> out;
    std::size_t at = 0;
    for (std::size_t tab; (tab = line.find('\t', at)) != std::string::npos; at = tab + 1) {
        out.push_back(line.substr(at, tab - at));
    }
    out.push_back(line.substr(at));
    return out;
}

TEST(StudyTable, CellsAndNotAvailable) {
    const std::vector<std::string> table = lines(studyTable(threeSubjects()));
    ASSERT_EQ(table.size(), 7u);
    const std::vector<std::string> header = cells(table[0]);
    ASSERT_EQ(header.size(), 29u);
    EXPECT_EQ(header[4], "sampling_frequency");
    EXPECT_EQ(header[8], "segments");
    EXPECT_EQ(header[9], "segments_rejected");
    EXPECT_EQ(header[18], "rel_alpha");
    EXPECT_EQ(header[27], "age");
    const std::vector<std::string> first = cells(table[1]);
    EXPECT_EQ(first[0], "sub-01");
    EXPECT_EQ(first[1], "n/a");
    EXPECT_EQ(first[4], "512");
    EXPECT_EQ(first[7], "10");  // 5120 samples
    EXPECT_EQ(first[12], "4");
    EXPECT_EQ(first[18], "0.4");
    EXPECT_EQ(first[21], "0.5");
    EXPECT_EQ(first[24], "25");
    EXPECT_EQ(first[26], "50");
    EXPECT_EQ(first[27], "34");
    const std::vector<std::string> noSpectrum = cells(table[5]);
    // Row 5 is the open row of sub-02 with zero segments. Its power figures must not appear as 0,
    // and column 21 is n/a too, although row() gives it the same 0.5 that the first row shows.
    for (std::size_t c = 10; c <= 21; ++c) EXPECT_EQ(noSpectrum[c], "n/a") << header[c];
    EXPECT_EQ(noSpectrum[27], "n/a") << "sub-02 has no row in participants.tsv";
    const std::vector<std::string> allInvalid = cells(table[6]);
    EXPECT_EQ(allInvalid[22], "4");
    EXPECT_EQ(allInvalid[23], "4");
    // All four markers are invalid, so no valid one is left to divide by; the counts themselves
    // are still written.
    for (std::size_t c = 24; c <= 26; ++c) EXPECT_EQ(allInvalid[c], "n/a") << header[c];
    // 12 markers less 1 invalid leave 11. In double precision the value would read 81.818182, so
    // the digits pin the float arithmetic.
    EXPECT_EQ(cells(table[3])[26], "81.818184") << "9 of 11 in single precision";
}

TEST(StudyTable, DictionaryDescribesEveryColumn) {
    StudyData data = threeSubjects();
    data.participantsDictionary = "{\"age\": {\"Description\": \"Age at recording\", \"Units\": \"year\"}}";
    const std::string json = studyDictionary(data);
    // The columns come from the table itself, so one added there without a dictionary entry fails
    // here. That includes group, which the participants' dictionary above does not describe.
    for (const std::string& column : cells(lines(studyTable(data))[0])) {
        EXPECT_NE(json.find("\"" + column + "\": {"), std::string::npos) << column;
    }
    EXPECT_NE(json.find("\"age\": {\n    \"Description\": \"Age at recording\",\n    \"Units\": \"year\"\n  }"),
              std::string::npos)
        << json;
}

TEST(StudyPage, SubjectMeansAreOverTheirRecordings) {
    const StudyData data = threeSubjects();
    // The result has one place per subject in the order 01, 02, 03, and a subject without a value
    // keeps its place as NaN.
    const std::vector<double> closed = subjectMeans(data, "rel_alpha", "rest", "closed");
    ASSERT_EQ(closed.size(), 3u);
    EXPECT_DOUBLE_EQ(closed[0], 0.4);
    EXPECT_DOUBLE_EQ(closed[1], 0.4);  // 0.3 and 0.5
    EXPECT_DOUBLE_EQ(closed[2], 0.2);
    const std::vector<double> open = subjectMeans(data, "rel_alpha", "rest", "open");
    EXPECT_DOUBLE_EQ(open[0], 0.1);
    // Two ways to have no value: sub-02 has an open row without segments, sub-03 has no open row.
    EXPECT_TRUE(std::isnan(open[1]));
    EXPECT_TRUE(std::isnan(open[2]));
    const std::vector<double> high = subjectMeans(data, "high_pct", "rest", "closed");
    EXPECT_DOUBLE_EQ(high[0], 50.0);
    // The two recordings weigh the same however many markers are valid: 81.82 and 100 give about
    // 90.91, where pooling would give 21 of 23, about 91.30. The tolerance covers the single
    // precision of the first.
    EXPECT_NEAR(high[1], (900.0 / 11.0 + 100.0) / 2.0, 1e-5);
    EXPECT_TRUE(std::isnan(high[2])) << "no valid marker";
}

// The search resumes one character after each hit, so overlapping hits count: "aa" is found twice
// in "aaa".
std::size_t count(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

TEST(StudyPage, DrawsEverySubjectAndTheMeansWithNothingOutside) {
    StudyData data = threeSubjects();
    // The name needs escaping for four characters. Renaming one row also turns two conditions into
    // three, since sub-02 and sub-03 keep closed.
    data.rows[0].figures.condition = "<closed & \"tight\">";
    const std::string page = renderStudyPage(data, "lab <study>");
    EXPECT_EQ(page.find("<script"), std::string::npos);
    EXPECT_EQ(page.find("http"), std::string::npos);
    EXPECT_EQ(page.find("<closed"), std::string::npos);
    EXPECT_NE(page.find("&lt;closed &amp; &quot;tight&quot;&gt;"), std::string::npos);
    EXPECT_NE(page.find("Study of lab &lt;study&gt;"), std::string::npos);
    EXPECT_EQ(count(page, "<figure>"), PAGE_FIGURES.size());
    EXPECT_NE(page.find("sub-04/eeg/sub-04_task-rest_eeg.edf: its EEG channel"), std::string::npos);
    // The 5 is the number given in the data, not a count of its six rows.
    EXPECT_NE(page.find("5 recordings read, 1 skipped; 1 task, 3 conditions, 3 subjects."), std::string::npos);
}

// The confidence interval drawn is the mean plus and minus t * SD / sqrt(n):
// read back from the chart's coordinates through its own axis labels.
TEST(StudyPage, TheIntervalDrawnIsTheTDistributions) {
    StudyData data{SETTINGS, {}, {}, 4, {}, {}, std::string()};
    // Out of a total of 10 these are shares of 0.2, 0.4, 0.3 and 0.5, with a mean of 0.35.
    for (const auto& [subject, alpha] : std::vector<std::pair<std::string, double>>{{"01", 2}, {"02", 4}, {"03", 3}, {"04", 5}}) {
        data.rows.push_back(row(subject, "closed", 9, alpha, 10, {12, 0, 4, 4, 4}));
    }
    const std::string page = renderStudyPage(data, "d");
    const std::size_t chart = page.find("<figure>");
    // Kept in a named string because the match results and iterators below point into it.
    const std::string first = page.substr(chart, page.find("</figure>", chart) - chart);
    std::smatch ci;
    ASSERT_TRUE(std::regex_search(first, ci, std::regex("<line class=\"ci\" x1=\"[^\"]*\" x2=\"[^\"]*\" y1=\"([^\"]*)\" y2=\"([^\"]*)\"")));
    std::smatch grid;
    std::vector<std::pair<double, double>> ticks;  // y, value
    std::string rest = first;
    const std::regex tick("<text class=\"ytick\" x=\"[^\"]*\" y=\"([^\"]*)\">([^<]*)</text>");
    for (std::sregex_iterator it(first.begin(), first.end(), tick), end; it != end; ++it) {
        // A label's text sits 4 units below the height it marks, so the 4 is taken off to get the
        // axis position.
        ticks.push_back({std::stod((*it)[1]) - 4.0, std::stod((*it)[2])});
    }
    ASSERT_GE(ticks.size(), 2u);
    // A straight line through the first and last tick turns a height into a value. It needs two
    // ticks at different heights, or it would divide by zero.
    const auto valueAt = [&](double y) {
        const auto& a = ticks.front();
        const auto& b = ticks.back();
        return a.second + (y - a.first) * (b.second - a.second) / (b.first - a.first);
    };
    // The squared distances from 0.35 sum to 0.05; over n - 1 = 3 that gives an SD of about
    // 0.1291.
    const double sd = std::sqrt((0.0225 + 0.0025 + 0.0025 + 0.0225) / 3.0);
    // The factor is the two-sided 95 % value of t for 3 degrees of freedom and the 2 is sqrt(4),
    // so half is about 0.205 and the interval runs from about 0.145 to 0.555.
    const double half = 3.182446305284263 * sd / 2.0;
    EXPECT_NEAR(valueAt(std::stod(ci[1])), 0.35 - half, 0.002);
    EXPECT_NEAR(valueAt(std::stod(ci[2])), 0.35 + half, 0.002);
}

// However many conditions and however long their names, the labels under a
// chart stay inside it and clear of one another, each the name or its start
// with an ellipsis, the whole name its title.
TEST(StudyPage, ConditionLabelsFitTheirPlaces) {
    // The cases go from two short names to fourteen, with one unbroken name of 120 letters and
    // names of three bytes a character, where bytes are no measure of width.
    const std::vector<std::vector<std::string>> cases = {
        {"eyes closed", "eyes open"},
        {"arithmetic", "Augen zu (\xC3\xB6)", "eyes closed", "eyes open", "music listening", "reading aloud", "rest"},
        {"c1", "c2", "c3", "c4", "c5", "c6", "c7", "c8", "c9", "c10", "c11", "c12", "c13", "c14"},
        {"mental arithmetic with the eyes closed, counting down by sevens", "eyes open"},
        {std::string(120, 'x')},
        {"\xE5\x85\xB3\xE7\x9C\xBC\xE4\xBC\x91\xE6\x81\xAF\xE5\x85\xB3\xE7\x9C\xBC", "\xE7\x9D\x81\xE7\x9C\xBC"}};
    const std::regex viewBox("viewBox=\"0 0 ([0-9.]+) [0-9.]+\"");
    // The title is optional: group 3 is unmatched for a label without one, and its text is then
    // taken as the whole name.
    const std::regex label("<text class=\"tick\" x=\"([^\"]*)\" y=\"([^\"]*)\">(?:<title>([^<]*)</title>)?([^<]*)</text>");
    for (std::vector<std::string> names : cases) {
        // row() gives each condition the same first onset, so the page falls back to the order of
        // names, in which c10 comes before c2. Labels are matched to names by position, so both
        // orders must agree.
        std::sort(names.begin(), names.end());  // as the page orders conditions
        StudyData data{SETTINGS, {}, {}, 1, {}, {}, std::string()};
        for (const std::string& name : names) data.rows.push_back(row("01", name, 9, 4, 10, {12, 0, 3, 3, 6}));
        const std::string page = renderStudyPage(data, "d");
        const std::size_t at = page.find("<figure>");
        const std::string chart = page.substr(at, page.find("</figure>", at) - at);
        std::smatch box;
        ASSERT_TRUE(std::regex_search(chart, box, viewBox));
        const double width = std::stod(box[1]);
        std::vector<std::pair<double, std::pair<double, double>>> placed;  // y, [left, right]
        std::size_t shown = 0;
        for (std::sregex_iterator it(chart.begin(), chart.end(), label), end; it != end; ++it, ++shown) {
            const std::string text = (*it)[4];
            const std::string whole = (*it)[3].matched ? std::string((*it)[3]) : text;
            ASSERT_LT(shown, names.size());
            EXPECT_EQ(whole, escaped(names[shown]));
            const std::string ellipsis = "\xE2\x80\xA6";
            const bool cut = text != whole;
            if (cut) {
                // At least one byte of the name must stand before the ellipsis; the check also
                // keeps the subtraction below from wrapping.
                ASSERT_GT(text.size(), ellipsis.size()) << text;
                EXPECT_EQ(text.substr(text.size() - ellipsis.size()), ellipsis);
                EXPECT_EQ(whole.rfind(text.substr(0, text.size() - ellipsis.size()), 0), 0u) << text;
            }
            // Labels are centred on x, so half the width lies on each side. The 11 turns em into
            // chart units: a text 4 em wide reaches 22 to the left and right.
            const double half = textWidthEm(text) * 11 / 2;
            const double x = std::stod((*it)[1]);
            const double y = std::stod((*it)[2]);
            EXPECT_GE(x - half, 0.0) << text;
            EXPECT_LE(x + half, width) << text;
            for (const auto& other : placed) {
                // Labels may share a range of x when they stand at different heights; at the same
                // height they may touch but not overlap.
                EXPECT_FALSE(other.first == y && other.second.first < x + half && x - half < other.second.second)
                    << "'" << text << "' overlaps a label of " << names.size();
            }
            placed.push_back({y, {x - half, x + half}});
        }
        EXPECT_EQ(shown, names.size());
    }
}

// Another tool may write its events in Windows-1252; the page is UTF-8
// whatever the bytes of a condition's name.
TEST(StudyPage, ConditionNamesInAnotherEncodingAreUtf8) {
    StudyData data{SETTINGS, {}, {}, 1, {}, {}, std::string()};
    // A lone F6 byte is no valid UTF-8; read as Windows-1252 it is the letter that UTF-8 writes as
    // C3 B6.
    data.rows = {row("01", "Augen zu \xF6", 9, 4, 10, {12, 0, 3, 3, 6}), row("01", "eyes open", 9, 2, 10, {12, 0, 3, 3, 6})};
    const std::string page = renderStudyPage(data, "d");
    EXPECT_TRUE(isValidUtf8(page));
    EXPECT_EQ(count(page, "Augen zu \xC3\xB6"), PAGE_FIGURES.size() * 3u + 1u)
        << "each chart's label and title, a row of the table per figure, and the differences' reference";
}

// A share's interval may reach below 0: drawn to the axis with an arrow
// pointing out and the end's value beside it, never silently clipped.
TEST(StudyPage, AnIntervalBeyondTheAxisEndsWithAnArrowAndItsValue) {
    StudyData data{SETTINGS, {}, {}, 3, {}, {}, std::string()};
    // Shares of 0.02, 0.03 and 0.5: the mean is about 0.18 and the half width about 0.68, so the
    // interval runs from about -0.50 to 0.86.
    for (const auto& [subject, alpha] : std::vector<std::pair<std::string, double>>{{"01", 0.2}, {"02", 0.3}, {"03", 5}}) {
        data.rows.push_back(row(subject, "closed", 9, alpha, 10, {12, 0, 4, 4, 4}));
    }
    const SubjectSummary s = summarize({0.02, 0.03, 0.5});
    ASSERT_LT(s.mean - s.halfWidth, 0.0);
    const std::string page = renderStudyPage(data, "d");
    const std::size_t at = page.find("<figure>");
    const std::string chart = page.substr(at, page.find("</figure>", at) - at);
    // Narrowed to the mean's group, so that the subjects' own marks cannot satisfy the checks.
    const std::size_t mean = chart.find("<g class=\"mean\">");
    ASSERT_NE(mean, std::string::npos);
    const std::string marks = chart.substr(mean, chart.find("</g>", mean) - mean);
    EXPECT_NE(marks.find("<path d=\"M"), std::string::npos) << marks;
    EXPECT_NE(marks.find(">" + fourDecimals(s.mean - s.halfWidth) + "</text>"), std::string::npos) << marks;
    EXPECT_LT(s.mean - s.halfWidth, -1e-3) << "shown in four decimals";
    EXPECT_EQ(marks.find(">" + fourDecimals(s.mean + s.halfWidth) + "</text>"), std::string::npos)
        << "the top end lies inside the axis";
    // The first literal is split after x93 because a hex escape takes in every hex digit that
    // follows, and 45 would become part of it.
    for (const char* unit : {"share of 1\xE2\x80\x93" "45 Hz power", "log10 \xC2\xB5V\xC2\xB2", ">%<"}) {
        EXPECT_NE(page.find(unit), std::string::npos) << unit;
    }
}

// Fifteen subjects: each has its colour in every chart and its label in the
// legend and on hover; the palette's twelve repeat from the thirteenth.
TEST(StudyPage, EachSubjectHasItsColourAndALabel) {
    StudyData data{SETTINGS, {}, {}, 15, {}, {}, std::string()};
    for (int s = 1; s <= 15; ++s) {
        const std::string subject = (s < 10 ? "0" : "") + std::to_string(s);
        data.rows.push_back(row(subject, "closed", 9, 1 + s * 0.1, 10, {12, 0, 4, 4, 4}));
    }
    const std::string page = renderStudyPage(data, "d");
    const std::size_t at = page.find("<figure>");
    const std::string chart = page.substr(at, page.find("</figure>", at) - at);
    const std::regex mark("<g class=\"subject\" fill=\"(#[0-9A-F]{6})\" stroke=\"#[0-9A-F]{6}\"><title>sub-([0-9]+)</title>");
    std::vector<std::string> colours;
    for (std::sregex_iterator it(chart.begin(), chart.end(), mark), end; it != end; ++it) {
        // Before the push, the size is the number of subjects already seen: at 8 the next is 09,
        // at 9 it is 10.
        EXPECT_EQ((*it)[2], (colours.size() < 9 ? "0" : "") + std::to_string(colours.size() + 1));
        colours.push_back((*it)[1]);
    }
    ASSERT_EQ(colours.size(), 15u);
    for (std::size_t a = 0; a < 12; ++a) {
        for (std::size_t b = a + 1; b < 12; ++b) EXPECT_NE(colours[a], colours[b]) << a << " " << b;
    }
    // Index 12 is the thirteenth subject, which starts the palette again.
    EXPECT_EQ(colours[12], colours[0]);
    EXPECT_EQ(colours[14], colours[2]);
    for (std::size_t s = 0; s < 15; ++s) {
        const std::string label = (s < 9 ? "sub-0" : "sub-") + std::to_string(s + 1);
        EXPECT_NE(page.find("background:" + colours[s] + "\"></i>" + label + "</span>"), std::string::npos) << label;
    }
    EXPECT_NE(page.find("colours repeat; hover a dot"), std::string::npos);
}

// The page and study.json say which markers were counted, and how that
// relates to the analyser's report.
TEST(StudyPage, NamesTheTavRuleAndTheRejection) {
    StudyData data = threeSubjects();
    const std::string inside = renderStudyPage(data, "d");
    EXPECT_NE(inside.find("TAV shares count the markers whose 10 s lie inside an interval"), std::string::npos);
    EXPECT_NE(inside.find("No segment was rejected (no --reject); all 45 were used."), std::string::npos);
    EXPECT_NE(studyDictionary(data).find("when (k - 1) * 10 >= start and k * 10 <= end"), std::string::npos);
    data.settings.markerRule = AS_THE_REPORT;
    data.settings.rejectAbove = 150;
    // Rejected segments are counted beside the 45 used (five rows of 9 and one of none), so the
    // total is 50 and 5 of them are 10.0 %.
    data.rows[0].figures.rejected = 5;
    const std::string asReport = renderStudyPage(data, "d");
    EXPECT_NE(asReport.find("as the analyser's TAV_statistics.txt does (--report-rule)"), std::string::npos);
    EXPECT_NE(asReport.find("exceeds 150 \xC2\xB5V were rejected: 5 of 50 (10.0 %)"), std::string::npos);
    EXPECT_NE(studyDictionary(data).find("start / 10 <= k < end / 10 in whole seconds"), std::string::npos);
    EXPECT_NE(studyDictionary(data).find("peak to peak exceeds 150 uV (--reject)"), std::string::npos);
}

// The protocol's order is the median of the recordings' first onsets (a
// mean would put the late outlier's condition last), ties by name; --order
// puts its names first.
TEST(StudyData, ConditionsInProtocolOrder) {
    StudyData data{SETTINGS, {}, {}, 3, {}, {}, std::string()};
    // The onsets of a are 100, 0 and 5: median 5, mean 35. The medians of b and c are both 10, so
    // a comes first and b before c.
    const std::vector<std::tuple<std::string, std::string, double>> firsts = {
        {"01", "b", 10}, {"02", "b", 10}, {"03", "b", 10}, {"01", "a", 100}, {"02", "a", 0}, {"03", "a", 5},
        {"01", "c", 10}, {"02", "c", 10}};
    for (const auto& [subject, condition, onset] : firsts) {
        data.rows.push_back(row(subject, condition, 9, 4, 10, {12, 0, 3, 3, 6}));
        data.rows.back().figures.firstOnset = onset;
    }
    EXPECT_EQ(taskConditions(data, "rest"), (std::vector<std::string>{"a", "b", "c"}));
    // The condition a is not named here, so it follows the named ones.
    data.settings.order = {"c", "b"};
    EXPECT_EQ(taskConditions(data, "rest"), (std::vector<std::string>{"c", "b", "a"}));
    EXPECT_TRUE(taskConditions(data, "memory").empty());
}

// Another tool's tables may be in Windows-1252; study.tsv is UTF-8, as BIDS
// and pandas read it, with nothing lost.
TEST(StudyTable, TextInAnotherEncodingIsWrittenAsUtf8) {
    // FC is one byte in Windows-1252 and becomes C3 BC in UTF-8. A column name and a participant's
    // value carry it, and the condition below carries F6, so header and cells are both covered.
    StudyData data{SETTINGS, {}, {}, 1, {"gr\xFCppe"}, {{"sub-01", {"M\xFCller"}}}, std::string()};
    data.rows = {row("01", "Augen zu \xF6", 9, 4, 10, {12, 0, 3, 3, 6})};
    const std::string table = studyTable(data);
    EXPECT_TRUE(isValidUtf8(table));
    const std::vector<std::string> header = cells(lines(table)[0]);
    const std::vector<std::string> first = cells(lines(table)[1]);
    EXPECT_EQ(header.back(), "gr\xC3\xBCppe");
    EXPECT_EQ(first[5], "Augen zu \xC3\xB6");
    EXPECT_EQ(first.back(), "M\xC3\xBCller");
    EXPECT_TRUE(isValidUtf8(studyDictionary(data)));
}

}  // namespace
