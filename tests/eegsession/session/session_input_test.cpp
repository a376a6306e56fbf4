// The session's intervals and markers files through the analyser's readers:
// the records, the whole descriptions, the lines of records and of errors.
#include "session/session_input.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "../../bandstats/case_name.h"
#include "frame/messages.h"
#include "intervals.h"
#include "marker_reader.h"
#include "markers.h"
#include "process_runner.h"

namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

// Each call asks for a fresh folder, so tests can share the default file name. The bytes are a
// std::string and may hold nul characters.
fs::path fileWith(const std::string& bytes, const char* name = "input.txt") {
    const fs::path path = eegtest::freshFolder() / name;
    eegtest::writeFile(path, bytes);
    return path;
}

TEST(SessionIntervals, RecordsCarryStartEndWholeDescriptionAndLine) {
    const std::string longText(5000, 'd');
    // The s suffix covers the whole run of joined literals after longText. Without it that part
    // would be a C string and end at the nul after "cut", losing the last three records.
    const fs::path path = fileWith("30 600 1 1 0 0 eyes closed rest\r\n"
                                   "\n"
                                   "  600 1200 2 1 0 0\t\"quoted\" caf\xE9\n"
                                   "1500\n2100 3 1 1 0 " + longText +
                                   "\n10 20 0 0 0 0 cut\0here\n"
                                   "20 30 0 0 0 0\n"
                                   "40 50 0 0 0 0 two returns\r\r\n"
                                   "30 40 0 0 0 0 last without line end"s);
    const std::vector<IntervalRecord> records = readIntervals(path);
    ASSERT_EQ(records.size(), 7u);
    EXPECT_EQ(records[0].startSeconds, 30);
    EXPECT_EQ(records[0].endSeconds, 600);
    EXPECT_EQ(records[0].description, "eyes closed rest");
    EXPECT_EQ(records[0].line, 1);
    // The tab after the last number is the separator and not part of the description; quotes and
    // the byte E9 come through unchanged.
    EXPECT_EQ(records[1].description, "\"quoted\" caf\xE9");
    EXPECT_EQ(records[1].line, 3);
    EXPECT_EQ(records[2].startSeconds, 1500);
    EXPECT_EQ(records[2].endSeconds, 2100);
    EXPECT_EQ(records[2].description, longText);
    EXPECT_EQ(records[2].line, 4);
    // A nul ends the description, but the reader still skips to the end of the line, so "here"
    // does not spill into the next record.
    EXPECT_EQ(records[3].description, "cut");
    EXPECT_EQ(records[3].line, 6);
    // An empty description is accepted when a line end follows the numbers. Numbers that run
    // straight into the end of the file are an error, as the error cases show.
    EXPECT_EQ(records[4].description, "");
    // Text mode and the reader alike take only the CR right before the LF.
    EXPECT_EQ(records[5].description, "two returns\r");
    EXPECT_EQ(records[6].description, "last without line end");
    EXPECT_EQ(records[6].line, 9);
}

// The analyser's slot holds the first characters of the same description.
TEST(SessionIntervals, DescriptionStartsAsTheAnalysersSlot) {
    const std::string text = std::string("40 50 0 0 0 0 ") + std::string(150, 'x') + "\r\n" +
                             "50 60 0 0 0 0  two spaces\r\n";
    const fs::path path = fileWith(text);
    const std::vector<IntervalRecord> records = readIntervals(path);
    // Binary mode leaves the carriage returns in the bytes on every platform; the comparison below
    // covers only the characters that belong to the description.
    std::FILE* file = std::fopen(path.string().c_str(), "rb");
    ASSERT_NE(file, nullptr);
    IntervalTable table;
    ASSERT_TRUE(loadIntervals(file, &table, "input.txt"));
    std::fclose(file);
    ASSERT_EQ(table.count, 2);
    // The analyser's table counts records from 1 and the vector from 0, hence the k - 1.
    for (int k = 1; k <= 2; ++k) {
        const std::string slot(table.description[k], DESCRIPTION_SLOT);
        const std::string& whole = records[static_cast<std::size_t>(k - 1)].description;
        // The analyser keeps what its line buffer holds: 98 characters.
        const std::size_t shown = std::min<std::size_t>(whole.size(), DESCRIPTION_SLOT - 2);
        EXPECT_EQ(slot.substr(0, shown), whole.substr(0, shown)) << "record " << k;
    }
    // Only one character after the numbers is taken as the separator, so of two spaces the second
    // belongs to the description.
    EXPECT_EQ(records[1].description, " two spaces");
}

// The flag true stands for a file that was asked for by name, whose absence has to stop the run.
// With false, the default file, absence gives an empty optional and a note on stderr.
TEST(SessionIntervals, MissingNamedFileIsAnError) {
    const fs::path path = eegtest::freshFolder() / "none.txt";
    EXPECT_THROW(readIntervalsIfThere({path, true}), SessionError);
}

TEST(SessionIntervals, MissingDefaultFileIsSkippedWithANote) {
    const fs::path path = eegtest::freshFolder() / "intervals.txt";
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(readIntervalsIfThere({path, false}).has_value());
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "eegsession: note: " + path.string() + " not found; skipped\n");
}

