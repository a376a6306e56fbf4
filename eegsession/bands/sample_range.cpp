// The rule in whole numbers, so every system cuts the same samples.
#include "bands/sample_range.h"

#include <algorithm>

#include "bands/welch.h"

// Turns seconds into half-open sample ranges, cuts them to a recording and counts the overlapping
// segments that fit.
SampleRange intervalRange(int startSeconds, int endSeconds) {
    const long long first = static_cast<long long>(std::max(startSeconds, 0)) * SAMPLING_HZ;
    const long long end = static_cast<long long>(endSeconds) * SAMPLING_HZ;
    return SampleRange{first, std::max(first, end)};
}

SampleRange cutAt(const SampleRange& range, long long recordingSamples) {
    // A range that begins past the recording becomes empty, not reversed: [5120, 6144) cut at 3000
    // gives [5120, 5120).
    const long long end = std::min(range.end, std::max(recordingSamples, range.first));
    return SampleRange{range.first, end};
}

long long segmentsOf(const SampleRange& range) {
    const long long samples = range.end - range.first;
    return samples < SEGMENT_SAMPLES ? 0 : (samples - SEGMENT_SAMPLES) / SEGMENT_STEP + 1;
}
