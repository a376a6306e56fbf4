// Writing the state as JSON by hand: the names are fixed, the texts are the
// formats' JSON strings, and the numbers must read back exactly, which
// std::to_chars guarantees.
#include "watch/state_json.h"

#include <charconv>
#include <cmath>

#include "formats/json_text.h"

namespace {

// JSON has no NaN and no infinity; a markers file may hold them. A float
// (a marker's value) is written as its own shortest text, not its double's.
template <typename Number>
void addNumber(std::string* out, Number value) {
    // to_chars would write "nan" or "inf", which a JSON parser rejects, and one such value would
    // spoil the whole document.
    if (!std::isfinite(value)) {
        out->append("null");
        return;
    }
    // Room enough: the shortest text of a double takes at most 24 characters. to_chars adds no
    // closing zero, so the end comes from result.ptr.
    char text[32];
    const auto result = std::to_chars(text, text + sizeof text, value);
    out->append(text, result.ptr);
}

void addOptional(std::string* out, const std::optional<double>& value) {
    if (value) {
        addNumber(out, *value);
    } else {
        out->append("null");
    }
}

// The quotes come with jsonStringForPage's result, so callers add none around it.
void addText(std::string* out, const std::string& bytes) { out->append(jsonStringForPage(bytes)); }

// A count's microvolts, count * 225 / 1024, written exactly: ten decimals
// hold any multiple of 1/1024, and whole numbers do it in a fraction of the
// time a general conversion takes, for 5,120 of them at every look.
void addMicrovolts(std::string* out, int count) {
    // Multiplied in whole numbers first, so that nothing is rounded. For a count of -5 this is
    // -1125, which ends as -1.0986328125.
    const long long scaled = static_cast<long long>(count) * 225;
    const long long magnitude = scaled < 0 ? -scaled : scaled;
    // The sign is written apart because the whole part can be 0 and would lose it: a count of -1
    // gives -0.2197265625.
    if (scaled < 0) out->push_back('-');
    *out += std::to_string(magnitude / 1024);
    // One 1024th is 0.0009765625, or 9765625 units of the tenth decimal. For -5 the remainder 101
    // gives 986328125. The largest, 1023, gives 9990234375, which needs more than 32 bits.
    long long fraction = (magnitude % 1024) * 9765625;  // tenths of a billionth
    // Whole results end here without a decimal point: a count of 1024 is written as 225.
    if (fraction == 0) return;
    char digits[11] = "0000000000";
    // Filled from the right, so places not reached by the number keep a leading zero: 986328125
    // becomes 0986328125.
    for (int k = 9; k >= 0; --k, fraction /= 10) digits[k] = static_cast<char>('0' + fraction % 10);
    // Trailing zeros are dropped; the loop must stop because a fraction above 0 leaves at least
    // one other digit.
    int length = 10;
    while (digits[length - 1] == '0') --length;
    out->push_back('.');
    out->append(digits, static_cast<std::size_t>(length));
}

// A marker is a bare pair, [window,value], to keep the list short; the page must read it by
// position.
void addMarker(std::string* out, const Marker& marker) {
    *out += "[" + std::to_string(marker.window) + ",";
    addNumber(out, marker.value);
    out->push_back(']');
}

void addSignal(std::string* out, const WatchState& state) {
    *out += "{\"first_sample\":" + std::to_string(state.signalFirst) + ",\"uv\":[";
    for (std::size_t k = 0; k < state.signal.size(); ++k) {
        // The comma goes before every element but the first, so an empty signal still gives a
        // valid [].
        if (k > 0) out->push_back(',');
        addMicrovolts(out, state.signal[k]);
    }
    out->append("]}");
}

void addBands(std::string* out, const SpectrumFigures& figures) {
    // Indexed by band number, so the order must follow the bands' enumeration, with the total
    // last.
    const char* const names[BAND_COUNT] = {"delta", "theta", "alpha", "beta", "gamma", "total"};
    out->push_back('{');
    for (int band = 0; band < BAND_COUNT; ++band) {
        *out += std::string("\"") + names[band] + "\":";
        addNumber(out, figures.power[band]);
        // A comma may follow every entry here and in the next loop, since the mains figures always
        // come after them.
        out->push_back(',');
    }
    // Stops before TOTAL, whose share of itself would say nothing.
    for (int band = DELTA; band < TOTAL; ++band) {
        *out += std::string("\"rel_") + names[band] + "\":";
        double share = 0.0;
        // When relativePower reports no valid share, null is written and the 0.0 in share is not
        // used.
        const bool known = relativePower(figures.power[band], figures.power[TOTAL], &share);
        addOptional(out, known ? std::optional<double>(share) : std::nullopt);
        out->push_back(',');
    }
    out->append("\"mains\":");
    addNumber(out, figures.mains);
    out->append(",\"mains_share\":");
    addOptional(out, figures.mainsShare);
    out->push_back('}');
}

void addSpectrum(std::string* out, const std::optional<SpectrumFigures>& spectrum) {
    // The key is already written by the caller, so a value has to follow even when there is no
    // spectrum.
    if (!spectrum) {
        out->append("null");
        return;
    }
    *out += "{\"first_sample\":" + std::to_string(spectrum->firstSample) +
            ",\"segments\":" + std::to_string(spectrum->segments) + ",\"psd\":[";
    for (int bin = 0; bin < SPECTRUM_SHOWN_BINS; ++bin) {
        if (bin > 0) out->push_back(',');
        addNumber(out, spectrum->density[bin]);
    }
    out->append("],\"bands\":");
    addBands(out, *spectrum);
    out->push_back('}');
}

void addVerdict(std::string* out, const Verdict& verdict) {
    // Opens with a comma, as addClock does, so both can only follow an earlier member of an open
    // object.
    out->append(",\"state\":");
    addText(out, verdict.key);
    out->append(",\"state_words\":");
    addText(out, verdict.words);
    out->append(",\"reason\":");
    addText(out, verdict.reason);
}

void addClock(std::string* out, const std::optional<SessionClock>& clock) {
    out->append(",\"clock\":");
    if (!clock) {
        out->append("null");
        return;
    }
    out->append("{\"clock_s\":");
    addNumber(out, clock->clockSeconds);
    out->append(",\"signal_s\":");
    addNumber(out, clock->signalSeconds);
    out->append(",\"dropped_s\":");
    addNumber(out, clock->droppedSeconds);
    out->push_back('}');
}

}  // namespace