// Only the values are returned; the ordinals are read and dropped. Records are separated by white
// space and not by lines, so "3 0.3561 4 1e-1" on one line is two records.
TEST(SessionMarkers, ValuesInFileOrderAsTheAnalyserReadsThem) {
    const fs::path path = fileWith("1 0.0812\r\n2 -2.0000\n\n3 0.3561 4 1e-1\n");
    const std::vector<float> values = readMarkers(path);
    EXPECT_EQ(values, (std::vector<float>{0.0812f, -2.0f, 0.3561f, 0.1f}));
}

// What the analyser reads from the file opened as it opens it (text mode,
// where on Windows a Ctrl+Z byte ends the file); empty with `refused` set
// where it finds an invalid record.
std::vector<float> analysersMarkers(const fs::path& path, bool* refused) {
    std::FILE* file = std::fopen(path.string().c_str(), "r");
    auto reader = std::make_unique<MarkerReader>();
    startMarkerReader(reader.get(), file, MARKER_READER_BUFFER);
    std::vector<float> values;
    *refused = false;
    for (float value = 0.0f;;) {
        // The value is used only when the scan reports neither the end nor an invalid record, so
        // both are tested before it is stored.
        const MarkerScan scan = readMarker(reader.get(), &value);
        if (scan == MARKER_END) break;
        if (scan == MARKER_INVALID) {
            *refused = true;
            break;
        }
        values.push_back(value);
    }
    std::fclose(file);
    // Values read before an invalid record are dropped, because readMarkers throws in that case
    // and its caller is left with an empty vector too.
    return *refused ? std::vector<float>() : values;
}

TEST(SessionMarkers, EndWhereTheAnalysersReadingEnds) {
    // The expected result is taken from the analyser's reader at run time, since the byte 1A ends
    // a text-mode file on Windows and is an ordinary character elsewhere. In the last string the
    // literal is split after \x1A because a hex escape takes in every hex digit that follows, and
    // the 2 would become part of it.
    for (const std::string& bytes : {"1 0.5\n2 0.25\n\x1A"s, "1 0.5\n2 0.25\x1A\n3 0.75\n"s,
                                    "1 0.5\n\x1A" "2 0.25\n"s}) {
        const fs::path path = fileWith(bytes);
        bool analyserRefused = false;
        const std::vector<float> expected = analysersMarkers(path, &analyserRefused);
        bool refused = false;
        std::vector<float> values;
        try {
            values = readMarkers(path);
        } catch (const SessionError&) {
            refused = true;
        }
        EXPECT_EQ(refused, analyserRefused) << bytes;
        EXPECT_EQ(values, expected) << bytes;
    }
}

// Chooses which of readIntervals and readMarkers the error case runs.
enum Reader { INTERVALS, MARKERS };

// The line counts from 1 and is where the faulty record starts or, for a missing marker value,
// where its ordinal stands.
struct ReadErrorCase {
    const char* what;
    Reader reader;
    std::string bytes;
    long long line;
    const char* message;  // how the message starts
};

void PrintTo(const ReadErrorCase& c, std::ostream* out) { *out << c.what; }

class SessionFileErrors : public ::testing::TestWithParam<ReadErrorCase> {};

TEST_P(SessionFileErrors, NameTheFileTheLineAndTheRecord) {
    const ReadErrorCase& c = GetParam();
    const fs::path path = fileWith(c.bytes);
    try {
        if (c.reader == INTERVALS) {
            readIntervals(path);
        } else {
            readMarkers(path);
        }
        // FAIL records the failure and returns from the test; it throws nothing that the catch
        // below would take for the expected error.
        FAIL() << "no error";
    } catch (const SessionError& error) {
        EXPECT_EQ(error.file(), path.string());
        EXPECT_EQ(error.line(), c.line);
        // A position of 0 means that the message starts with the expected text; what follows it is
        // left open.
        EXPECT_EQ(std::string(error.what()).find(c.message), 0u) << error.what();
    }
}

std::string manyRecords(int count) {
    std::string text;
    for (int k = 0; k < count; ++k) text += std::to_string(k * 10) + " 5 0 0 0 0 r\n";
    return text;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SessionFileErrors,
    ::testing::Values(
        ReadErrorCase{"interval with text in place of a number", INTERVALS,
                      "30 600 1 1 0 0 a\n30 x 1 1 0 0 b\n", 2, "record 2 is invalid"},
        ReadErrorCase{"interval cut by the end of the file", INTERVALS,
                      "30 600 1 1 0 0 a\r\n\r\n30 60 1", 3, "record 2 is invalid"},
        ReadErrorCase{"interval start beyond 32 bits", INTERVALS,
                      "\n\n3000000000 3000000010 0 0 0 0 big\n", 3, "record 1 is invalid"},
        ReadErrorCase{"interval numbers end the file", INTERVALS, "30 600 1 1 0 0", 1,
                      "record 1 has no description"},
        ReadErrorCase{"a hundredth interval", INTERVALS, manyRecords(100), 100,
                      "too many records (at most 99)"},
        ReadErrorCase{"marker with text as value", MARKERS, "1 0.5\n2 0.6\r\n3 abc\n", 3,
                      "marker record 3 does not read as an ordinal and a value"},
        ReadErrorCase{"marker ordinal without value at the end", MARKERS, "1 0.5\n\n\n7", 4,
                      "marker record 2 does not read"},
        ReadErrorCase{"marker with a nul byte", MARKERS, "1 0.5\n2 \0 0.1\n"s, 2,
                      "marker record 2 does not read"}),
    NameByWhat());

}  // namespace
