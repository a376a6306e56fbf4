// Which samples an interval [start, end) in seconds covers, and the Welch
// segments laid over them. Sample 0 is the first line of w1 and the windows
// follow one another without a gap, so second s begins at sample s * 512
// whatever the clock did while the recorder was dropping poor signal.
#pragma once

struct SampleRange {
    long long first;  // max(start, 0) * 512
    long long end;    // excluded; never before `first` (end == first: none)
};

// [max(start, 0) * 512, end * 512), or none at `first` when end <= start.
SampleRange intervalRange(int startSeconds, int endSeconds);

// The part of `range` that a recording of `recordingSamples` holds.
SampleRange cutAt(const SampleRange& range, long long recordingSamples);

// The whole segments of 1,024 samples, stepping 512 from range.first, that
// end at or before range.end; segment j starts at range.first + j * 512.
long long segmentsOf(const SampleRange& range);
