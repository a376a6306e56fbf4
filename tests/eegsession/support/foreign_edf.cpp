// Field by field as the format lays them out; every text padded with spaces.
#include "foreign_edf.h"

#include <cstdlib>
#include <utility>

namespace eegtest {

namespace {

// An EDF or BDF file is built as one string of bytes: a text header of fixed-width fields, then
// the records, each holding its signals' samples one signal after another. Both formats share the
// header and differ in its version field and in two or three bytes a sample, low byte first.
// Samples are produced on demand by each signal's function. bdfSample and physicalValue give a
// test the numbers to expect back from those bytes.
void field(std::string* out, const std::string& text, std::size_t width) {
    // Cut, then padded, so that the field has its exact width and the ones after it keep their
    // offsets.
    std::string padded = text.substr(0, width);
    padded.resize(width, ' ');
    *out += padded;
}

void signalFields(std::string* out, const ForeignEdf& edf,
                  const std::function<std::string(const ForeignSignal&)>& text, std::size_t width) {
    // EDF groups by field, not by signal: the labels of all signals come first, then the next
    // field of all.
    for (const ForeignSignal& signal : edf.signals) field(out, text(signal), width);
}

std::string header(const ForeignEdf& edf, const std::string& version) {
    const std::size_t count = edf.signals.size();
    std::string out;
    field(&out, version, 8);
    field(&out, "P-0001 M 01-JAN-1980 Another_Tool", 80);
    field(&out, "Startdate 02-MAR-2025 R-17 tech device", 80);
    field(&out, "02.03.25", 8);
    field(&out, "14.30.00", 8);
    // 256 bytes for the fixed part and 256 for each signal, so two signals make 768.
    field(&out, std::to_string(256 * (count + 1)), 8);
    field(&out, edf.reserved, 44);
    field(&out, std::to_string(edf.dataRecords), 8);
    field(&out, edf.recordSeconds, 8);
    field(&out, std::to_string(count), 4);
    signalFields(&out, edf, [](const ForeignSignal& s) { return s.label; }, 16);
    signalFields(&out, edf, [](const ForeignSignal&) { return "AgAgCl electrode"; }, 80);
    signalFields(&out, edf, [](const ForeignSignal& s) { return s.unit; }, 8);
    signalFields(&out, edf, [](const ForeignSignal& s) { return s.physicalMinimum; }, 8);
    signalFields(&out, edf, [](const ForeignSignal& s) { return s.physicalMaximum; }, 8);
    signalFields(&out, edf, [](const ForeignSignal& s) { return std::to_string(s.digitalMinimum); }, 8);
    signalFields(&out, edf, [](const ForeignSignal& s) { return std::to_string(s.digitalMaximum); }, 8);
    signalFields(&out, edf, [](const ForeignSignal&) { return "HP:0.1Hz LP:75Hz"; }, 80);
    signalFields(&out, edf, [](const ForeignSignal& s) { return std::to_string(s.samplesPerRecord); }, 8);
    signalFields(&out, edf, [](const ForeignSignal&) { return ""; }, 32);
    return out;
}

}  // namespace

std::string foreignEdfBytes(const ForeignEdf& edf) {
    std::string out = header(edf, "0");
    for (long long r = 0; r < edf.dataRecords; ++r) {
        for (const ForeignSignal& signal : edf.signals) {
            for (int k = 0; k < signal.samplesPerRecord; ++k) {
                // The index runs on over the records: at 512 samples a record, record 2 starts at
                // sample 1024. The unsigned cast keeps the two's complement bits, so -2 is FFFE
                // and is written FE FF.
                const auto bits = static_cast<std::uint16_t>(signal.sample(r * signal.samplesPerRecord + k));
                out += static_cast<char>(bits & 0xFF);
                out += static_cast<char>(bits >> 8);
            }
        }
    }
    return out;
}

std::string foreignBdfBytes(const ForeignEdf& edf) {
    // The literal is split because B would be read as a further digit of the hex escape.
    std::string out = header(edf, "\xFF" "BIOSEMI");
    for (long long r = 0; r < edf.dataRecords; ++r) {
        for (const ForeignSignal& signal : edf.signals) {
            for (int k = 0; k < signal.samplesPerRecord; ++k) {
                const long long index = r * signal.samplesPerRecord + k;
                const long long value = bdfSample(signal, index);
                const auto bits = static_cast<std::uint32_t>(value) & 0xFFFFFFu;
                out += static_cast<char>(bits & 0xFF);
                out += static_cast<char>((bits >> 8) & 0xFF);
                out += static_cast<char>(bits >> 16);
            }
        }
    }
    return out;
}

long long bdfSample(const ForeignSignal& signal, long long index) {
    // The added 0 to 250 goes into the low byte, so a reader that drops it is noticed. The largest
    // result, 32767 * 256 + 250 = 8388602, still fits 24 signed bits.
    return static_cast<long long>(signal.sample(index)) * 256 + index % 251;
}

double physicalValue(const ForeignSignal& signal, std::int16_t value) {
    const double pmin = std::strtod(signal.physicalMinimum.c_str(), nullptr);
    const double pmax = std::strtod(signal.physicalMaximum.c_str(), nullptr);
    // With eegSignal's scaling one step is 6553.5 / 65535 = 0.1 uV, so the value 10 gives 1.0.
    return pmin + (value - signal.digitalMinimum) * (pmax - pmin) /
                      (signal.digitalMaximum - signal.digitalMinimum);
}

ForeignSignal eegSignal(const std::string& label, int perRecord,
                        std::function<std::int16_t(long long)> sample) {
    return ForeignSignal{label, "uV", "-3276.8", "3276.7", -32768, 32767, perRecord, std::move(sample)};
}

}  // namespace eegtest
