// The bids room's text pieces: labels and the names built from them, JSON
// strings and objects of other tools, and the merge of a row into a table.
#include <gtest/gtest.h>

#include <cstdio>

#include "bids/bids_names.h"
#include "formats/json_text.h"
#include "formats/tsv_table.h"
#include "frame/messages.h"

namespace {

// Both checks run on the same texts. A label here is 1 to 64 ASCII letters or digits, and a run
// index is narrower: digits only. Path parts such as ../x and a/b must fail, because labels are
// put straight into file and folder names.
TEST(BidsLabels, OnlyLettersAndDigitsPass) {
    struct Case {
        // A std::string and not a const char*, because one case has a zero byte in its middle; as
        // a plain literal it would end after the "a" and pass as a label.
        std::string text;
        bool label;
        bool run;
    };
    // The edges: 64 sevens pass both checks and 65 fail both, the empty text is neither, and "1a"
    // is a label but no run index although it begins with a digit. The two UTF-8 bytes of an
    // accented letter are refused as well.
    const Case cases[] = {
        {"01", true, true},          {"rest", true, false},       {"A1b2", true, false},
        {"", false, false},          {"01_a", false, false},      {"../x", false, false},
        {"a/b", false, false},       {"a\\b", false, false},      {"a b", false, false},
        {"caf\xC3\xA9", false, false}, {"a-b", false, false},     {"a.b", false, false},
        {".", false, false},         {"a\tb", false, false},      {std::string("a\0b", 3), false, false},
        {std::string(64, '7'), true, true}, {std::string(65, '7'), false, false},
        {"1a", true, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(isBidsLabel(c.text), c.label) << "'" << c.text << "'";
        EXPECT_EQ(isRunIndex(c.text), c.run) << "'" << c.text << "'";
    }
}

TEST(BidsNames, BaseNameHoldsTheEntitiesInBidsOrder) {
    // The fields are subject, session, task and run, in that order. An empty session or run drops
    // out together with its key, so no bare "ses-" or "run-" is left in a name.
    const RecordingName plain{"01", "", "rest", ""};
    const RecordingName full{"02", "b", "oddball", "3"};
    EXPECT_EQ(baseName(plain), "sub-01_task-rest");
    EXPECT_EQ(recordingFile(plain, "eeg.edf"), "sub-01/eeg/sub-01_task-rest_eeg.edf");
    // The scans file lies one level above eeg/: in the subject's folder, or in the session's
    // folder when there is a session.
    EXPECT_EQ(scansFile(plain), "sub-01/sub-01_scans.tsv");
    EXPECT_EQ(sourceFolder(plain), "sourcedata/sub-01/sub-01_task-rest");
    EXPECT_EQ(baseName(full), "sub-02_ses-b_task-oddball_run-3");
    EXPECT_EQ(recordingFile(full, "events.tsv"),
              "sub-02/ses-b/eeg/sub-02_ses-b_task-oddball_run-3_events.tsv");
    EXPECT_EQ(scansFile(full), "sub-02/ses-b/sub-02_ses-b_scans.tsv");
    // The entry is relative to the folder of the scans file, not to the dataset. Put after
    // "sub-02/ses-b/" it gives the path of the EDF file in the dataset.
    EXPECT_EQ(scansEntry(full), "eeg/sub-02_ses-b_task-oddball_run-3_eeg.edf");
    EXPECT_EQ(sourceFolder(full), "sourcedata/sub-02/ses-b/sub-02_ses-b_task-oddball_run-3");
    // Built from the task alone, so recordings of one task share this dictionary whatever their
    // subject, session or run.
    EXPECT_EQ(eventsDictionaryFile(full), "task-oddball_events.json");
}

TEST(JsonText, StringsEscapeWhatJsonCannotHoldAsItIs) {
    EXPECT_EQ(jsonString("Cz"), "\"Cz\"");
    EXPECT_EQ(jsonString("a \"b\" \\ c"), "\"a \\\"b\\\" \\\\ c\"");
    EXPECT_EQ(jsonString("t\tn\nr\r\x01"), "\"t\\tn\\nr\\r\\u0001\"");
    EXPECT_EQ(jsonString("caf\xC3\xA9 \xC2\xB5V"), "\"caf\xC3\xA9 \xC2\xB5V\"");
    std::string what;
    // Read back through the parser to show that what is written is also accepted. The value comes
    // back as JSON text, with its quotes and escapes still on; the slash is not escaped.
    const auto members = readJsonObject("{\"k\": " + jsonString("\"\\\x1f/") + "}", &what);
    ASSERT_TRUE(members);
    EXPECT_EQ(members->at(0).valueText, "\"\\\"\\\\\\u001f/\"");
}

// JSON must escape the quotation mark, the reverse solidus and U+0000 to
// U+001F; the library writes \b, \f, \n, \r and \t short, the other
// controls as \u00xx, everything else (DEL too) as it is.
TEST(JsonText, EveryAsciiByteInAString) {
    // Stops at 0x7F because a single byte from 0x80 up is not UTF-8 on its own, and the reader
    // refuses such text.
    for (int b = 0; b < 0x80; ++b) {
        const char c = static_cast<char>(b);
        char hex[8];
        std::snprintf(hex, sizeof hex, "\\u%04x", static_cast<unsigned>(b));
        std::string expected(1, c);
        if (b < 0x20) expected = hex;
        if (c == '\b') expected = "\\b";
        if (c == '\f') expected = "\\f";
        if (c == '\n') expected = "\\n";
        if (c == '\t') expected = "\\t";
        if (c == '\r') expected = "\\r";
        if (c == '"') expected = "\\\"";
        if (c == '\\') expected = "\\\\";
        EXPECT_EQ(jsonString(std::string(1, c)), "\"" + expected + "\"") << "byte " << b;
        std::string what;
        const auto members = readJsonObject("{\"k\": " + jsonString(std::string(1, c)) + "}", &what);
        EXPECT_TRUE(members.has_value()) << "byte " << b << ": " << what;
    }
}

TEST(JsonText, ObjectsOfOtherToolsAreReadOrRefused) {
    struct Case {
        const char* text;
        std::vector<std::string> keys;  // empty with ok false: refused
        bool ok;
    };
    const Case cases[] = {
        {"{}", {}, true},
        {" {\"a\": 1, \"b\": [1, {\"c\": null}], \"d\": {\"e\": [true, false, \"x\\u00e9\"]}}\n",
         {"a", "b", "d"}, true},
        {"{\"a\\u0062\": -0.5e+3, \"\\ud83d\\ude00\": \"\"}", {"ab", "\xF0\x9F\x98\x80"}, true},
        {"{\"nested\": [[[[[[[[[[[]]]]]]]]]]]}", {"nested"}, true},
        {"", {}, false},
        {"[]", {}, false},
        {"{\"a\": 1,}", {}, false},
        {"{\"a\" 1}", {}, false},
        {"{\"a\": 01}", {}, false},
        {"{\"a\": [1, 2}", {}, false},
        {"{\"a\": {\"b\": 1]}", {}, false},
        {"{\"a\": \"tab\there\"}", {}, false},
        {"{\"a\": \"\\x\"}", {}, false},
        {"{\"a\": tru}", {}, false},
        {"{\"a\": 1} {}", {}, false},
        {"{\"a\": \"\xE9\"}", {}, false},
        {"{\"a\": [", {}, false},
    };
    for (const Case& c : cases) {
        std::string what;
        const auto members = readJsonObject(c.text, &what);
        ASSERT_EQ(members.has_value(), c.ok) << c.text;
        if (!members) continue;
        std::vector<std::string> keys;
        // Only the outermost keys are listed; "c" and "e" inside the second case's values must not
        // appear.
        for (const JsonMember& member : *members) keys.push_back(member.key);
        EXPECT_EQ(keys, c.keys) << c.text;
    }
}

TEST(JsonText, MembersAreAddedBesideTheirsKeptInTheirOrderWithTheirValues) {
    const std::string theirs = "{\"value\":{\"Levels\" : {\"1\":\"one\"}},\n\"onset\": 1.50}";
    const std::vector<JsonMember> ours = {jsonMember("trial_type", "{\"Description\": \"x\"}"),
                                          jsonMember("value", "{\"Description\": \"ours\"}")};
    // The key "value" is in both, and theirs wins without a mix of the two; only trial_type is new
    // and goes last. The whole text is laid out afresh with two spaces a level, so 1.50 is written
    // as 1.5.
    const std::optional<std::string> merged = withMembersAdded(theirs, ours, "events.json");
    ASSERT_TRUE(merged);
    EXPECT_EQ(*merged, "{\n  \"value\": {\n    \"Levels\": {\n      \"1\": \"one\"\n    }\n  },\n"
                       "  \"onset\": 1.5,\n  \"trial_type\": {\n    \"Description\": \"x\"\n  }\n}\n");
    // With both keys already there nothing is left to add, and the result is empty instead of an
    // equal text.
    EXPECT_FALSE(withMembersAdded(*merged, ours, "events.json"));
    try {
        // The last argument only names the file in the error; the text that is parsed is the
        // first.
        withMembersAdded("{\"a\": }", ours, "dir/events.json");
        FAIL() << "a broken file was taken";
    } catch (const SessionError& error) {
        EXPECT_EQ(error.file(), "dir/events.json");
        EXPECT_EQ(std::string(error.what()), "is not a JSON object in UTF-8; not changed");
    }
}

TEST(TsvTable, CellsHoldNoSeparatorAndNeverNothing) {
    EXPECT_EQ(tsvCell(""), "n/a");
    EXPECT_EQ(tsvCell("a\tb\rc\nd"), "a b c d");
    EXPECT_EQ(tsvCell("\"q\" caf\xC3\xA9"), "\"q\" caf\xC3\xA9");
}

// A TSV cell holds no tab and no line end; every other byte stays.
TEST(TsvTable, EveryByteInACell) {
    // Counted in an int, since a char could not pass 0xFF and the loop would not end.
    for (int b = 0; b <= 0xFF; ++b) {
        const char c = static_cast<char>(b);
        const std::string expected = c == '\t' || c == '\r' || c == '\n' ? " " : std::string(1, c);
        EXPECT_EQ(tsvCell("a" + std::string(1, c) + "b"), "a" + expected + "b") << "byte " << b;
    }
}

TEST(TsvTable, OurRowJoinsTheirsInOrderOfKeys) {
    TsvTable table = readTsv("participant_id\tage\tgroup\r\nsub-09\t31\tb\r\nsub-02\tn/a\ta\r\n",
                             "participants.tsv", "participant_id");
    // The row names only its key, so the other columns are filled with n/a. The rows come out
    // sorted, sub-02 before sub-09 although they were read the other way round, and the CRLF line
    // ends are written as LF.
    putRow(&table, {{"participant_id", "sub-05"}});
    EXPECT_EQ(tsvText(table),
              "participant_id\tage\tgroup\nsub-02\tn/a\ta\nsub-05\tn/a\tn/a\nsub-09\t31\tb\n");
    TsvTable scans = readTsv("filename\tother\neeg/b.edf\tx\neeg/a.edf\ty\n", "s.tsv", "filename");
    // A row with the same key is replaced whole: the "x" under other is not kept but becomes n/a.
    // The unknown column acq_time is added at the right, with n/a in the row that has none.
    putRow(&scans, {{"filename", "eeg/b.edf"}, {"acq_time", "2026-12-21T10:00:00"}});
    EXPECT_EQ(tsvText(scans), "filename\tother\tacq_time\neeg/a.edf\ty\tn/a\n"
                              "eeg/b.edf\tn/a\t2026-12-21T10:00:00\n");
    EXPECT_TRUE(hasRow(scans, "filename", "eeg/a.edf"));
    EXPECT_FALSE(hasRow(scans, "filename", "eeg/c.edf"));
}

TEST(TsvTable, TablesThatDoNotReadAreNamedWithTheLine) {
    struct Case {
        const char* text;
        long long line;
        const char* what;
    };
    const Case cases[] = {
        {"", 1, "has no header line; not changed"},
        {"age\tsex\n", 1, "has no column participant_id; not changed"},
        {"participant_id\tage\nsub-01\t3\nsub-02\n", 3,
         "holds 1 cells where the header names 2; not changed"},
    };
    for (const Case& c : cases) {
        try {
            readTsv(c.text, "participants.tsv", "participant_id");
            ADD_FAILURE() << "taken: " << c.text;
        } catch (const SessionError& error) {
            EXPECT_EQ(error.line(), c.line) << c.text;
            EXPECT_EQ(std::string(error.what()), c.what) << c.text;
        }
    }
}

}  // namespace
