// Reading EDF and EDF+ files that any tool wrote, and BDF (their 24-bit
// sibling, version byte 0xFF then "BIOSEMI"): the header with every signal's
// scaling, then one signal's samples as physical values. A file that
// is not EDF (a short header, a bad number field, a record count that does
// not fit the size) is refused with the file and the field named; what the
// file holds (its rate, its units, EDF+D) is for the caller to judge.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

struct EdfSignalHeader {
    std::string label;  // spaces trimmed
    std::string unit;   // the physical dimension, spaces trimmed
    double physicalMinimum;
    double physicalMaximum;
    long digitalMinimum;
    long digitalMaximum;
    long long samplesPerRecord;
    long long offsetInRecord;  // bytes from the record's start
    double scale;              // physical = scale * digital + offset
    double offset;
};

struct EdfFileHeader {
    int bytesPerSample;    // 2 for EDF, 3 for BDF
    std::string reserved;  // "EDF+C", "EDF+D", "BDF+D", "24BIT" or what a plain EDF holds there, trimmed
    long long headerBytes;
    long long dataRecords;
    double recordSeconds;
    long long recordBytes;
    std::vector<EdfSignalHeader> signals;
};

// Throws SessionError naming `path` and the field at fault.
EdfFileHeader readEdfHeader(const std::filesystem::path& path);

// Signal `signal`'s samples of every record, in physical units, into
// `values` (replaced). Throws SessionError when the file cannot be read.
void readEdfSignal(const std::filesystem::path& path, const EdfFileHeader& header, int signal,
                   std::vector<double>* values);

// Whether the header's EDF+ (or BDF+) field marks the records as discontinuous.
bool isDiscontinuous(const EdfFileHeader& header);
