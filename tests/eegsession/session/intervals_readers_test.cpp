// The two readers of the intervals file on the same bytes: the analyser's
// loadIntervals, given the file opened as the analyser opens it (text mode),
// and the session's readIntervals. Over a table of files, good and bad, both
// must take the same records (the same seconds as ordinals, the slot holding
// the start of the same description) or refuse the same record for the same
// reason.
#include "session/session_input.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "../../bandstats/case_name.h"
#include "frame/messages.h"
#include "intervals.h"
#include "process_runner.h"

namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

struct BytesCase {
    const char* what;
    std::string bytes;
};

std::string records(int count) {
    std::string text;
    for (int k = 0; k < count; ++k) text += std::to_string(k * 10) + " " + std::to_string(k * 10 + 5) + " 0 0 0 0 r\n";
    return text;
}

const BytesCase kFiles[] = {
    {"empty", ""},
    {"white space only", " \n\t\r\n  \n"},
    {"plain", "30 600 1 1 0 0 eyes closed\n600 1200 2 1 0 0 open\n"},
    {"crlf", "30 600 1 1 0 0 eyes closed\r\n600 1200 2 1 0 0 open\r\n"},
    {"numbers over lines", "\n  1500\n2100 3\t1 1 0 spread\n"},
    {"no line end at the end", "10 20 0 0 0 0 last"},
    {"no description and a line end", "10 20 0 0 0 0\n20 30 0 0 0 0 next\n"},
    {"nul in a description", "10 20 0 0 0 0 cut\0here\n20 30 0 0 0 0 next\n"s},
    {"description longer than the slot", "10 20 0 0 0 0 " + std::string(150, 'x') + "\n30 40 0 0 0 0 y\n"},
    {"description of 98 characters", "10 20 0 0 0 0 " + std::string(98, 'y') + "\n"},
    {"two returns", "40 50 0 0 0 0 two returns\r\r\n"},
    {"signs and negative seconds", "-20 +30 -1 +1 0 0 signed\n"},
    {"unused numbers beyond 32 bits", "10 20 99999999999 -99999999999 0 0 big\n"},
    {"windows-1252 and utf-8", "0 10 0 0 0 0 caf\xE9\n10 20 0 0 0 0 caf\xC3\xA9\n"},
    {"control-z in a description", "0 10 0 0 0 0 a\x1A" "b\n10 20 0 0 0 0 after\n"},
    {"ninety-nine records", records(99)},
    {"a hundred records", records(100)},
    {"start beyond 32 bits", "10 20 0 0 0 0 ok\n2147483648 20 0 0 0 0 big\n"},
    {"a word for a number", "10 20 0 0 0 0 ok\n10 twenty 0 0 0 0 bad\n"},
    {"numbers cut short", "10 20 0 0 0 0 ok\n10 20 0\n"},
    {"numbers then the end", "10 20 0 0 0 0"},
};

void PrintTo(const BytesCase& c, std::ostream* out) { *out << c.what; }

// Why a reader refused the file, and which record, as each words it.
struct Refusal {
    std::string kind;  // "", "invalid", "too many" or "no description"
    int record;        // 0 where the message names none
};

Refusal analysersRefusal(const std::string& printed) {
    if (printed.empty()) return {"", 0};
    if (printed.rfind("Invalid record ", 0) == 0) {
        return {"invalid", std::atoi(printed.c_str() + std::string("Invalid record ").size())};
    }
    if (printed.rfind("Too many records", 0) == 0) return {"too many", 0};
    if (printed.rfind("Invalid interval name", 0) == 0) return {"no description", 0};
    return {"unknown: " + printed, 0};
}

Refusal sessionsRefusal(const std::string& what) {
    if (what.empty()) return {"", 0};
    const int record = what.rfind("record ", 0) == 0 ? std::atoi(what.c_str() + 7) : 0;
    if (what.find(" is invalid") != std::string::npos) return {"invalid", record};
    if (what.rfind("too many records", 0) == 0) return {"too many", 0};
    if (what.find(" has no description") != std::string::npos) return {"no description", 0};
    return {"unknown: " + what, 0};
}

class IntervalsReaders : public ::testing::TestWithParam<BytesCase> {};

TEST_P(IntervalsReaders, TakeTheSameRecordsOrRefuseTheSameOne) {
    const fs::path path = eegtest::freshFolder() / "intervals.txt";
    eegtest::writeFile(path, GetParam().bytes);

    std::FILE* file = std::fopen(path.string().c_str(), "r");
    ASSERT_NE(file, nullptr);
    IntervalTable table{};
    eegtest::captureStdout();
    const bool analyserRead = loadIntervals(file, &table, "intervals.txt");
    const std::string printed = eegtest::capturedStdout();
    std::fclose(file);

    std::vector<IntervalRecord> read;
    std::string refused;
    try {
        read = readIntervals(path);
    } catch (const SessionError& error) {
        refused = error.what();
    }

    const Refusal analysers = analysersRefusal(printed), sessions = sessionsRefusal(refused);
    EXPECT_EQ(analyserRead, refused.empty()) << printed << " / " << refused;
    EXPECT_EQ(analysers.kind, sessions.kind) << printed << " / " << refused;
    EXPECT_EQ(analysers.record, sessions.record) << printed << " / " << refused;
    if (!analyserRead || !refused.empty()) return;

    ASSERT_EQ(static_cast<std::size_t>(table.count), read.size());
    for (int k = 1; k <= table.count; ++k) {
        const IntervalRecord& record = read[static_cast<std::size_t>(k - 1)];
        EXPECT_EQ(table.startOrdinal[k], ordinalOfSeconds(record.startSeconds)) << "record " << k;
        EXPECT_EQ(table.endOrdinal[k], ordinalOfSeconds(record.endSeconds)) << "record " << k;
        // The analyser's line buffer holds 98 characters of the description.
        std::string expected = record.description.substr(0, DESCRIPTION_SLOT - 2);
        expected.resize(DESCRIPTION_SLOT, ' ');
        EXPECT_EQ(std::string(table.description[k], DESCRIPTION_SLOT), expected) << "record " << k;
    }
}

INSTANTIATE_TEST_SUITE_P(Files, IntervalsReaders, ::testing::ValuesIn(kFiles), NameByWhat());

}  // namespace
