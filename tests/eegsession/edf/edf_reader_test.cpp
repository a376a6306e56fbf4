// The general EDF reader: everything the edf verb writes reads back sample
// for sample, another tool's files read with each signal's own scaling, and
// a file that is not EDF is refused with the file and the field named.
#include "edf/edf_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../../bandstats/case_name.h"
#include "edf/edf_export.h"
#include "foreign_edf.h"
#include "frame/messages.h"
#include "process_runner.h"
#include "session/window_reader.h"
#include "session_fixture.h"

namespace {

namespace fs = std::filesystem;

// Exercises an EDF reader used in two steps: readEdfHeader parses and checks the header, then
// readEdfSignal takes that header and a signal index from 0 and fills a vector with physical
// values. Input comes from two sources: exported() writes windows and runs the real exporter,
// while threeSignals() and the BDF literal describe files that eegtest helpers turn into bytes.
// The refusal cases start from the bytes of threeSignals(), spoil them and expect a SessionError.
// Their expected messages quote values of that description, so changing it means changing the
// table too.
fs::path exported(const fs::path& session, const eegtest::SessionWindows& windows) {
    eegtest::writeWindows(session, windows);
    const EdfExportRequest request{session, session / "session.edf",
                                   {session / "markers.txt", false},
                                   {session / "intervals.txt", false},
                                   parseStart("2026-12-21 10:00:00")};
    ::testing::internal::CaptureStderr();
    // Whatever this prints to stderr is captured and dropped, so the exporter's messages are not
    // checked here.
    exportEdf(request);
    ::testing::internal::GetCapturedStderr();
    return request.output;
}

// The edf verb's file of the shared session (the golden one of its tests)
// and a longer one: every sample is its window's count, then zeros fill the
// last record.
TEST(EdfReader, ReadsBackEveryCountTheEdfVerbWrote) {
    // Neither total is a multiple of the 512 samples in a record, so both files need filling: 5820
    // samples take 12 records with 324 zeros at the end, 10250 take 21 records with 502.
    for (const std::vector<int>& lines : {std::vector<int>{5120, 700}, std::vector<int>{5120, 5120, 10}}) {
        const fs::path session = eegtest::freshFolder() / std::to_string(lines.size());
        eegtest::writeSharedSession(session);
        const fs::path edf = exported(session, {lines, false});
        const EdfFileHeader header = readEdfHeader(edf);
        ASSERT_EQ(header.signals.size(), 2u);
        EXPECT_EQ(header.reserved, "EDF+C");
        EXPECT_EQ(header.recordSeconds, 1.0);
        EXPECT_EQ(header.signals[0].label, "EEG");
        EXPECT_EQ(header.signals[0].unit, "uV");
        EXPECT_EQ(header.signals[0].samplesPerRecord, 512);
        EXPECT_EQ(header.signals[1].label, "EDF Annotations");
        std::vector<double> values;
        readEdfSignal(edf, header, 0, &values);
        long long total = 0;
        for (const int n : lines) total += n;
        // Adding 511 before the integer division rounds up to whole records: (5820 + 511) / 512 is
        // 12, and 12 * 512 gives 6144 values.
        ASSERT_EQ(values.size(), static_cast<std::size_t>((total + 511) / 512 * 512));
        std::size_t at = 0;
        for (std::size_t w = 0; w < lines.size(); ++w) {
            for (int i = 0; i < lines[w]; ++i, ++at) {
                const int count = eegtest::sampleCount(static_cast<int>(w) + 1, i);
                // Equality is exact, with no tolerance: the reader's scaling must give the very
                // double that the multiplication gives. Windows are numbered from 1, hence w + 1.
                ASSERT_EQ(values[at], count * MICROVOLTS_PER_COUNT) << "window " << w + 1 << " line " << i + 1;
            }
        }
        // `at` carries on from the loops above, so this covers just the filling after the last
        // real sample.
        for (; at < values.size(); ++at) ASSERT_EQ(values[at], 0.0) << "sample " << at;
    }
}

// Jumps through the 16-bit range: index 0 gives -32768, 1 gives -24849, and 9 wraps round to
// -27033. As 7919 is odd, no value repeats within 65536 samples, so a sample read from the wrong
// place does not match by chance.
std::int16_t ramp(long long index) { return static_cast<std::int16_t>((index * 7919) % 65536 - 32768); }
// A sawtooth from -100 to 99 that starts again every 200 samples.
std::int16_t slow(long long index) { return static_cast<std::int16_t>(index % 200 - 100); }

// Three signals of other scalings and rates, the EEG one between them.
eegtest::ForeignEdf threeSignals() {
    // The members are the reserved field, the record duration, the number of records and the
    // signals; each signal has label, unit, physical minimum and maximum, digital minimum and
    // maximum, samples per record and a sample function. A record holds 64 + 256 + 3 samples of 2
    // bytes, 646 bytes, so a wrong offset for one signal would show up in another's values.
    return {"",
            "0.5",
            5,
            {{"ECG", "mV", "-5", "5", -2048, 2047, 64, slow},
             {"EEG Fz", "uV", "-500", "1500.5", -1000, 30000, 256, ramp},
             {"Resp", "", "0", "1", 0, 1, 3, slow}}};
}

TEST(EdfReader, ReadsEachSignalWithItsOwnScaling) {
    const eegtest::ForeignEdf edf = threeSignals();
    const fs::path path = eegtest::freshFolder() / "other.edf";
    eegtest::writeFile(path, eegtest::foreignEdfBytes(edf));
    const EdfFileHeader header = readEdfHeader(path);
    ASSERT_EQ(header.signals.size(), 3u);
    EXPECT_EQ(header.reserved, "");
    EXPECT_EQ(header.recordSeconds, 0.5);
    EXPECT_EQ(header.dataRecords, 5);
    EXPECT_FALSE(isDiscontinuous(header));
    for (int s = 0; s < 3; ++s) {
        const eegtest::ForeignSignal& signal = edf.signals[static_cast<std::size_t>(s)];
        EXPECT_EQ(header.signals[static_cast<std::size_t>(s)].label, signal.label);
        EXPECT_EQ(header.signals[static_cast<std::size_t>(s)].unit, signal.unit);
        std::vector<double> values;
        readEdfSignal(path, header, s, &values);
        ASSERT_EQ(values.size(), static_cast<std::size_t>(5 * signal.samplesPerRecord));
        for (std::size_t k = 0; k < values.size(); ++k) {
            // k runs on across records, so sample 256 of the EEG signal is the first of its second
            // record. A reader that restarted the index or mixed up the records would fail here.
            const double expected = eegtest::physicalValue(signal, signal.sample(static_cast<long long>(k)));
            // The relative part allows for rounding in large values, the fixed part keeps some
            // room when the expected value is zero.
            ASSERT_NEAR(values[k], expected, 1e-9 * std::abs(expected) + 1e-12) << signal.label << " sample " << k;
        }
    }
}

TEST(EdfReader, TellsEdfPlusDFromContinuous) {
    eegtest::ForeignEdf edf = threeSignals();
    const fs::path folder = eegtest::freshFolder();
    // The same path is written anew each time and read again, so the answer has to come from the
    // reserved field of the current bytes.
    for (const char* reserved : {"EDF+D", "EDF+C", ""}) {
        edf.reserved = reserved;
        eegtest::writeFile(folder / "file.edf", eegtest::foreignEdfBytes(edf));
        EXPECT_EQ(isDiscontinuous(readEdfHeader(folder / "file.edf")), std::string(reserved) == "EDF+D")
            << reserved;
    }
}

// BDF as another tool writes it: 24-bit samples (their extremes and the
// sign bit among them), its 0xFF BIOSEMI version, BDF+D told apart.
TEST(EdfReader, ReadsBdfsTwentyFourBitSamples) {
    // The signal has 125 samples a record, no multiple of 7, so each record begins at another of
    // these values: the second one starts at index 125, and 125 % 7 is 6.
    const auto extremes = [](long long index) {
        const std::int16_t values[] = {-32768, 32767, -1, 0, 1, 12345, -12345};
        return values[index % 7];
    };
    eegtest::ForeignEdf bdf{"24BIT",
                            "0.5",
                            4,
                            {{"ECG", "mV", "-5", "5", -2048, 2047, 64, slow},
                             {"EEG Fz", "uV", "-262144", "262143", -8388608, 8388607, 125, extremes},
                             {"Resp", "", "0", "1", 0, 1, 3, slow}}};
    const fs::path path = eegtest::freshFolder() / "other.bdf";
    eegtest::writeFile(path, eegtest::foreignBdfBytes(bdf));
    const EdfFileHeader header = readEdfHeader(path);
    EXPECT_EQ(header.bytesPerSample, 3);
    // This is 576 bytes. The second signal takes 375 of them, so the third starts at byte 567 of a
    // record, an odd offset that 2-byte samples could not give.
    EXPECT_EQ(header.recordBytes, 3 * (64 + 125 + 3));
    EXPECT_FALSE(isDiscontinuous(header));
    for (int s = 0; s < 3; ++s) {
        const eegtest::ForeignSignal& signal = bdf.signals[static_cast<std::size_t>(s)];
        std::vector<double> values;
        readEdfSignal(path, header, s, &values);
        ASSERT_EQ(values.size(), static_cast<std::size_t>(4 * signal.samplesPerRecord));
        const double pmin = std::strtod(signal.physicalMinimum.c_str(), nullptr);
        const double pmax = std::strtod(signal.physicalMaximum.c_str(), nullptr);
        for (std::size_t k = 0; k < values.size(); ++k) {
            const double digital = static_cast<double>(eegtest::bdfSample(signal, static_cast<long long>(k)));
            // Maps the digital range linearly onto the physical one, without clamping. For the ECG
            // signal a digital 0 becomes -5 + 2048 * 10 / 4095, about 0.00122 mV.
            const double expected =
                pmin + (digital - signal.digitalMinimum) * (pmax - pmin) / (signal.digitalMaximum - signal.digitalMinimum);
            // The fixed tolerance is wider than in the EDF test because an EEG value near zero is
            // the difference of terms near 262144, where neighbouring doubles are already some
            // 3e-11 to 6e-11 apart.
            ASSERT_NEAR(values[k], expected, 1e-9 * std::abs(expected) + 1e-9) << signal.label << " sample " << k;
        }
    }
    bdf.reserved = "BDF+D";
    eegtest::writeFile(path, eegtest::foreignBdfBytes(bdf));
    EXPECT_TRUE(isDiscontinuous(readEdfHeader(path)));
    // One below -2^23, the lowest 24-bit value. The text still fits the 8 characters of its field,
    // so it is the range that is refused and not the width.
    bdf.signals[1].digitalMinimum = -8388609;
    eegtest::writeFile(path, eegtest::foreignBdfBytes(bdf));
    try {
        readEdfHeader(path);
        ADD_FAILURE() << "a digital range beyond 24 bits was read";
    } catch (const SessionError& error) {
        EXPECT_NE(std::string(error.what()).find("are no range of 24-bit samples"), std::string::npos) << error.what();
    }
}

// One way to spoil a valid file and the complaint it must cause. `spoil` edits the bytes of the
// whole file in place, so it may change a field, cut the file or add to it.
struct BrokenEdf {
    const char* what;
    std::function<void(std::string*)> spoil;
    // Searched for as a part of the error text, so it may leave out the beginning or the end.
    const char* message;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// BrokenEdf; otherwise a failing case is shown as raw bytes.
void PrintTo(const BrokenEdf& c, std::ostream* out) { *out << c.what; }

// The field at `at`, `width` wide, holding `text`.
std::function<void(std::string*)> fieldHolds(std::size_t at, std::size_t width, std::string text) {
    // Captures by copy, because the function runs long after the arguments of fieldHolds are gone.
    return [=](std::string* bytes) {
        std::string padded = text;
        // Pads with spaces as EDF fields are, but also cuts text longer than the field without a
        // word. Either way the replacement has the field's width and nothing behind it moves.
        padded.resize(width, ' ');
        bytes->replace(at, width, padded);
    };
}

// With three signals the per-signal fields start at 256: label 16 each,
// transducer 80, unit 8, physical min 8, physical max 8, digital min 8,
// digital max 8, prefiltering 80, samples 8.
const std::size_t S = 3;
// The values of one field for all signals stand together, so signal n is at the field's start plus
// (n - 1) times its width. This start is 256 + 3 * 104 = 568, and the minimum of signal 2 is at
// 576.
const std::size_t PHYS_MIN_AT = 256 + S * (16 + 80 + 8);
// Skips the physical minimum and maximum, 8 bytes each per signal: 568 + 48 = 616.
const std::size_t DIG_MIN_AT = PHYS_MIN_AT + S * 16;
// Skips the digital minimum and maximum and the prefiltering: 616 + 48 + 240 = 904.
const std::size_t SAMPLES_AT = DIG_MIN_AT + S * 16 + S * 80;

std::vector<BrokenEdf> brokenFiles() {
    // Offsets below 256 are fields of the main header, the others belong to a signal: PHYS_MIN_AT
    // + S * 8 + 8 is 600, the physical maximum of signal 2. The 900 bytes of the short signal
    // headers keep the main header whole, so its 3 signals are known and 256 * 4 = 1024 bytes are
    // asked for. The record count is tested against the size from both sides: a changed count with
    // the bytes left alone, and changed bytes with the count left at 5.
    return {
        {"empty", [](std::string* b) { b->clear(); }, "holds 0 bytes, fewer than the 256 of an EDF header; it is not EDF"},
        {"short main header", [](std::string* b) { b->resize(255); }, "holds 255 bytes, fewer than the 256"},
        {"short signal headers", [](std::string* b) { b->resize(900); },
         "holds 900 bytes, fewer than the 1024 of the header of its 3 signals"},
        {"not version 0", fieldHolds(0, 8, "1"), "the header's version '1' is not EDF's 0 nor BDF's 0xFF BIOSEMI"},
        {"EDF with 24-bit digital values", fieldHolds(256 + 3 * 120, 8, "-8388608"),
         "signal 1 digital minimum and maximum '-8388608 2047' are no range of 16-bit samples"},
        {"letters in the signal count", fieldHolds(252, 4, "3a"), "the header's number of signals '3a' is not a whole number"},
        {"no signals", fieldHolds(252, 4, "0"), "the header's number of signals '0' is not at least 1"},
        {"header size wrong", fieldHolds(184, 8, "768"),
         "the header's number of bytes in the header '768' is not 256 for each of its 3 signals"},
        {"record count not a number", fieldHolds(236, 8, "five"),
         "the header's number of data records 'five' is not a whole number"},
        {"record count unknown", fieldHolds(236, 8, "-1"), "the header's number of data records '-1' does not fit"},
        {"record count too high", fieldHolds(236, 8, "6"), "the header's number of data records '6' does not fit the file's size"},
        {"truncated in a record", [](std::string* b) { b->resize(b->size() - 3); },
         "the header's number of data records '5' does not fit the file's size"},
        {"bytes after the records", [](std::string* b) { *b += "xx"; },
         "the header's number of data records '5' does not fit the file's size"},
        {"duration not a number", fieldHolds(244, 8, "0,5"), "the header's duration of a data record '0,5' is not a number"},
        {"duration negative", fieldHolds(244, 8, "-1"), "the header's duration of a data record '-1' is negative"},
        {"physical minimum empty", fieldHolds(PHYS_MIN_AT + 8, 8, ""),
         "the header's signal 2 physical minimum '' is not a number"},
        {"physical range empty", fieldHolds(PHYS_MIN_AT + S * 8 + 8, 8, "-500"),
         "the header's signal 2 physical minimum and maximum '-500 -500' are equal"},
        {"digital minimum a float", fieldHolds(DIG_MIN_AT, 8, "-2048.0"),
         "the header's signal 1 digital minimum '-2048.0' is not a whole number"},
        {"digital range reversed", fieldHolds(DIG_MIN_AT + S * 8 + 16, 8, "-5"),
         "the header's signal 3 digital minimum and maximum '0 -5' are no range of 16-bit samples"},
        {"digital maximum beyond 16 bits", fieldHolds(DIG_MIN_AT + S * 8, 8, "40000"),
         "are no range of 16-bit samples"},
        {"samples per record zero", fieldHolds(SAMPLES_AT + 8, 8, "0"),
         "the header's signal 2 number of samples in a data record '0' is not a count of samples"},
        {"samples per record bad", fieldHolds(SAMPLES_AT + 16, 8, "3 3"),
         "the header's signal 3 number of samples in a data record '3 3' is not a whole number"},
    };
}

class EdfReaderRefusal : public ::testing::TestWithParam<BrokenEdf> {};

TEST_P(EdfReaderRefusal, NamesTheFileAndTheField) {
    // Built afresh for each case, so no damage carries over to the next.
    std::string bytes = eegtest::foreignEdfBytes(threeSignals());
    GetParam().spoil(&bytes);
    const fs::path path = eegtest::freshFolder() / "broken.edf";
    eegtest::writeFile(path, bytes);
    try {
        // The header call alone must throw, even for a wrong file size, before any signal is read.
        readEdfHeader(path);
        ADD_FAILURE() << "read a broken file";
    } catch (const SessionError& error) {
        EXPECT_EQ(error.file(), path.string());
        EXPECT_NE(std::string(error.what()).find(GetParam().message), std::string::npos) << error.what();
    }
}

// GoogleTest needs the generated case names to be unique within the suite, so give each new row
// its own `what`.
INSTANTIATE_TEST_SUITE_P(Cases, EdfReaderRefusal, ::testing::ValuesIn(brokenFiles()), NameByWhat());

}  // namespace
