// The two tables' text and the job in the test process: numbers read back
// exactly, n/a where nothing is known, descriptions kept whole in one field,
// the windows an interval counts, the intervals file's name beside -o, and
// an interruption that leaves the previous tables as they were.
#include "bands/bands_tables.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <sstream>

#include "bands/bands_tsv.h"
#include "formats/number_text.h"
#include "frame/interruption.h"
#include "frame/messages.h"
#include "process_runner.h"
#include "signal_windows.h"
#include "standard_tables.h"

namespace {

namespace fs = std::filesystem;

// Fields of the first line only; the newline is cut off before splitting. Unlike a split that
// counts tabs, getline gives no field for an empty end after a last tab, so a row must end in a
// filled column to reach the header's size.
std::vector<std::string> fields(const std::string& line) {
    std::vector<std::string> out;
    std::stringstream stream(line.substr(0, line.find('\n')));
    std::string field;
    while (std::getline(stream, field, '\t')) out.push_back(field);
    return out;
}

TEST(BandTables, NumbersReadBackAsTheSameDouble) {
    // The hard ends of the range are here: the smallest subnormal, the largest finite double, and
    // fractions without a finite binary form. The comparison is exact, so a digit too few in the
    // text fails.
    const double values[] = {0.0, 1.0, 0.1, 1.0 / 3, 2.0 / 3 * 1e-300, 123456789.123456789,
                             5e-324, 1.7976931348623157e308, 4.5e15, 0.2197265625 * 910};
    for (const double value : values) {
        const std::string text = numberText(value);
        EXPECT_EQ(std::strtod(text.c_str(), nullptr), value) << text;
        // A comma or a space would come from a locale's number format and break programs that read
        // the table.
        EXPECT_EQ(text.find_first_of(", "), std::string::npos) << text;
    }
    // Short values stay short: 910 counts * 0.2197265625 is exactly 199.951171875, and zero has no
    // decimals.
    EXPECT_EQ(numberText(199.951171875), "199.951171875");
    EXPECT_EQ(numberText(0.0), "0");
}

TEST(BandTables, WindowLineHasEveryColumnAndNaWithoutSpectrum) {
    const std::vector<std::string> header = fields(windowHeader());
    EXPECT_EQ(header, (std::vector<std::string>{"window", "onset_s", "samples", "wall_s",
                                                "dropped_s", "segments", "delta", "theta", "alpha",
                                                "beta", "gamma", "total", "rel_delta", "rel_theta",
                                                "rel_alpha", "rel_beta", "rel_gamma", "ptp_uv",
                                                "mains"}));
    // The clock's times are rounded to three decimals, unlike the figures, which must read back
    // exactly.
    const WindowTime clock{true, 12.3456789, 2.3456789};
    // In the struct the mains figure 0.5 stands before the peak to peak 12.5; in the row they are
    // the other way round. Window 7 starts at (7 - 1) * 10 = 60 s, and each share is its band over
    // the total of 10.
    WindowFigures full{7, 5120, 9, {1, 2, 3, 4, 0, 10}, 0.5, 12.5};
    const std::vector<std::string> line = fields(windowLine(full, clock));
    EXPECT_EQ(line, (std::vector<std::string>{"7", "60", "5120", "12.346", "2.346", "9", "1", "2",
                                              "3", "4", "0", "10", "0.1", "0.2", "0.3", "0.4", "0",
                                              "12.5", "0.5"}));
    const WindowTime unknown{false, 0, 0};
    // A flat signal has segments, so its bands and total are a true 0. The shares would be 0 / 0
    // and are therefore n/a.
    const WindowFigures flat{2, 5120, 9, {0, 0, 0, 0, 0, 0}, 0, 0};
    const std::vector<std::string> flatLine = fields(windowLine(flat, unknown));
    EXPECT_EQ(flatLine[3], "n/a");
    EXPECT_EQ(flatLine[4], "n/a");
    for (std::size_t k = 6; k < 12; ++k) EXPECT_EQ(flatLine[k], "0") << header[k];
    for (std::size_t k = 12; k < 17; ++k) EXPECT_EQ(flatLine[k], "n/a") << header[k];
    // No segments, so the zeros in the bands mean nothing and must not be printed as measured; the
    // peak to peak needs only samples and stays.
    const WindowFigures shortOne{3, 1000, 0, {0, 0, 0, 0, 0, 0}, 0, 3.5};
    // 1000 samples last 1.953125 s, which leaves 1.046875 of the 3 s as dropped, printed as 1.047.
    // The 3 gets no trailing zeros.
    const std::vector<std::string> shortLine = fields(windowLine(shortOne, WindowTime{true, 3, 1.046875}));
    ASSERT_EQ(shortLine.size(), header.size());
    EXPECT_EQ(shortLine[3], "3");
    EXPECT_EQ(shortLine[4], "1.047");
    for (std::size_t k = 6; k < header.size(); ++k) {
        EXPECT_EQ(shortLine[k], header[k] == "ptp_uv" ? "3.5" : "n/a") << header[k];
    }
}

TEST(BandTables, DescriptionIsOneQuotedField) {
    // The field is quoted even when empty, and an inner quote is doubled. A tab becomes its
    // visible picture, since a real one would start a new column.
    const struct {
        std::string bytes;
        std::string field;
    } cases[] = {
        {"eyes closed", "\"eyes closed\""},
        {"say \"ah\"", "\"say \"\"ah\"\"\""},
        {"tab\there", "\"tab\xE2\x90\x89here\""},
        {"caf\xE9", "\"caf\xC3\xA9\""},            // Windows-1252 becomes UTF-8
        {"na\xC3\xAFve", "\"na\xC3\xAFve\""},      // UTF-8 stays
        {"", "\"\""},
    };
    for (const auto& c : cases) EXPECT_EQ(descriptionField(c.bytes), c.field) << c.bytes;
    // A carriage return or newline left in the text would split the row in two.
    EXPECT_EQ(descriptionField("cr\rlf").find_first_of("\r\n\t"), std::string::npos);
}

// Every byte in a description: the controls as their pictures, a quote
// doubled, the rest as it is; bytes that are no UTF-8 as Windows-1252.
TEST(BandTables, EveryByteOfADescription) {
    for (int b = 0; b < 0x80; ++b) {
        const char c = static_cast<char>(b);
        // Built by length and not from a literal, so that the zero byte is tested too and does not
        // end the string.
        std::string expected(1, c);
        if (c == '"') expected = "\"\"";
        if (b < 0x20 || b == 0x7F) expected = eegtest::controlPicture(static_cast<unsigned char>(b));
        EXPECT_EQ(descriptionField("a" + std::string(1, c) + "b"), "\"a" + expected + "b\"") << "byte " << b;
    }
    // A byte from 0x80 up is never valid UTF-8 by itself, so each one alone must take the
    // Windows-1252 way.
    for (int b = 0x80; b <= 0xFF; ++b) {
        const unsigned char byte = static_cast<unsigned char>(b);
        EXPECT_EQ(descriptionField(std::string(1, static_cast<char>(byte))),
                  "\"" + eegtest::windows1252Character(byte) + "\"") << "byte " << b;
    }
}

TEST(BandTables, IntervalLineGivesWhatItsSamplesHold) {
    const std::vector<std::string> header = fields(intervalHeader());
    EXPECT_EQ(header, (std::vector<std::string>{
                          "interval", "start_s", "end_s", "description", "first_sample", "samples",
                          "segments", "segments_rejected", "delta", "theta", "alpha", "beta", "gamma",
                          "total", "rel_delta", "rel_theta", "rel_alpha", "rel_beta", "rel_gamma", "ptp_uv",
                          "mains"}));
    // At 512 samples per second 665 s is sample 340480 and 965 s is 494080, which makes 153600
    // samples. The row's leading 2 is the number passed in, not anything held in the record.
    const IntervalRecord record{665, 965, "rest", 3};
    const SpanFigures full{{340480, 494080}, false, 299, 7, {1, 2, 3, 4, 0, 10}, 0.5, 12.5};
    EXPECT_EQ(fields(intervalLine(2, record, full)),
              (std::vector<std::string>{"2", "665", "965", "\"rest\"", "340480", "153600", "299", "7",
                                        "1", "2", "3", "4", "0", "10", "0.1", "0.2", "0.3", "0.4",
                                        "0", "12.5", "0.5"}));
    // Under one segment: no spectrum, but a peak-to-peak while there is a sample.
    const SpanFigures shortOne{{1536, 2048}, false, 0, 0, {}, 0, 3.5};
    // The range is half open: 1536 to 2048 gives 512 samples, half of what one segment takes.
    const std::vector<std::string> shortLine = fields(intervalLine(1, record, shortOne));
    ASSERT_EQ(shortLine.size(), header.size());
    EXPECT_EQ(shortLine[5], "512");
    EXPECT_EQ(shortLine[6], "0");
    EXPECT_EQ(shortLine[7], "0");
    for (std::size_t k = 8; k < header.size(); ++k) {
        EXPECT_EQ(shortLine[k], header[k] == "ptp_uv" ? "3.5" : "n/a") << header[k];
    }
    // First and end are equal, so there are no samples. Here even the peak to peak is n/a, while
    // the place of the empty range is still given.
    const SpanFigures none{{25600, 25600}, true, 0, 0, {}, 0, 0};
    const std::vector<std::string> noneLine = fields(intervalLine(1, record, none));
    EXPECT_EQ(noneLine[4], "25600");
    EXPECT_EQ(noneLine[5], "0");
    for (std::size_t k = 8; k < header.size(); ++k) EXPECT_EQ(noneLine[k], "n/a") << header[k];
    // Every segment rejected: the figures are n/a, the count says why.
    const SpanFigures rejected{{0, 5120}, false, 0, 9, {}, 0, 800};
    // The peak to peak of 800 stays although no segment was kept, because it is shown whenever the
    // interval has samples.
    const std::vector<std::string> rejectedLine = fields(intervalLine(1, record, rejected));
    EXPECT_EQ(rejectedLine[6], "0");
    EXPECT_EQ(rejectedLine[7], "9");
    for (std::size_t k = 8; k < header.size(); ++k) {
        EXPECT_EQ(rejectedLine[k], header[k] == "ptp_uv" ? "800" : "n/a") << header[k];
    }
}

// The whole recording's line ends at its samples / 512 s, not at its window files' 10 s each.
TEST(BandTables, WholeRecordingLineReadsAsNumbers) {
    // 15616 / 512 = 30.5 s, a length that whole windows of 10 s could not give. The 15360 samples
    // further down make a plain 30 without decimals.
    const SpanFigures all{{0, 15616}, false, 29, 0, {1, 2, 3, 4, 0, 10}, 0.5, 12.5};
    const std::vector<std::string> line = fields(wholeRecordingLine(all));
    EXPECT_EQ((std::vector<std::string>(line.begin(), line.begin() + 7)),
              (std::vector<std::string>{"n/a", "0", "30.5", "\"all\"", "0", "15616", "29"}));
    EXPECT_EQ(line.size(), fields(intervalHeader()).size());
    EXPECT_EQ(fields(wholeRecordingLine(SpanFigures{{0, 15360}, false, 29, 0, {}, 0, 0}))[2], "30");
}

// The suffix goes in front of the last extension only, so two.dots.tsv keeps its first dot, and a
// name without an extension just gets it at the end. The folder stays the same.
TEST(BandTables, IntervalsTableSitsBesideTheOutput) {
    const struct {
        fs::path output;
        fs::path intervals;
    } cases[] = {{"bands.tsv", "bands-intervals.tsv"},
                 {fs::path("out") / "alpha.txt", fs::path("out") / "alpha-intervals.txt"},
                 {"noext", "noext-intervals"},
                 {"two.dots.tsv", "two.dots-intervals.tsv"}};
    for (const auto& c : cases) EXPECT_EQ(intervalsOutputPath(c.output), c.intervals) << c.output;
}

TEST(BandTablesJob, InterruptionLeavesThePreviousTables) {
    const fs::path session = eegtest::freshFolder();
    // All three windows are good, so nothing but the interruption can stop the job.
    eegtest::writeSignalWindows(session, {{{10, 50}}, 0, 0}, {5120, 5120, 2000});
    eegtest::writeFile(session / "bands.tsv", "previous windows");
    eegtest::writeFile(session / "bands-intervals.tsv", "previous intervals");
    const BandsRequest request{session, session / "bands.tsv", {session / "intervals.txt", false}, NO_REJECTION};
    // Watching must begin before the signal is raised, since SIGINT's default action would end the
    // test process. Raising it before the job starts makes the result independent of timing.
    watchForInterruption();
    std::raise(SIGINT);
    ::testing::internal::CaptureStderr();
    try {
        // Returning normally is the failure here: the job has to notice the pending interruption
        // and throw before it replaces either table.
        writeBandTables(request);
        ADD_FAILURE() << "written in spite of the interruption";
    } catch (const SessionError& error) {
        EXPECT_STREQ(error.what(), "interrupted; nothing was written");
    }
    ::testing::internal::GetCapturedStderr();
    // The interruption is cleared and the capture ended on both ways out of the try, so that
    // neither carries over into later tests of this process.
    clearInterruption();
    EXPECT_EQ(eegtest::readFile(session / "bands.tsv"), "previous windows");
    EXPECT_EQ(eegtest::readFile(session / "bands-intervals.tsv"), "previous intervals");
    EXPECT_EQ(eegtest::namesIn(session),
              (std::vector<std::string>{"bands-intervals.tsv", "bands.tsv", "window_files"}));
    // Gives both signals their default action back, so that Ctrl+C ends the test program again.
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
}

}  // namespace
