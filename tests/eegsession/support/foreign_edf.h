// EDF files as other tools write them, built field by field: any number of
// signals with their own scalings, rates and labels, plain EDF or EDF+C/D or BDF,
// and digital samples given per signal. Tests of the EDF reader and of the
// study verb use them, and spoil their bytes to make broken files.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace eegtest {

struct ForeignSignal {
    std::string label;
    std::string unit;
    std::string physicalMinimum;  // as the field holds it
    std::string physicalMaximum;
    int digitalMinimum;
    int digitalMaximum;
    int samplesPerRecord;
    // The digital value of sample `index` (from 0, counted over all records).
    std::function<std::int16_t(long long index)> sample;
};

struct ForeignEdf {
    std::string reserved;  // "EDF+C", "EDF+D" or "" for plain EDF
    std::string recordSeconds;
    long long dataRecords;
    std::vector<ForeignSignal> signals;
};

std::string foreignEdfBytes(const ForeignEdf& edf);

// The same as BDF: version 0xFF "BIOSEMI", 24-bit samples, each
// bdfSample of its 16-bit one (the digital range given in 24 bits).
std::string foreignBdfBytes(const ForeignEdf& edf);
long long bdfSample(const ForeignSignal& signal, long long index);

// The physical value the header's scaling gives digital `value` of `signal`,
// computed the way the format defines it, as a test's reference.
double physicalValue(const ForeignSignal& signal, std::int16_t value);

// A signal of `perRecord` samples a record that EDF's usual tools label
// "EEG Fz", in uV over the whole 16-bit range, with a sample generator.
ForeignSignal eegSignal(const std::string& label, int perRecord,
                        std::function<std::int16_t(long long)> sample);

}  // namespace eegtest
