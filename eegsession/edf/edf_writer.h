// The EDF+C file: the header (256 bytes, then 256 per signal) and the data
// records of 1 s, each 512 samples of the EEG signal as 16-bit little-endian
// integers followed by the "EDF Annotations" signal. The EEG signal's
// physical and digital ranges make one digital step exactly 0.2197265625 uV
// with no offset, so every sample is stored as its raw count. The widest such
// range whose physical ends fit EDF's eight characters is -32768 to 32640
// counts, -7200 to 7171.875 uV.
#pragma once

#include <cstdint>
#include <string>

#include "session/window_reader.h"

const CountRange EDF_COUNT_RANGE = {-32768, 32640};

struct EdfStart {
    int year;  // 1985 to 2084, the years of EDF's two-digit date
    int month;
    int day;
    int hour;
    int minute;
    int second;
};

// The EEG signal's label unless the electrode's site is given.
const char* const DEFAULT_CHANNEL = "EEG";
const std::size_t MAX_CHANNEL_LENGTH = 16;

// Letters, digits and '-' (ASCII), one at least, at most MAX_CHANNEL_LENGTH:
// the whole of EDF's label field, and a name every reader takes as it is.
bool isChannelName(const std::string& text);

struct EdfLayout {
    EdfStart start;
    long long dataRecords;
    int annotationBytes;  // per record, even
    std::string channel = DEFAULT_CHANNEL;
};

bool isEdfYear(int year);

// The whole header, 768 bytes of ASCII.
std::string edfHeader(const EdfLayout& layout);

// One data record: `count` (at most 512) samples, zeros after them, then the
// annotation bytes.
std::string edfRecord(const std::int16_t* samples, int count, const std::string& annotations);
