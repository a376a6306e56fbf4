// Welch's spectrum of one window, as scipy.signal.welch(x, fs=512,
// window="hann", nperseg=1024, noverlap=512, detrend="constant",
// scaling="density") computes it: periodic Hann segments of 2 s overlapping
// by half, each segment's mean removed, a one-sided density in uV^2/Hz, the
// segments averaged by their mean. Another tool's recording may sample at any
// whole rate: its segments are still 2 s stepping 1 s, so the bins lie 0.5 Hz
// apart and the bands mean the same. A segment whose peak to peak exceeds the
// rejection limit is counted and left out of the average. The transform is
// Eigen's FFT, planned once per estimator and kept across segments.
#pragma once

#include <cstdint>
#include <memory>

const int SAMPLING_HZ = 512;
const int SEGMENT_SAMPLES = 1024;
const int SEGMENT_STEP = 512;
const int SPECTRUM_BINS = SEGMENT_SAMPLES / 2 + 1;  // 0 Hz to 256 Hz
const double BIN_HZ = static_cast<double>(SAMPLING_HZ) / SEGMENT_SAMPLES;

struct Spectrum {
    int segments;                   // 0: too short for one segment, density all 0
    double density[SPECTRUM_BINS];  // uV^2/Hz at bin * BIN_HZ; 0 above the Nyquist frequency
};

// The whole segments that fit in `samples`.
int segmentsIn(int samples);

// Welch's average under way: the periodograms of the segments added so far,
// summed. A stretch that spans windows, or several stretches pooled, keeps
// one of these and adds its segments one at a time.
struct PeriodogramSum {
    long long segments;         // kept
    long long rejected;         // beyond the rejection limit, not in `sum`
    double sum[SPECTRUM_BINS];  // |X|^2 of each bin, summed over the segments kept
};

// Adds one sum's segments (kept and rejected) to another's.
void addPeriodogram(const PeriodogramSum& periodogram, PeriodogramSum* sum);

// No rejection: every segment is kept.
const double NO_REJECTION = 0.0;

PeriodogramSum emptyPeriodogramSum();

class WelchEstimator {
  public:
    // `rate` samples a second; segments of 2 * rate stepping rate.
    explicit WelchEstimator(int rate = SAMPLING_HZ);
    ~WelchEstimator();
    WelchEstimator(const WelchEstimator&) = delete;
    WelchEstimator& operator=(const WelchEstimator&) = delete;

    // The spectrum of `samples` raw counts (each count * 0.2197265625 uV).
    void estimate(const std::int16_t* counts, int samples, Spectrum* spectrum);

    int rate() const;
    int segmentSamples() const;  // 2 s
    int segmentStep() const;     // 1 s

    // From now on a segment whose largest value lies more than `microvolts`
    // above its smallest is rejected (one exactly at the limit is kept);
    // NO_REJECTION keeps every segment.
    void rejectAbove(double microvolts);

    // Adds the periodogram of one segment of SEGMENT_SAMPLES raw counts, at 512 Hz.
    void addSegment(const std::int16_t* counts, PeriodogramSum* sum);

    // The same for segmentSamples() values in uV, as another tool's file holds
    // them; a count's value in uV gives exactly the count's periodogram.
    void addSegment(const double* microvolts, PeriodogramSum* sum);

    // The density of the segments summed so far, averaged by their mean
    // (segments 0 and a density of 0 without any).
    void finish(const PeriodogramSum& sum, Spectrum* spectrum) const;

  private:
    void addLoadedSegment(PeriodogramSum* sum);

    struct Plan;
    std::unique_ptr<Plan> plan_;
};
