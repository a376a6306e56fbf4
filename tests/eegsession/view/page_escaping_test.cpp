// Every text the page takes from the session's files, one at a time made
// hostile: the session's and the files' names, the intervals' descriptions,
// the report's own descriptions (shown where no interval has the line's
// number, and on its summary lines), its share and threshold texts. Each must
// be shown, escaped, and change nothing else on the page.
#include "view/page.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../../bandstats/case_name.h"
#include "page_markup.h"
#include "standard_tables.h"
#include "view/page_text.h"

namespace {

const std::string kHostile = "<i>&amp;\"'</i>";
const std::string kHostileEscaped = "&lt;i&gt;&amp;amp;&quot;&#39;&lt;/i&gt;";

ReportRow intervalRow(long long number, const char* description) {
    return ReportRow{false, number, description, 0, 60, 6, 0, false, {"40", "40", "20"}, {40, 40, 20}};
}

ReportRow summaryRow(const char* description) {
    return ReportRow{true, 0, description, 0, 120, 12, 1, false, {"25", "50", "25"}, {25, 50, 25}};
}

// A report whose interval 2 is missing from the intervals file, as when the
// file was edited after the analysis: its line shows the report's description.
struct Session {
    SessionReport report{"0.33", "0.67", 1.0 / 3, 2.0 / 3, 12,
                         {intervalRow(1, "rest"), intervalRow(2, "gone"), summaryRow("All"),
                          summaryRow("Intervals"), summaryRow("Unmarked")}};
    PageInput input;

    Session() {
        input.sessionName = "session";
        input.markersName = "markers.txt";
        input.intervalsName = "intervals.txt";
        input.reportName = "TAV_statistics.txt";
        input.markers = {0.5f, 0.25f, -2.0f, 0.75f};
        input.intervals = {{1, 0, 20, "rest"}, {3, 10, 40, "task"}};
        input.report = &report;
        input.thresholds = reportThresholds(report);
    }
};

struct TextSource {
    const char* what;
    void (*place)(Session* session, const std::string& text);
};

const TextSource kSources[] = {
    {"session name", [](Session* s, const std::string& t) { s->input.sessionName = t; }},
    {"markers file name", [](Session* s, const std::string& t) { s->input.markersName = t; }},
    {"intervals file name", [](Session* s, const std::string& t) { s->input.intervalsName = t; }},
    {"report file name", [](Session* s, const std::string& t) { s->input.reportName = t; }},
    {"interval description", [](Session* s, const std::string& t) { s->input.intervals[1].description = t; }},
    {"report description without its interval",
     [](Session* s, const std::string& t) { s->report.rows[1].description = t; }},
    {"report summary description",
     [](Session* s, const std::string& t) { s->report.rows[2].description = t; }},
    {"report share text", [](Session* s, const std::string& t) { s->report.rows[0].shareText[1] = t; }},
    {"threshold text", [](Session* s, const std::string& t) { s->input.thresholds.highText = t; }},
};

void PrintTo(const TextSource& source, std::ostream* out) { *out << source.what; }

std::string pageWith(const TextSource& source, const std::string& text, bool withReport) {
    Session session;
    if (!withReport) session.input.report = nullptr;
    source.place(&session, text);
    return renderPage(session.input);
}

class HostileText : public ::testing::TestWithParam<TextSource> {};

TEST_P(HostileText, IsShownEscapedAndChangesNothingElse) {
    const std::string html = pageWith(GetParam(), kHostile, true);
    EXPECT_NE(html.find(kHostileEscaped), std::string::npos) << "the text is not shown escaped";
    EXPECT_EQ(html.find("<i>"), std::string::npos);
    const std::string escapedAsX = pagemarkup::entitiesAsX(html);
    const std::string neutralAsX = pagemarkup::entitiesAsX(
        pageWith(GetParam(), pagemarkup::neutral(kHostile), true));
    EXPECT_TRUE(escapedAsX == neutralAsX) << pagemarkup::firstDifference(escapedAsX, neutralAsX);
}

INSTANTIATE_TEST_SUITE_P(Sources, HostileText, ::testing::ValuesIn(kSources), NameByWhat());

// Without a report the table lists the intervals file instead.
TEST(HostileTextWithoutReport, IntervalDescriptionsAndNamesAreEscapedInTheIntervalsTable) {
    for (const TextSource& source : {kSources[0], kSources[2], kSources[4]}) {
        const std::string html = pageWith(source, kHostile, false);
        const std::string escapedAsX = pagemarkup::entitiesAsX(html);
        const std::string neutralAsX =
            pagemarkup::entitiesAsX(pageWith(source, pagemarkup::neutral(kHostile), false));
        EXPECT_NE(html.find(kHostileEscaped), std::string::npos) << source.what;
        EXPECT_TRUE(escapedAsX == neutralAsX)
            << source.what << ": " << pagemarkup::firstDifference(escapedAsX, neutralAsX);
    }
}

// Every ASCII byte through the page's escape: HTML's five markup characters
// as entities, the controls as their pictures, the rest as it is; a file's
// byte that is no UTF-8 as its Windows-1252 character.
TEST(PageEscapes, EveryAsciiByteAndEveryFileByte) {
    for (int b = 0; b < 0x80; ++b) {
        const char c = static_cast<char>(b);
        std::string expected(1, c);
        if (c == '&') expected = "&amp;";
        if (c == '<') expected = "&lt;";
        if (c == '>') expected = "&gt;";
        if (c == '"') expected = "&quot;";
        if (c == '\'') expected = "&#39;";
        if (b < 0x20 || b == 0x7F) expected = eegtest::controlPicture(static_cast<unsigned char>(b));
        EXPECT_EQ(escaped(std::string(1, c)), expected) << "byte " << b;
        EXPECT_EQ(fileText(std::string(1, c)), expected) << "byte " << b;
    }
    for (int b = 0x80; b <= 0xFF; ++b) {
        const unsigned char byte = static_cast<unsigned char>(b);
        EXPECT_EQ(fileText(std::string(1, static_cast<char>(byte))), eegtest::windows1252Character(byte))
            << "byte " << b;
    }
    EXPECT_EQ(escaped("caf\xC3\xA9 \xE2\x82\xAC"), "caf\xC3\xA9 \xE2\x82\xAC");
}

// The report's table shows the whole description from the intervals file
// where it has the line's number, and the report's own ten characters where not.
TEST(ReportTable, DescribesEachLineFromTheIntervalsFileWhereItCan) {
    Session session;
    session.report.rows[0].description = "cut to ten";
    session.input.intervals[0].description = "cut to ten characters by the report";
    const std::string html = renderPage(session.input);
    EXPECT_NE(html.find("<td class=\"desc\">cut to ten characters by the report</td>"),
              std::string::npos);
    EXPECT_NE(html.find("<td class=\"desc\">gone</td>"), std::string::npos);
    for (const char* summary : {"All", "Intervals", "Unmarked"}) {
        EXPECT_NE(html.find("<td class=\"desc\">" + std::string(summary) + "</td>"), std::string::npos)
            << summary;
    }
}

}  // namespace
