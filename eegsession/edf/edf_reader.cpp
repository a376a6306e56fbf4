// The header is read whole and checked field by field before any sample:
// every number must be one (ASCII, padded with spaces), and the records it
// promises must fill the file exactly. Samples are read a block of records
// at a time, so a long file costs its bytes once and little memory.
#include "edf/edf_reader.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "frame/messages.h"
#include "session/input_file.h"

namespace fs = std::filesystem;

namespace {

// The fixed part of the header comes first, then 256 bytes for each signal, so two signals make a
// header of 256 + 2 * 256 = 768 bytes. signalFieldAt, readHeaderBytes and readEdfHeader all count
// on this.
const long long MAIN_HEADER_BYTES = 256;
const long long SIGNAL_HEADER_BYTES = 256;
const long long MAX_SIGNALS = 100000;
const long long MAX_SAMPLES_PER_RECORD = 1LL << 30;
// The amount readEdfSignal aims to read at once. A record larger than this is still read whole,
// one at a time.
const long long READ_BLOCK_BYTES = 1LL << 20;
// A record is read whole, so its size bounds what one file can make us hold;
// no recording of ours comes near it (512 Hz for a few signals is kilobytes).
const long long MAX_RECORD_BYTES = 64LL << 20;

// The per-signal fields in the order EDF keeps them, each for all signals.
enum SignalField { LABEL, TRANSDUCER, UNIT, PHYS_MIN, PHYS_MAX, DIG_MIN, DIG_MAX, PREFILTER, SAMPLES, FIELD_COUNT };
// Indexed by SignalField, so the order must match the enum. The widths add up to 224 of a signal's
// 256 bytes; the other 32 come after the last field listed and are not read.
const int SIGNAL_FIELD_WIDTH[FIELD_COUNT] = {16, 80, 8, 8, 8, 8, 8, 80, 8};
const char* const SIGNAL_FIELD_NAME[FIELD_COUNT] = {
    "label", "transducer", "physical dimension", "physical minimum", "physical maximum",
    "digital minimum", "digital maximum", "prefiltering", "number of samples in a data record"};

// The text that the field helpers cut from. It first holds the 256 fixed bytes, then the whole
// header once the number of signals is known.
struct HeaderText {
    std::string name;   // the file, for messages
    std::string bytes;  // as much of the header as was read
};

// Takes off spaces only. A tab or a NUL stays in the text, so a number field padded with one is
// refused later.
std::string trimmed(const std::string& text) {
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos) return std::string();
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// The caller must have read the header past this field: substr throws when it starts beyond the
// end and silently shortens a field that runs over it.
std::string fieldAt(const HeaderText& header, long long at, int width) {
    return trimmed(header.bytes.substr(static_cast<std::size_t>(at), static_cast<std::size_t>(width)));
}

[[noreturn]] void badField(const HeaderText& header, const std::string& field, const std::string& text,
                           const std::string& why) {
    failOn(header.name, "the header's " + field + " '" + text + "' " + why);
}

// Holds whether char is signed or not: a byte from 0x80 up is either negative, so below 0x20, or
// above 0x7E.
bool isPlainAscii(const std::string& text) {
    for (const char c : text) {
        if (c < 0x20 || c > 0x7E) return false;
    }
    return true;
}

long long integerField(const HeaderText& header, long long at, int width, const std::string& field) {
    const std::string text = fieldAt(header, at, width);
    // Counts a sign only when exactly one leads. "-12" gives 1 and its digits are checked from
    // there; "+-5" gives 0, so its '+' is then refused as no digit.
    const std::size_t digits = text.find_first_not_of("+-") == 1 ? 1 : 0;
    const bool shaped = !text.empty() && text.size() > digits &&
                        text.find_first_not_of("0123456789", digits) == std::string::npos;
    if (!shaped || !isPlainAscii(text)) badField(header, field, text, "is not a whole number");
    // Cannot overflow: the widest field read here is 8 characters, so at most 99999999.
    return std::strtoll(text.c_str(), nullptr, 10);
}

double realField(const HeaderText& header, long long at, int width, const std::string& field) {
    const std::string text = fieldAt(header, at, width);
    char* end = nullptr;
    // strtod reports an out-of-range number through errno but never clears it, so an ERANGE left
    // by an earlier call would refuse a good field.
    errno = 0;
    const double value = std::strtod(text.c_str(), &end);
    // strtod also takes hexadecimal, "inf" and "nan", and skips leading white space such as a tab.
    // These tests keep all of them out, while an exponent as in "1e3" passes.
    const bool shaped = !text.empty() && isPlainAscii(text) &&
                        text.find_first_of("xXnNiI") == std::string::npos;
    // strtod stops at the first character it cannot use, so the end must be reached for "12abc"
    // not to pass as 12.
    if (!shaped || end != text.c_str() + text.size() || errno == ERANGE || !std::isfinite(value)) {
        badField(header, field, text, "is not a number");
    }
    return value;
}

// The signal headers are not stored one after another: each field is stored for all signals before
// the next field begins. With 2 signals, the physical minimum of signal 1 (counted from 0) is at
// 256 + (16 + 80 + 8) * 2 + 8 * 1 = 472.
long long signalFieldAt(long long signals, int field, long long signal) {
    long long at = MAIN_HEADER_BYTES;
    for (int f = 0; f < field; ++f) at += SIGNAL_FIELD_WIDTH[f] * signals;
    return at + SIGNAL_FIELD_WIDTH[field] * signal;
}

// Messages count signals from 1, the code from 0.
std::string signalFieldName(long long signal, int field) {
    return "signal " + std::to_string(signal + 1) + " " + SIGNAL_FIELD_NAME[field];
}

// Reads in two steps, because the header's length depends on the number of signals stored in its
// first 256 bytes. Both lengths are compared with the file's size first, so a short file gets a
// message about its size, and the buffer never outgrows the file.
HeaderText readHeaderBytes(const fs::path& path, long long fileSize, long long* signals) {
    HeaderText header{path.string(), std::string()};
    const OpenFile file = openForReading(path);
    const auto readUpTo = [&](long long bytes) {
        header.bytes.resize(static_cast<std::size_t>(bytes));
        if (std::fread(&header.bytes[0], 1, header.bytes.size(), file.get()) != header.bytes.size()) {
            failOn(header.name, "cannot be read: " + systemErrorText());
        }
    };
    if (fileSize < MAIN_HEADER_BYTES) {
        failOn(header.name, "holds " + std::to_string(fileSize) +
                                " bytes, fewer than the 256 of an EDF header; it is not EDF");
    }
    readUpTo(MAIN_HEADER_BYTES);
    if (fieldAt(header, 0, 8) != "0") {
        badField(header, "version", fieldAt(header, 0, 8), "is not EDF's 0");
    }
    *signals = integerField(header, 252, 4, "number of signals");
    if (*signals < 1 || *signals > MAX_SIGNALS) {
        badField(header, "number of signals", fieldAt(header, 252, 4), "is not at least 1");
    }
    const long long wanted = MAIN_HEADER_BYTES + SIGNAL_HEADER_BYTES * *signals;
    if (fileSize < wanted) {
        failOn(header.name, "holds " + std::to_string(fileSize) + " bytes, fewer than the " +
                                std::to_string(wanted) + " of the header of its " +
                                std::to_string(*signals) + " signals");
    }
    // readUpTo fills the buffer from its start, so the file must go back to byte 0 as well;
    // otherwise the second read would begin at byte 256 and shift every field.
    std::fseek(file.get(), 0, SEEK_SET);
    readUpTo(wanted);
    return header;
}

// Ends near the largest double are numbers, but their difference, the scale
// or the offset may not be, and every sample would then be inf or NaN.
void refuseOverflowingScale(const HeaderText& header, const EdfSignalHeader& signal, long long s, long long minimumAt,
                            long long maximumAt) {
    const std::string ends = fieldAt(header, minimumAt, 8) + " " + fieldAt(header, maximumAt, 8);
    const std::string field = signalFieldName(s, PHYS_MIN) + " and maximum";
    // For example, ends of -1e308 and 1e308 are both finite, but their difference of 2e308 is
    // infinite.
    if (!std::isfinite(signal.physicalMaximum - signal.physicalMinimum) || !std::isfinite(signal.scale)) {
        badField(header, field, ends, "make a scale that is not a finite number");
    }
    // The conversion is linear, so trying the two digital ends covers the digital range between
    // them.
    const double lowest = signal.scale * static_cast<double>(signal.digitalMinimum) + signal.offset;
    const double highest = signal.scale * static_cast<double>(signal.digitalMaximum) + signal.offset;
    if (!std::isfinite(signal.offset) || !std::isfinite(lowest) || !std::isfinite(highest)) {
        badField(header, field, ends, "make an offset or a sample value that is not a finite number");
    }
}

// Needs the whole header in memory. The ranges are checked before the scale is computed from them,
// since the scale divides by the digital range.
EdfSignalHeader signalHeader(const HeaderText& header, long long signals, long long s) {
    const auto at = [&](int field) { return signalFieldAt(signals, field, s); };
    EdfSignalHeader signal;
    signal.label = fieldAt(header, at(LABEL), SIGNAL_FIELD_WIDTH[LABEL]);
    signal.unit = fieldAt(header, at(UNIT), SIGNAL_FIELD_WIDTH[UNIT]);
    signal.physicalMinimum = realField(header, at(PHYS_MIN), 8, signalFieldName(s, PHYS_MIN));
    signal.physicalMaximum = realField(header, at(PHYS_MAX), 8, signalFieldName(s, PHYS_MAX));
    const long long digitalMinimum = integerField(header, at(DIG_MIN), 8, signalFieldName(s, DIG_MIN));
    const long long digitalMaximum = integerField(header, at(DIG_MAX), 8, signalFieldName(s, DIG_MAX));
    signal.samplesPerRecord = integerField(header, at(SAMPLES), 8, signalFieldName(s, SAMPLES));
    // Besides keeping the ends within 16 bits, this makes the divisor of the scale at least 1.
    if (digitalMinimum < -32768 || digitalMaximum > 32767 || digitalMinimum >= digitalMaximum) {
        badField(header, signalFieldName(s, DIG_MIN) + " and maximum",
                 fieldAt(header, at(DIG_MIN), 8) + " " + fieldAt(header, at(DIG_MAX), 8),
                 "are no range of 16-bit samples");
    }
    // Only equal ends are refused. A minimum above the maximum passes and gives a negative scale,
    // which turns the signal over.
    if (signal.physicalMinimum == signal.physicalMaximum) {
        badField(header, signalFieldName(s, PHYS_MIN) + " and maximum",
                 fieldAt(header, at(PHYS_MIN), 8) + " " + fieldAt(header, at(PHYS_MAX), 8),
                 "are equal, so no sample has a value");
    }
    if (signal.samplesPerRecord < 1 || signal.samplesPerRecord > MAX_SAMPLES_PER_RECORD) {
        badField(header, signalFieldName(s, SAMPLES), fieldAt(header, at(SAMPLES), 8),
                 "is not a count of samples");
    }
    signal.digitalMinimum = static_cast<long>(digitalMinimum);
    signal.digitalMaximum = static_cast<long>(digitalMaximum);
    // For example, -7200 to 7171.875 over -32768 to 32640 gives 14371.875 / 65408 = 0.2197265625
    // per step, and an offset of 7171.875 - 0.2197265625 * 32640 = 0.
    signal.scale = (signal.physicalMaximum - signal.physicalMinimum) /
                   static_cast<double>(digitalMaximum - digitalMinimum);
    signal.offset = signal.physicalMaximum - signal.scale * static_cast<double>(digitalMaximum);
    refuseOverflowingScale(header, signal, s, at(PHYS_MIN), at(PHYS_MAX));
    // Depends on the signals before this one, so readEdfHeader sets it while adding up the record.
    signal.offsetInRecord = 0;
    return signal;
}

void checkRecordSize(const HeaderText& header, const EdfFileHeader& edf) {
    if (edf.recordBytes <= MAX_RECORD_BYTES) return;
    badField(header, "numbers of samples in a data record", std::to_string(edf.recordBytes) + " bytes a record",
             "make a data record larger than the " + std::to_string(MAX_RECORD_BYTES >> 20) + " MB this reader takes");
}

// recordBytes cannot be zero here, as there is at least one signal with at least one sample. Both
// quotient and remainder count: 2500 bytes in records of 1000 give 2, but the 500 left over refuse
// the file. A negative count is refused too, while zero records pass if nothing follows the
// header.
void checkSize(const HeaderText& header, const EdfFileHeader& edf, long long fileSize) {
    const std::string records = fieldAt(header, 236, 8);
    const long long dataBytes = fileSize - edf.headerBytes;
    if (edf.dataRecords < 0 || dataBytes / edf.recordBytes != edf.dataRecords ||
        dataBytes % edf.recordBytes != 0) {
        badField(header, "number of data records", records,
                 "does not fit the file's size: " + std::to_string(dataBytes) +
                     " bytes after the header, records of " + std::to_string(edf.recordBytes));
    }
}

}  // namespace

