// The header's fields, each ASCII padded with spaces to its width, and the
// little-endian records.
#include "edf/edf_writer.h"

#include <cstdio>

#include "edf/edf_annotations.h"

namespace {

// Builds the bytes of an EDF+C file in memory; nothing is written to disk here. edfHeader appends
// fixed-width text fields to one string through field and signalField, and edfRecord packs one
// second of samples and adds the annotation bytes. EDF has no separators or tags, so the order and
// widths of the calls in edfHeader are the format itself.
const char* const MONTHS[12] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};

const int SIGNALS = 2;
// One 256-byte block for the file and one for each signal: 256 * 3 = 768, which must equal the sum
// of the widths in edfHeader.
const int HEADER_BYTES = 256 * (1 + SIGNALS);

// Text longer than the width is cut without notice, so that later fields keep their positions;
// "EEG" at width 16 becomes three letters and 13 spaces.
void field(std::string* header, const std::string& text, std::size_t width) {
    std::string padded = text.substr(0, width);
    padded.resize(width, ' ');
    *header += padded;
}

// A field of each signal in turn: the EEG signal's, then the annotations'.
void signalField(std::string* header, const std::string& eeg, const std::string& annotations,
                 std::size_t width) {
    field(header, eeg, width);
    field(header, annotations, width);
}

std::string twoDigits(int value) {
    // The remainder turns the year 2024 into "24" and leaves days, months and times as they are.
    char text[8];
    std::snprintf(text, sizeof text, "%02d", value % 100);
    return text;
}

// The month must be 1 to 12, as it indexes MONTHS directly.
std::string recordingField(const EdfStart& start) {
    return "Startdate " + twoDigits(start.day) + "-" + MONTHS[start.month - 1] + "-" +
           std::to_string(start.year) + " X X X";
}

}  // namespace

// The range spans 100 years, so each two-digit year has one meaning: 85 to 99 are 1985 to 1999, 00
// to 84 are 2000 to 2084.
bool isEdfYear(int year) { return year >= 1985 && year <= 2084; }

bool isChannelName(const std::string& text) {
    if (text.empty() || text.size() > MAX_CHANNEL_LENGTH) return false;
    for (const char c : text) {
        const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
        if (!letter && !(c >= '0' && c <= '9') && c != '-') return false;
    }
    return true;
}

std::string edfHeader(const EdfLayout& layout) {
    const EdfStart& start = layout.start;
    std::string header;
    field(&header, "0", 8);
    field(&header, "X X X X", 80);
    field(&header, recordingField(start), 80);
    field(&header, twoDigits(start.day) + "." + twoDigits(start.month) + "." + twoDigits(start.year), 8);
    field(&header, twoDigits(start.hour) + "." + twoDigits(start.minute) + "." + twoDigits(start.second), 8);
    field(&header, std::to_string(HEADER_BYTES), 8);
    field(&header, "EDF+C", 44);
    field(&header, std::to_string(layout.dataRecords), 8);
    field(&header, "1", 8);
    field(&header, std::to_string(SIGNALS), 4);
    signalField(&header, layout.channel, "EDF Annotations", 16);
    signalField(&header, "", "", 80);
    signalField(&header, "uV", "", 8);
    // These physical ends belong to EDF_COUNT_RANGE: -32768 * 0.2197265625 = -7200 and 32640 *
    // 0.2197265625 = 7171.875. Changing either pair alone changes the scale of every sample.
    signalField(&header, "-7200", "-1", 8);
    signalField(&header, "7171.875", "1", 8);
    signalField(&header, std::to_string(EDF_COUNT_RANGE.lowest), "-32768", 8);
    signalField(&header, std::to_string(EDF_COUNT_RANGE.highest), "32767", 8);
    signalField(&header, "", "", 80);
    // EDF counts samples of two bytes, so 114 annotation bytes are declared as 57; an odd number
    // would lose a byte and shift the records that follow.
    signalField(&header, std::to_string(SAMPLES_PER_SECOND), std::to_string(layout.annotationBytes / 2), 8);
    signalField(&header, "", "", 32);
    return header;
}

// The annotations are appended as given, so they must already be exactly layout.annotationBytes
// long.
std::string edfRecord(const std::int16_t* samples, int count, const std::string& annotations) {
    std::string record(2 * SAMPLES_PER_SECOND, '\0');
    for (int k = 0; k < count; ++k) {
        // The unsigned form gives the two's complement bits: -2 becomes 0xFFFE, stored as FE, then
        // FF.
        const auto bits = static_cast<std::uint16_t>(samples[k]);
        record[2 * k] = static_cast<char>(bits & 0xFF);
        record[2 * k + 1] = static_cast<char>(bits >> 8);
    }
    return record + annotations;
}
