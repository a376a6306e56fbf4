// What the live page says about the recording, in one word and one colour:
// the first of the states below whose rule holds, in this order, with a
// short reason and what to do. Every threshold the rules use is here, and
// docs/watch.md lists them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

// No sample for this long is a silence (a stopped recorder, or poor signal).
const double SILENCE_SECONDS = 2.0;
// The rules on the signal look at its last 2 s.
const int CHECKED_SAMPLES = 1024;
// Less than this peak to peak over the last 2 s is a flat line.
const double FLAT_PEAK_TO_PEAK_UV = 1.0;
// Counts at the ends of a 16-bit converter, or beyond: saturated samples.
const int SATURATED_COUNT = 32767;
// This share of the last 2 s saturated, or more, is a saturated signal.
const double SATURATED_SHARE = 0.01;
// Mains (49 to 51 Hz and 59 to 61 Hz) above this share of the power from
// 1 to 61 Hz, over the last 10 s, is strong mains.
const double MAINS_SHARE = 0.5;
const double MAINS_TOTAL_LOW_HZ = 1.0;
const double MAINS_TOTAL_HIGH_HZ = 61.0;
// More than this peak to peak over the last 2 s: blinks or movement.
const double ARTEFACT_PEAK_TO_PEAK_UV = 200.0;

enum class RecordingState { WAITING, STOPPED, NO_SIGNAL, FLAT, SATURATED, MAINS, ARTEFACTS, RECORDING };

// Whether the recorder still holds the window being written open for
// writing, as far as the system lets that be told.
enum class Writer { HOLDS, RELEASED, UNKNOWN };

struct SignalEvidence {
    bool firstWindowThere;
    std::optional<double> secondsSinceSample;  // since the last sample, or w1's appearance
    Writer writer;                             // asked only after a silence
    const std::int16_t* lastCounts;            // the newest samples, oldest first
    int counts;                                // how many (the rules need CHECKED_SAMPLES)
    std::optional<double> mainsShare;          // of the power from 1 to 61 Hz, last 10 s
};

struct Verdict {
    RecordingState state;
    const char* key;     // for /state.json and the page's colour: "flat", ...
    std::string words;   // the banner: "Flat signal", "No signal for 3 s", ...
    std::string reason;  // what is seen and what to do
};

Verdict judgeRecording(const SignalEvidence& evidence);

// Whether the rules need to know the writer: only after a silence.
bool silenceHolds(const SignalEvidence& evidence);