// Builds the object in one string, member by member, with each comma written in front of the next
// key. A new member must keep that pattern and stand before the closing brace. Absent values are
// written as null rather than left out, so the page finds the same top-level keys in every state.
std::string stateJson(const WatchState& state) {
    std::string out = "{\"session\":";
    addText(&out, state.session);
    out += ",\"current_window\":" + std::to_string(state.currentWindow);
    out += ",\"windows_complete\":" + std::to_string(state.windowsComplete);
    out += ",\"samples_in_current\":" + std::to_string(state.samplesInCurrent);
    out += ",\"samples_total\":" + std::to_string(state.samplesTotal);
    out += ",\"rate_hz\":";
    addOptional(&out, state.rateHz);
    out += ",\"seconds_since_sample\":";
    addOptional(&out, state.secondsSinceSample);
    addVerdict(&out, state.verdict);
    addClock(&out, state.clock);
    out += ",\"thresholds\":{\"low\":";
    addNumber(&out, state.thresholds.low);
    out += ",\"high\":";
    addNumber(&out, state.thresholds.high);
    out += "}";
    out += ",\"signal\":";
    addSignal(&out, state);
    out += ",\"spectrum\":";
    addSpectrum(&out, state.spectrum);
    out += ",\"markers\":" + std::to_string(state.markers) + ",\"last_marker\":";
    if (state.lastMarker) {
        out += "{\"window\":" + std::to_string(state.lastMarker->window) + ",\"index\":";
        // The key is "index", yet the number is the marker's value, written by the same rule as in
        // markersJson.
        addNumber(&out, state.lastMarker->value);
        out.push_back('}');
    } else {
        out += "null";
    }
    out += ",\"intervals_changes\":" + std::to_string(state.intervalsChanges);
    out += ",\"error\":";
    // An empty text means no error and becomes null, so the page can test the member directly.
    if (state.error.empty()) {
        out += "null";
    } else {
        addText(&out, state.error);
    }
    out.push_back('}');
    return out;
}

// Keeps the order of the vector, and gives [] when there are no markers.
std::string markersJson(const std::vector<Marker>& markers) {
    std::string out = "[";
    for (std::size_t k = 0; k < markers.size(); ++k) {
        if (k > 0) out.push_back(',');
        addMarker(&out, markers[k]);
    }
    out.push_back(']');
    return out;
}

// Each interval is an array of start, end and description, read by position; only the description
// needs escaping.
std::string intervalsJson(const std::vector<IntervalRecord>& intervals) {
    std::string out = "[";
    for (std::size_t k = 0; k < intervals.size(); ++k) {
        if (k > 0) out.push_back(',');
        out += "[" + std::to_string(intervals[k].startSeconds) + "," +
               std::to_string(intervals[k].endSeconds) + ",";
        addText(&out, intervals[k].description);
        out.push_back(']');
    }
    out.push_back(']');
    return out;
}

// Gives other code the same quoting and escaping as the state's own texts.
std::string jsonText(const std::string& bytes) {
    std::string out;
    addText(&out, bytes);
    return out;
}
