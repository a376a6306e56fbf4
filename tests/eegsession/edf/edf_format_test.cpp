// The EDF+ pieces byte by byte: the header's fields, a record's samples, the
// TAL texts, and how annotations are spread over records.
#include <gtest/gtest.h>

#include "../../bandstats/case_name.h"
#include "edf/edf_annotations.h"
#include "edf/edf_writer.h"

namespace {

using namespace std::string_literals;

// The offsets follow EDF's layout: 256 bytes for the file, then each per-signal field stored for
// both signals before the next field begins. With two signals that makes 256 + 2 * 256 = 768
// bytes, and a field of width w starts 2 * w bytes before the one after it.
TEST(EdfHeader, FieldsAtTheirPlaces) {
    // The layout gives the start, 86400 records of one second and 40 annotation bytes per record.
    // The 40 bytes come back below as 20 samples, because EDF counts a signal's room in two-byte
    // samples.
    const std::string header = edfHeader(EdfLayout{{2026, 3, 7, 9, 5, 1}, 86400, 40});
    ASSERT_EQ(header.size(), 768u);
    EXPECT_EQ(header.substr(0, 8), "0       ");
    EXPECT_EQ(header.substr(8, 80), "X X X X" + std::string(73, ' '));
    EXPECT_EQ(header.substr(88, 80), "Startdate 07-MAR-2026 X X X" + std::string(53, ' '));
    EXPECT_EQ(header.substr(168, 8), "07.03.26");
    EXPECT_EQ(header.substr(176, 8), "09.05.01");
    EXPECT_EQ(header.substr(184, 8), "768     ");
    EXPECT_EQ(header.substr(192, 44), "EDF+C" + std::string(39, ' '));
    EXPECT_EQ(header.substr(236, 8), "86400   ");
    EXPECT_EQ(header.substr(244, 8), "1       ");
    EXPECT_EQ(header.substr(252, 4), "2   ");
    EXPECT_EQ(header.substr(256, 32), "EEG             EDF Annotations ");
    EXPECT_EQ(header.substr(256 + 32 + 160, 16), "uV              ");
    EXPECT_EQ(header.substr(464, 16), "-7200   -1      ");
    // Two eight-character fields run together here: "7171.875" fills the first completely, so the
    // "1" of the annotation signal follows without a space.
    EXPECT_EQ(header.substr(480, 16), "7171.8751       ");
    EXPECT_EQ(header.substr(496, 16), "-32768  -32768  ");
    EXPECT_EQ(header.substr(512, 16), "32640   32767   ");
    EXPECT_EQ(header.substr(528 + 160, 16), "512     20      ");
    // From 704 to the end lie the reserved fields of both signals, 2 * 32 bytes, which must be
    // blank.
    EXPECT_EQ(header.find_first_not_of(" "s, 704), std::string::npos);
    // One digital step is the recorder's step, with no offset.
    EXPECT_EQ((7171.875 + 7200.0) / (32640.0 + 32768.0), MICROVOLTS_PER_COUNT);
    // Exact comparison of doubles holds here because the step, 7200 / 32768 = 225 / 1024
    // microvolts, has an exact binary form. Another step might need a tolerance.
    EXPECT_EQ(-32768 * MICROVOLTS_PER_COUNT, -7200.0);
    EXPECT_EQ(EDF_COUNT_RANGE.highest * MICROVOLTS_PER_COUNT, 7171.875);
}

// The second site is exactly sixteen characters long and fills its label with no padding, so a
// label that ran over would push "EDF Annotations " out of place and change the header's size.
TEST(EdfHeader, LabelsTheSignalWithTheElectrodesSite) {
    for (const std::string site : {"Fp1", "P9-P10-ref-ABCDE"}) {
        const std::string header = edfHeader(EdfLayout{{2026, 3, 7, 9, 5, 1}, 1, 40, site});
        std::string label = site;
        label.resize(16, ' ');
        EXPECT_EQ(header.substr(256, 32), label + "EDF Annotations ") << site;
        EXPECT_EQ(header.size(), 768u) << site;
    }
}

// The limit is tested on both sides, with sixteen and seventeen letters. The accented letter shows
// that only ASCII letters pass, since its two UTF-8 bytes are both outside that range.
TEST(EdfHeader, ChannelNamesAreLettersDigitsAndDashesUpToSixteen) {
    const struct {
        const char* name;
        bool valid;
    } cases[] = {{"EEG", true},   {"Fp1", true},  {"T7-ref", true},  {"-", true},
                 {"ABCDEFGHIJKLMNOP", true},      {"ABCDEFGHIJKLMNOPQ", false},
                 {"", false},     {"Fp 1", false}, {"Fp_1", false},  {"Cz.", false},
                 {"a/b", false},  {"caf\xC3\xA9", false}, {"Fp1\t", false}};
    for (const auto& c : cases) EXPECT_EQ(isChannelName(c.name), c.valid) << c.name;
}

// EDF+ spells the month of the recording field in three capitals, English.
TEST(EdfHeader, NamesEveryMonthOfTheStartdate) {
    const char* const months[12] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                    "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
    // Day 28 exists in every month, so one date pattern serves all twelve. The month appears twice
    // in the header, as a name in the recording field and as a two-digit number in the start date.
    for (int month = 1; month <= 12; ++month) {
        const std::string header = edfHeader(EdfLayout{{2031, month, 28, 0, 0, 0}, 1, 40});
        const std::string number = (month < 10 ? "0" : "") + std::to_string(month);
        EXPECT_EQ(header.substr(88, 27), "Startdate 28-" + std::string(months[month - 1]) + "-2031 X X X")
            << "month " << month;
        EXPECT_EQ(header.substr(168, 8), "28." + number + ".31") << "month " << month;
    }
}

// A record holds 512 two-byte samples, 1024 bytes, before its annotations. Three samples take 6
// bytes, so the remaining 1018 must be zeros; this is how a last, partly filled second is written.
TEST(EdfRecord, SamplesLittleEndianThenZerosThenAnnotations) {
    const std::int16_t samples[3] = {1, -2, 0x1234};
    const std::string record = edfRecord(samples, 3, "ann");
    ASSERT_EQ(record.size(), 1024u + 3u);
    // The s suffix keeps the zero byte inside the literal; as a plain C string it would end after
    // \x01. The value -2 is 0xFFFE, stored low byte first as FE FF.
    EXPECT_EQ(record.substr(0, 6), "\x01\x00\xFE\xFF\x34\x12"s);
    EXPECT_EQ(record.substr(6, 1018), std::string(1018, '\0'));
    EXPECT_EQ(record.substr(1024), "ann");
}

// One conversion from a sample count, at 512 per second, to the signed decimal text that EDF+ uses
// for an onset. For example 11240 / 512 = 21.953125, written with all its digits and no trailing
// zeros.
struct SecondsCase {
    const char* what;
    long long samples;
    const char* text;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's description when a test
// fails, instead of the raw bytes of the struct.
void PrintTo(const SecondsCase& c, std::ostream* out) { *out << c.what; }

class SecondsText : public ::testing::TestWithParam<SecondsCase> {};

TEST_P(SecondsText, IsExact) { EXPECT_EQ(secondsText(GetParam().samples), GetParam().text); }

INSTANTIATE_TEST_SUITE_P(
    Cases, SecondsText,
    ::testing::Values(SecondsCase{"zero", 0, "+0"}, SecondsCase{"whole", 5120, "+10"},
                      SecondsCase{"half", 256, "+0.5"}, SecondsCase{"one sample", 1, "+0.001953125"},
                      SecondsCase{"partial window", 11240, "+21.953125"},
                      SecondsCase{"negative", -1536, "-3"},
                      SecondsCase{"far", 2147483647LL * 512, "+2147483647"}),
    NameByWhat());

// In a list 0x15 introduces the duration, 0x14 closes the time part and the text, and NUL ends the
// list. A duration of -1 leaves the duration out, while 0 is written as "0". The literals are
// split because a hex escape would otherwise swallow a following digit or a letter from a to f.
TEST(AnnotationList, OnsetDurationAndText) {
    EXPECT_EQ(annotationList({5120, 2560, "eyes \"closed\""}), "+10\x15" "5\x14" "eyes \"closed\"\x14\0"s);
    EXPECT_EQ(annotationList({100, -1, "Signal ends"}), "+0.1953125\x14Signal ends\x14\0"s);
    EXPECT_EQ(annotationList({0, 0, "a\x14" "b\x15" "c"}), "+0\x15" "0\x14" "a b c\x14\0"s);
    EXPECT_EQ(timeKeepingList(3), "+3\x14\x14\0"s);
}

// A TAL's text holds every byte but the three that delimit TALs: 0x14,
// 0x15 and NUL, each shown as a space.
TEST(AnnotationList, EveryByteOfTheTextButTheDelimitersStays) {
    // The counter is an int because an unsigned char could never exceed 0xFF and the loop would
    // not end. The text is built as a std::string so that the NUL case is part of it and does not
    // cut it short.
    for (int b = 0; b <= 0xFF; ++b) {
        const char c = static_cast<char>(b);
        const char shown = b == 0x00 || b == 0x14 || b == 0x15 ? ' ' : c;
        EXPECT_EQ(annotationList({0, -1, std::string("a") + c + "b"}),
                  "+0\x14" "a" + std::string(1, shown) + "b\x14\0"s)
            << "byte " << b;
    }
}

// Onsets are in samples, so a step of 5120 places the markers ten seconds apart and a step of 0
// piles them all on the first record. The duration stays ten seconds in either case.
std::vector<Annotation> markersEvery(long long step, int count) {
    std::vector<Annotation> annotations;
    for (int k = 0; k < count; ++k) annotations.push_back({k * step, 5120, "TAV 0.5000"});
    return annotations;
}

// Replays the plan record by record and checks that each annotation is
// written once, in the record the plan gave it, within the room.
void expectWrittenOnce(const AnnotationPlan& plan, const std::vector<Annotation>& annotations,
                       long long records) {
    // The position is carried from one call to the next: recordAnnotations moves it past what it
    // has written, so the records must be asked for in ascending order, starting with 0.
    std::size_t next = 0;
    std::string all;
    for (long long r = 0; r < records; ++r) {
        const std::string bytes = recordAnnotations(plan, annotations, r, &next);
        // EDF records all have one size, so a record with few annotations must still fill its
        // room. The time-keeping list has to come first in each.
        ASSERT_EQ(bytes.size(), static_cast<std::size_t>(plan.bytesPerRecord));
        EXPECT_EQ(bytes.find(timeKeepingList(r)), 0u);
        all += bytes;
    }
    EXPECT_EQ(next, annotations.size());
    for (const Annotation& annotation : annotations) {
        EXPECT_NE(all.find(annotationList(annotation)), std::string::npos);
    }
}

TEST(AnnotationPlan, EachInTheRecordOfItsOnset) {
    const std::vector<Annotation> annotations = markersEvery(5120, 30);
    const AnnotationPlan plan = planAnnotations(annotations, 300);
    for (std::size_t k = 0; k < annotations.size(); ++k) {
        EXPECT_EQ(plan.recordOf[k], static_cast<long long>(k) * 10);
    }
    // The room is stored as two-byte samples, so an odd number of bytes could not be stated in the
    // header.
    EXPECT_EQ(plan.bytesPerRecord % 2, 0);
    expectWrittenOnce(plan, annotations, 300);
}

// The export lists markers, then intervals, then dropped signal: not in
// onset order, yet each lands in the record of its own onset.
TEST(AnnotationPlan, GivenOutOfOrderEachInTheRecordOfItsOnset) {
    const std::vector<Annotation> annotations = {{5120, 5120, "TAV 0.5000"},
                                                 {0, 1024, "rest"},
                                                 {1024, 512, "task"},
                                                 {10240, -1, "Signal dropped (about 3 s)"},
                                                 {2560, -1, "Signal ends"}};
    const AnnotationPlan plan = planAnnotations(annotations, 30);
    // The onsets divided by 512 give records 10, 0, 2, 20 and 5, in the order given. inRecordOrder
    // lists the indices of the annotations sorted by those records: the second annotation comes
    // first, the fourth last.
    EXPECT_EQ(plan.recordOf, (std::vector<long long>{10, 0, 2, 20, 5}));
    EXPECT_EQ(plan.inRecordOrder, (std::vector<std::size_t>{1, 2, 4, 0, 3}));
    expectWrittenOnce(plan, annotations, 30);
}

TEST(AnnotationPlan, ThoseBeyondTheEndFillRoomFromTheStart) {
    // 200 markers over a signal of 20 records: 198 lie beyond its end.
    const std::vector<Annotation> annotations = markersEvery(5120, 200);
    const AnnotationPlan plan = planAnnotations(annotations, 20);
    EXPECT_EQ(plan.recordOf[0], 0);
    EXPECT_EQ(plan.recordOf[1], 10);
    // The 198 late lists take about 20 bytes each. Piled into a single record they would force
    // nearly 4000 bytes on every record, so the bound of 768 holds only if they are spread out.
    EXPECT_LT(plan.bytesPerRecord, 2 * 12 * 32);
    expectWrittenOnce(plan, annotations, 20);
}

// Ten annotations share onset 0, and one with a text of 300 characters sits in record 2. The long
// text sets the least room a record needs, and the crowd at the start must not move it from the
// record of its onset.
TEST(AnnotationPlan, CrowdedRecordOverflowsIntoTheNext) {
    std::vector<Annotation> annotations = markersEvery(0, 10);
    annotations.push_back({2 * 512, -1, std::string(300, 'x')});
    const AnnotationPlan plan = planAnnotations(annotations, 4);
    EXPECT_GE(plan.bytesPerRecord, 300);
    expectWrittenOnce(plan, annotations, 4);
    EXPECT_EQ(plan.recordOf.back(), 2);
}

// Three records are numbered 0 to 2, and 3 * 512 / 512 = 3 would be one past them, so the plan
// must hold the annotation back to record 2.
TEST(AnnotationPlan, AnAnnotationAtTheVeryEndGoesInTheLastRecord) {
    const std::vector<Annotation> annotations = {{3 * 512, -1, "Signal ends"}};
    const AnnotationPlan plan = planAnnotations(annotations, 3);
    EXPECT_EQ(plan.recordOf[0], 2);
}

}  // namespace
