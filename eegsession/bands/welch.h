// Welch's spectrum of one window, as scipy.signal.welch(x, fs=512,
// window="hann", nperseg=1024, noverlap=512, detrend="constant",
// scaling="density") computes it: periodic Hann segments of 2 s overlapping
// by half, each segment's mean removed, a one-sided density in uV^2/Hz, the
// segments averaged by their mean. The transform is Eigen's FFT, planned once
// per estimator and kept across segments.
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
    double density[SPECTRUM_BINS];  // uV^2/Hz at bin * BIN_HZ
};

// The whole segments that fit in `samples`.
int segmentsIn(int samples);

// Welch's average under way: the periodograms of the segments added so far,
// summed. A stretch that spans windows, or several stretches pooled, keeps
// one of these and adds its segments one at a time.
struct PeriodogramSum {
    long long segments;
    double sum[SPECTRUM_BINS];  // |X|^2 of each bin, summed over the segments
};

PeriodogramSum emptyPeriodogramSum();

class WelchEstimator {
  public:
    WelchEstimator();
    ~WelchEstimator();
    WelchEstimator(const WelchEstimator&) = delete;
    WelchEstimator& operator=(const WelchEstimator&) = delete;

    // The spectrum of `samples` raw counts (each count * 0.2197265625 uV).
    void estimate(const std::int16_t* counts, int samples, Spectrum* spectrum);

    // Adds the periodogram of one segment of SEGMENT_SAMPLES raw counts.
    void addSegment(const std::int16_t* counts, PeriodogramSum* sum);

    // The same for SEGMENT_SAMPLES values in uV, as another tool's file holds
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
