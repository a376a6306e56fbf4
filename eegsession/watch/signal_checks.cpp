// The rules of the recording's state, tried in the order of their states.
// The signal's rules read raw counts, whose microvolts are count * 225 / 1024.
#include "watch/signal_checks.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "session/window_reader.h"

namespace {

// Turns the evidence about a recording into one verdict by trying rules in a fixed order and
// returning at the first that holds. A missing window file and then a silence come first, since
// the signal's rules would only judge old samples. The newest 1024 samples are then reduced to a
// peak-to-peak voltage and a saturated share, which three of the rules compare with their
// thresholds; the mains rule uses a share worked out beforehand. Nothing is kept between calls.
struct Stretch {
    double peakToPeakUv;
    double saturatedShare;
};

Stretch stretchOf(const std::int16_t* counts, int samples) {
    int lowest = counts[0], highest = counts[0], saturated = 0;
    for (int k = 0; k < samples; ++k) {
        lowest = std::min<int>(lowest, counts[k]);
        highest = std::max<int>(highest, counts[k]);
        if (counts[k] >= SATURATED_COUNT || counts[k] <= -SATURATED_COUNT) ++saturated;
    }
    return Stretch{(highest - lowest) * MICROVOLTS_PER_COUNT,
                   static_cast<double>(saturated) / samples};
}

// Rounds down, so 3.9 s reads as "3".
std::string wholeSeconds(double seconds) { return std::to_string(static_cast<long long>(std::floor(seconds))); }

Verdict silence(const SignalEvidence& evidence) {
    // Read without a check: silence is called only after silenceHolds has found the value present.
    const std::string since = wholeSeconds(*evidence.secondsSinceSample);
    if (evidence.writer == Writer::RELEASED) {
        return {RecordingState::STOPPED, "stopped", "Recorder stopped",
                "no sample for " + since + " s, and the recorder has closed its window file: "
                "start the recorder again to go on"};
    }
    if (evidence.writer == Writer::HOLDS) {
        return {RecordingState::NO_SIGNAL, "no_signal", "No signal for " + since + " s",
                "the recorder is running but drops the signal as poor: check the headset, "
                "its contact and its battery"};
    }
    return {RecordingState::NO_SIGNAL, "no_signal",
            "No signal for " + since + " s (poor signal, or the recorder stopped)",
            "whether the recorder still runs cannot be told here: check the recorder's "
            "console and the headset"};
}

// The signal's rules need its last 2 s; before them, only silence is told.
std::optional<Stretch> lastStretch(const SignalEvidence& evidence) {
    if (evidence.counts < CHECKED_SAMPLES) return std::nullopt;
    // Skips the older samples: with 5120 counts the stretch starts at index 4096.
    return stretchOf(evidence.lastCounts + evidence.counts - CHECKED_SAMPLES, CHECKED_SAMPLES);
}

}  // namespace

bool silenceHolds(const SignalEvidence& evidence) {
    return evidence.firstWindowThere && evidence.secondsSinceSample &&
           *evidence.secondsSinceSample >= SILENCE_SECONDS;
}

Verdict judgeRecording(const SignalEvidence& evidence) {
    if (!evidence.firstWindowThere) {
        return {RecordingState::WAITING, "waiting", "Waiting for the recorder",
                "no window file yet: start the recorder in this session's folder"};
    }
    if (silenceHolds(evidence)) return silence(evidence);
    const std::optional<Stretch> last = lastStretch(evidence);
    if (last && last->peakToPeakUv < FLAT_PEAK_TO_PEAK_UV) {
        return {RecordingState::FLAT, "flat", "Flat signal",
                "the last 2 s vary by less than 1 \u00b5V: check the electrode's contact"};
    }
    // Of 1024 samples, 11 must be saturated (1.07%); 10 are 0.98% and pass.
    if (last && last->saturatedShare >= SATURATED_SHARE) {
        return {RecordingState::SATURATED, "saturated", "Saturated",
                "the last 2 s reach the ends of the converter: check the electrode's contact "
                "and keep the headset still"};
    }
    // Does not depend on the last 2 s; an absent share skips the rule, and exactly half does not
    // trigger it.
    if (evidence.mainsShare && *evidence.mainsShare > MAINS_SHARE) {
        return {RecordingState::MAINS, "mains", "Strong mains",
                "mains is more than half of the power over the last 10 s: check the reference "
                "and the cables"};
    }
    if (last && last->peakToPeakUv > ARTEFACT_PEAK_TO_PEAK_UV) {
        return {RecordingState::ARTEFACTS, "artefacts", "Large artefacts",
                "the last 2 s span more than 200 \u00b5V (blinks, movement): ask the subject "
                "to sit still"};
    }
    // Also the answer while fewer than 1024 samples exist, unless the silence or mains rule holds.
    return {RecordingState::RECORDING, "recording", "Recording", "the signal looks good"};
}
