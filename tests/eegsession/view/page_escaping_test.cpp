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
#include "session/text_encoding.h"
#include "standard_tables.h"
#include "formats/page_text.h"
#include "view/signal_columns.h"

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

// Four windows with a spectrum each, the intervals' bands known: the page
// then has its signal panel and the table its band columns.
PageSignal signalOf(const Session& session) {
    PageSignal signal{4, 1, {}, IntervalSpans{{}, SpanFigures{{0, 4 * 5120}, false, 36, 0, {4, 8, 12, 16, 0, 40}, 0, 0}}, {}};
    for (int c = 0; c < 4; ++c) {
        SignalColumn column{1, {}, {1, 2, 3, 4, 0, 10}};
        for (double& density : column.density) density = c + 1.0;
        signal.columns.push_back(column);
    }
    signal.spans.intervals.assign(session.input.intervals.size(),
                                  SpanFigures{{0, 3 * 1024}, false, 2, 0, {2, 4, 6, 8, 0, 20}, 0, 0});
    return signal;
}

struct TextSource {
    const char* what;
    void (*place)(Session* session, const std::string& text);
    bool anyBytes;  // a file's text as it is; otherwise a number the reader checked
};

const TextSource kSources[] = {
    {"session name", [](Session* s, const std::string& t) { s->input.sessionName = t; }, true},
    {"markers file name", [](Session* s, const std::string& t) { s->input.markersName = t; }, true},
    {"intervals file name", [](Session* s, const std::string& t) { s->input.intervalsName = t; }, true},
    {"report file name", [](Session* s, const std::string& t) { s->input.reportName = t; }, true},
    {"interval description", [](Session* s, const std::string& t) { s->input.intervals[1].description = t; }, true},
    // Interval 1 starts before 10 s: its description stands in the note that the analyser never enters it.
    {"description of the interval never entered",
     [](Session* s, const std::string& t) { s->input.intervals[0].description = t; }, true},
    {"report description without its interval",
     [](Session* s, const std::string& t) { s->report.rows[1].description = t; }, true},
    {"report summary description",
     [](Session* s, const std::string& t) { s->report.rows[2].description = t; }, true},
    {"report share text", [](Session* s, const std::string& t) { s->report.rows[0].shareText[1] = t; }, false},
    {"threshold text", [](Session* s, const std::string& t) { s->input.thresholds.highText = t; }, false},
};

void PrintTo(const TextSource& source, std::ostream* out) { *out << source.what; }

std::string pageWith(const TextSource& source, const std::string& text, bool withReport,
                     bool withSignal = false) {
    Session session;
    if (!withReport) session.input.report = nullptr;
    source.place(&session, text);
    const PageSignal signal = signalOf(session);
    if (withSignal) session.input.signal = &signal;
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

// The same with the signal panel drawn and the band columns in the table.
TEST_P(HostileText, IsShownEscapedBesideTheSignalPanel) {
    const std::string html = pageWith(GetParam(), kHostile, true, true);
    ASSERT_NE(html.find("<p class=\"signal-title\">"), std::string::npos);
    EXPECT_NE(html.find(kHostileEscaped), std::string::npos) << "the text is not shown escaped";
    EXPECT_EQ(html.find("<i>"), std::string::npos);
    const std::string escapedAsX = pagemarkup::entitiesAsX(html);
    const std::string neutralAsX = pagemarkup::entitiesAsX(
        pageWith(GetParam(), pagemarkup::neutral(kHostile), true, true));
    EXPECT_TRUE(escapedAsX == neutralAsX) << pagemarkup::firstDifference(escapedAsX, neutralAsX);
}

// Control characters and bytes that are no UTF-8, in a text long enough
// that a label may lack the room for it: shown as pictures and as
// Windows-1252, never as the bytes themselves, and the page stays UTF-8. The report's texts are
// numbers by the time they reach the page, so they get only the controls.
TEST_P(HostileText, ControlsAndForeignBytesAreShownAsCharacters) {
    const bool fromFile = GetParam().anyBytes;
    const std::string bytes = fromFile ? "a\tb\r\nc\x01\x7F\xE9\x93q\x94 long enough for a label to lack room"
                                       : "a\tb\r\nc\x01\x7F";
    const std::string shown =
        fromFile ? "a\xE2\x90\x89" "b\xE2\x90\x8D\xE2\x90\x8A" "c\xE2\x90\x81\xE2\x90\xA1\xC3\xA9\xE2\x80\x9Cq\xE2\x80\x9D long"
                 : "a\xE2\x90\x89" "b\xE2\x90\x8D\xE2\x90\x8A" "c\xE2\x90\x81\xE2\x90\xA1";
    for (const bool withSignal : {false, true}) {
        const std::string html = pageWith(GetParam(), bytes, true, withSignal);
        const std::string plain = pageWith(GetParam(), "plain", true, withSignal);
        EXPECT_NE(html.find(shown), std::string::npos) << "not shown as characters";
        EXPECT_TRUE(isValidUtf8(html));
        for (const char control : {'\t', '\r', '\n', '\x01', '\x7F'}) {
            EXPECT_EQ(pagemarkup::count(html, std::string(1, control)),
                      pagemarkup::count(plain, std::string(1, control)))
                << "control " << static_cast<int>(control) << (withSignal ? " with the signal" : "");
        }
    }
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
        const std::string foreign = pageWith(source, "\x01tab\there \x93q\x94 and more", false, true);
        EXPECT_NE(foreign.find("\xE2\x90\x81tab\xE2\x90\x89here \xE2\x80\x9Cq\xE2\x80\x9D"),
                  std::string::npos)
            << source.what;
        EXPECT_TRUE(isValidUtf8(foreign)) << source.what;
        EXPECT_EQ(pagemarkup::count(foreign, "\t"), pagemarkup::count(pageWith(source, "plain", false, true), "\t"))
            << source.what;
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
