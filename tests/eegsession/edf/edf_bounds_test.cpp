// The EDF reader's bounds on what a header may ask for: a data record is read
// whole, so one beyond 64 MB is refused however few records the file holds;
// a header of no record reads as one of no sample, allocating nothing; and
// physical ends whose scale, offset or samples are no finite number are
// refused with the field named.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "edf/edf_reader.h"
#include "foreign_edf.h"
#include "frame/messages.h"
#include "process_runner.h"

namespace {

namespace fs = std::filesystem;

eegtest::ForeignEdf signalsOf(int count, int perRecord, long long records) {
    eegtest::ForeignEdf edf{"", "1", records, {}};
    for (int s = 0; s < count; ++s) {
        edf.signals.push_back(eegtest::eegSignal("S" + std::to_string(s + 1), perRecord,
                                                 [](long long k) { return static_cast<std::int16_t>(k % 100); }));
    }
    return edf;
}

fs::path written(const eegtest::ForeignEdf& edf) {
    static int made = 0;
    const fs::path path = eegtest::freshFolder() / ("file" + std::to_string(++made) + ".edf");
    eegtest::writeFile(path, eegtest::foreignEdfBytes(edf));
    return path;
}

std::string refusal(const fs::path& path) {
    try {
        readEdfHeader(path);
    } catch (const SessionError& error) {
        EXPECT_EQ(error.file(), path.string());
        return error.what();
    }
    return "read";
}

// 64 MB is 33,554,432 samples of two bytes: one signal of them reads, one
// more sample in a record, or the same split over many signals, does not.
TEST(EdfBounds, ARecordBeyond64MegabytesIsRefusedWhateverTheRecords) {
    const fs::path largest = written(signalsOf(1, 33554432, 0));
    EXPECT_EQ(refusal(largest), "read");
    const struct {
        int signals;
        int perRecord;
    } beyond[] = {{1, 33554433}, {20, 99999999}, {40, 99999999}, {2, 16777217}};
    for (const auto& c : beyond) {
        const std::string what = refusal(written(signalsOf(c.signals, c.perRecord, 0)));
        EXPECT_NE(what.find("the header's numbers of samples in a data record"), std::string::npos) << what;
        EXPECT_NE(what.find("make a data record larger than the 64 MB this reader takes"), std::string::npos)
            << what;
    }
}

TEST(EdfBounds, AHeaderOfNoRecordReadsAsNoSample) {
    const fs::path path = written(signalsOf(3, 512, 0));
    const EdfFileHeader header = readEdfHeader(path);
    EXPECT_EQ(header.dataRecords, 0);
    std::vector<double> values(7, 1.0);
    readEdfSignal(path, header, 2, &values);
    EXPECT_TRUE(values.empty());
    EXPECT_EQ(values.capacity(), 7u) << "nothing allocated for a record that is not there";
}

TEST(EdfBounds, PhysicalEndsBeyondADoubleAreRefusedWithTheField) {
    const struct {
        const char* low;
        const char* high;
        int digitalLow;
        int digitalHigh;
        const char* says;
    } cases[] = {
        {"-1e308", "1e308", -32768, 32767, "make a scale that is not a finite number"},
        {"-9e307", "9e307", -32768, 32767, "make a scale that is not a finite number"},
        {"-1.7e308", "1.7e308", -32768, 32767, "make a scale that is not a finite number"},
        // A finite scale whose offset is not: the digital range lies far from 0.
        {"1e308", "1.7e308", -32768, -32767, "make an offset or a sample value that is not a finite number"},
    };
    for (const auto& c : cases) {
        eegtest::ForeignEdf edf = signalsOf(2, 8, 1);
        edf.signals[1].physicalMinimum = c.low;
        edf.signals[1].physicalMaximum = c.high;
        edf.signals[1].digitalMinimum = c.digitalLow;
        edf.signals[1].digitalMaximum = c.digitalHigh;
        const std::string what = refusal(written(edf));
        EXPECT_NE(what.find("the header's signal 2 physical minimum and maximum '" + std::string(c.low) + " " +
                            c.high + "' " + c.says),
                  std::string::npos)
            << what;
    }
    // Ends this far apart still scale to finite samples.
    eegtest::ForeignEdf wide = signalsOf(1, 8, 1);
    wide.signals[0].physicalMinimum = "-8e307";
    wide.signals[0].physicalMaximum = "8e307";
    EXPECT_EQ(refusal(written(wide)), "read");
}

}  // namespace