EdfFileHeader readEdfHeader(const fs::path& path) {
    std::error_code error;
    const std::uintmax_t size = fs::file_size(path, error);
    if (error) failOn(path.string(), "cannot be read: " + error.message());
    const long long fileSize = static_cast<long long>(size);
    long long signals = 0;
    const HeaderText header = readHeaderBytes(path, fileSize, &signals);
    EdfFileHeader edf;
    edf.reserved = fieldAt(header, 192, 44);
    edf.headerBytes = integerField(header, 184, 8, "number of bytes in the header");
    // The length is stated twice, here and through the number of signals. They must agree, because
    // the samples are later sought at headerBytes.
    if (edf.headerBytes != MAIN_HEADER_BYTES + SIGNAL_HEADER_BYTES * signals) {
        badField(header, "number of bytes in the header", fieldAt(header, 184, 8),
                 "is not 256 for each of its " + std::to_string(signals) + " signals and one more");
    }
    edf.dataRecords = integerField(header, 236, 8, "number of data records");
    edf.recordSeconds = realField(header, 244, 8, "duration of a data record");
    // A duration of zero passes, so a caller that divides by it must check first.
    if (edf.recordSeconds < 0) {
        badField(header, "duration of a data record", fieldAt(header, 244, 8), "is negative");
    }
    edf.recordBytes = 0;
    for (long long s = 0; s < signals; ++s) {
        edf.signals.push_back(signalHeader(header, signals, s));
        // The bytes added up so far are where this signal starts in each record, so this must come
        // before its own size is added. Signals of 512 and 57 samples start at 0 and 1024, in
        // records of 1138 bytes.
        edf.signals.back().offsetInRecord = edf.recordBytes;
        edf.recordBytes += 2 * edf.signals.back().samplesPerRecord;
    }
    checkRecordSize(header, edf);
    checkSize(header, edf, fileSize);
    return edf;
}

