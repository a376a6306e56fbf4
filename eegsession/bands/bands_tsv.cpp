// Column order is the header's; the bands come in BandIndex order.
#include "bands/bands_tsv.h"

#include <cmath>

#include "formats/number_text.h"
#include "session/text_encoding.h"

namespace {

const char* const NOT_AVAILABLE = "n/a";

// Must stay in step with bandFields: every band first, then the shares, each name led by its own
// tab so the result can be appended straight to a header.
std::string bandColumns() {
    std::string columns;
    for (const Band& band : BANDS) columns += std::string("\t") + band.name;
    // Stops before TOTAL, whose share of itself would tell nothing.
    for (int b = 0; b < TOTAL; ++b) columns += std::string("\trel_") + BANDS[b].name;
    return columns;
}

// The absolute bands, then each one's share of the total; when `present` is
// false (no spectrum, no window) every field is n/a.
std::string bandFields(const double* powers, bool present) {
    std::string fields;
    for (int b = 0; b < BAND_COUNT; ++b) {
        fields += "\t" + (present ? numberText(powers[b]) : NOT_AVAILABLE);
    }
    for (int b = 0; b < TOTAL; ++b) {
        double share = 0.0;
        // relativePower can decline as well, and its false gives n/a rather than a share of 0.
        const bool known = present && relativePower(powers[b], powers[TOTAL], &share);
        fields += "\t" + (known ? numberText(share) : NOT_AVAILABLE);
    }
    return fields;
}

// The shares and bands need a spectrum, the peak-to-peak only a sample.
std::string spanFields(const SpanFigures& span) {
    const long long samples = span.range.end - span.range.first;
    // A stretch shorter than 1,024 samples, or one with every segment rejected, has no spectrum
    // but may still have a peak-to-peak.
    const bool spectrum = span.segments > 0;
    return "\t" + std::to_string(span.range.first) + "\t" + std::to_string(samples) + "\t" +
           std::to_string(span.segments) + "\t" + std::to_string(span.rejected) +
           bandFields(span.power, spectrum) + "\t" +
           (samples > 0 ? numberText(span.peakToPeak) : NOT_AVAILABLE) + "\t" +
           (spectrum ? numberText(span.mains) : NOT_AVAILABLE) + "\n";
}

// File times carry nanoseconds; the recorder's closing is good to a few milliseconds.
std::string clockField(const WindowTime& time, double seconds) {
    // Without a known time both clock columns read n/a, not 0.
    if (!time.known) return NOT_AVAILABLE;
    // Rounds to whole milliseconds: 12.34567 becomes 12346 after scaling, then 12.346.
    return numberText(std::round(seconds * 1000) / 1000);
}

// Writes the picture's code point as three UTF-8 bytes: a tab (0x09) gives 0x2409, stored as E2 90
// 89.
void appendControlPicture(std::string* out, unsigned char c) {
    // DEL's picture lies outside the run that starts at 0x2400; adding 0x7F would give 0x247F,
    // another character.
    const unsigned code = c == 0x7F ? 0x2421u : 0x2400u + c;
    *out += static_cast<char>(0xE0 | (code >> 12));
    *out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    *out += static_cast<char>(0x80 | (code & 0x3F));
}

}  // namespace

std::string descriptionField(const std::string& bytes) {
    std::string field = "\"";
    for (const char ch : textAsUtf8(bytes)) {
        // Where char is signed, the bytes of a multi-byte character are negative and would pass
        // for control characters in the test below.
        const unsigned char c = static_cast<unsigned char>(ch);
        if (c < 0x20 || c == 0x7F) {
            appendControlPicture(&field, c);
        } else {
            field += ch;
            // The quote just added is repeated, so a"b is written as "a""b".
            if (ch == '"') field += '"';
        }
    }
    return field + "\"";
}

std::string windowHeader() {
    return "window\tonset_s\tsamples\twall_s\tdropped_s\tsegments" + bandColumns() +
           "\tptp_uv\tmains\n";
}

// Fields follow windowHeader's order. Onset counts 10 s per window whatever the clock did, so
// window 3 starts at 20; the clock's view is in wall_s and dropped_s.
std::string windowLine(const WindowFigures& figures, const WindowTime& time) {
    const bool spectrum = figures.segments > 0;
    return std::to_string(figures.window) + "\t" +
           std::to_string((static_cast<long long>(figures.window) - 1) * 10) + "\t" +
           std::to_string(figures.samples) + "\t" + clockField(time, time.wallSeconds) + "\t" +
           clockField(time, time.droppedSeconds) + "\t" + std::to_string(figures.segments) +
           bandFields(figures.power, spectrum) + "\t" + numberText(figures.peakToPeak) + "\t" +
           (spectrum ? numberText(figures.mains) : NOT_AVAILABLE) + "\n";
}

std::string intervalHeader() {
    return "interval\tstart_s\tend_s\tdescription\tfirst_sample\tsamples\tsegments\tsegments_rejected" +
           bandColumns() + "\tptp_uv\tmains\n";
}

// Writes the first four columns of intervalHeader; spanFields supplies the rest and the line end.
std::string intervalLine(long long number, const IntervalRecord& record, const SpanFigures& span) {
    return std::to_string(number) + "\t" + std::to_string(record.startSeconds) + "\t" +
           std::to_string(record.endSeconds) + "\t" + descriptionField(record.description) +
           spanFields(span);
}

std::string wholeRecordingLine(const SpanFigures& all) {
    // The whole recording starts at sample 0, so its end is also its sample count: 1,280 samples
    // give 2.5 s.
    const double seconds = static_cast<double>(all.range.end) / SAMPLING_HZ;
    return std::string(NOT_AVAILABLE) + "\t0\t" + numberText(seconds) + "\t\"all\"" +
           spanFields(all);
}