// Expects the header that readEdfHeader returned for this same file, and repeats none of its
// checks. A signal index out of range throws std::out_of_range from at(), before the values are
// touched; a failed read in a later block leaves the earlier blocks' values in place.
void readEdfSignal(const fs::path& path, const EdfFileHeader& header, int signal,
                   std::vector<double>* values) {
    const EdfSignalHeader& wanted = header.signals.at(static_cast<std::size_t>(signal));
    const OpenFile file = openForReading(path);
    if (std::fseek(file.get(), static_cast<long>(header.headerBytes), SEEK_SET) != 0) {
        failOn(path.string(), "cannot be read: " + systemErrorText());
    }
    // Whole records only, at least one, and no more than the file has. Records of 1138 bytes go
    // 921 to a block. The block is 0 only when there are no records, and then the loop below does
    // not run.
    const long long block = std::min(std::max(1LL, READ_BLOCK_BYTES / header.recordBytes), header.dataRecords);
    std::vector<unsigned char> bytes(static_cast<std::size_t>(std::max(0LL, block) * header.recordBytes));
    values->clear();
    values->reserve(static_cast<std::size_t>(header.dataRecords * wanted.samplesPerRecord));
    for (long long first = 0; first < header.dataRecords; first += block) {
        // The last block may be shorter: 2000 records in blocks of 921 are read as 921, 921 and
        // 158.
        const long long records = std::min(block, header.dataRecords - first);
        const std::size_t size = static_cast<std::size_t>(records * header.recordBytes);
        if (std::fread(bytes.data(), 1, size, file.get()) != size) {
            failOn(path.string(), "ends inside data record " + std::to_string(first + 1) +
                                      " although its header counted it");
        }
        for (long long r = 0; r < records; ++r) {
            // The other signals' bytes are read with the block but skipped here.
            const unsigned char* at = bytes.data() + r * header.recordBytes + wanted.offsetInRecord;
            for (long long k = 0; k < wanted.samplesPerRecord; ++k, at += 2) {
                // Low byte first. The bytes are unsigned so that a low byte from 0x80 up does not
                // spread its sign over the high one; the cast to 16 signed bits then restores the
                // sample's sign, so 0x00 0x80 becomes -32768.
                const auto digital = static_cast<std::int16_t>(static_cast<std::uint16_t>(at[0] | (at[1] << 8)));
                // A sample outside the header's digital range is converted like the others, not
                // clamped.
                values->push_back(wanted.scale * digital + wanted.offset);
            }
        }
    }
}

// rfind from position 0 can match only at the start, so text after the mark does not matter.
bool isDiscontinuous(const EdfFileHeader& header) { return header.reserved.rfind("EDF+D", 0) == 0; }
