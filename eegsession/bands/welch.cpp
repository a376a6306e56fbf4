// The estimator keeps its Eigen FFT (whose twiddles are computed on first
// use), the Hann window and the buffers, so a window costs its transforms
// and nothing else. The real-input transform gives the half spectrum only.
#include "bands/welch.h"

#include <unsupported/Eigen/FFT>

#include <cmath>
#include <complex>
#include <vector>

#include "session/window_reader.h"

struct WelchEstimator::Plan {
    Eigen::FFT<double> fft;
    std::vector<double> hann;
    std::vector<double> segment;
    std::vector<std::complex<double>> transform;
    double densityScale;  // 1 / (fs * sum of the window's squares)
};

namespace {

// SciPy's periodic Hann: the symmetric window of N + 1 points without its last.
std::vector<double> periodicHann() {
    std::vector<double> hann(SEGMENT_SAMPLES);
    const double pi = 3.14159265358979323846;
    for (int n = 0; n < SEGMENT_SAMPLES; ++n) {
        hann[n] = 0.5 - 0.5 * std::cos(2.0 * pi * n / SEGMENT_SAMPLES);
    }
    return hann;
}

}  // namespace

int segmentsIn(int samples) {
    return samples < SEGMENT_SAMPLES ? 0 : (samples - SEGMENT_SAMPLES) / SEGMENT_STEP + 1;
}

WelchEstimator::WelchEstimator() : plan_(new Plan) {
    plan_->fft.SetFlag(Eigen::FFT<double>::HalfSpectrum);
    plan_->hann = periodicHann();
    plan_->segment.resize(SEGMENT_SAMPLES);
    plan_->transform.resize(SPECTRUM_BINS);
    double squares = 0.0;
    for (const double w : plan_->hann) squares += w * w;
    plan_->densityScale = 1.0 / (SAMPLING_HZ * squares);
}

WelchEstimator::~WelchEstimator() = default;

PeriodogramSum emptyPeriodogramSum() {
    PeriodogramSum sum;
    sum.segments = 0;
    for (double& d : sum.sum) d = 0.0;
    return sum;
}

void WelchEstimator::estimate(const std::int16_t* counts, int samples, Spectrum* spectrum) {
    PeriodogramSum sum = emptyPeriodogramSum();
    const int segments = segmentsIn(samples);
    for (int s = 0; s < segments; ++s) addSegment(counts + s * SEGMENT_STEP, &sum);
    finish(sum, spectrum);
}

void WelchEstimator::addSegment(const std::int16_t* counts, PeriodogramSum* sum) {
    for (int n = 0; n < SEGMENT_SAMPLES; ++n) plan_->segment[n] = counts[n] * MICROVOLTS_PER_COUNT;
    addLoadedSegment(sum);
}

void WelchEstimator::addSegment(const double* microvolts, PeriodogramSum* sum) {
    for (int n = 0; n < SEGMENT_SAMPLES; ++n) plan_->segment[n] = microvolts[n];
    addLoadedSegment(sum);
}

// The segment's values in uV stand in plan.segment.
void WelchEstimator::addLoadedSegment(PeriodogramSum* sum) {
    Plan& plan = *plan_;
    double total = 0.0;
    for (int n = 0; n < SEGMENT_SAMPLES; ++n) total += plan.segment[n];
    const double mean = total / SEGMENT_SAMPLES;
    for (int n = 0; n < SEGMENT_SAMPLES; ++n) plan.segment[n] = (plan.segment[n] - mean) * plan.hann[n];
    plan.fft.fwd(plan.transform.data(), plan.segment.data(), SEGMENT_SAMPLES);
    for (int bin = 0; bin < SPECTRUM_BINS; ++bin) sum->sum[bin] += std::norm(plan.transform[bin]);
    sum->segments += 1;
}

void WelchEstimator::finish(const PeriodogramSum& sum, Spectrum* spectrum) const {
    spectrum->segments = static_cast<int>(sum.segments);
    if (sum.segments == 0) {
        for (double& d : spectrum->density) d = 0.0;
        return;
    }
    // One-sided: every bin but 0 Hz and the Nyquist frequency holds its mirror too.
    const double scale = plan_->densityScale / static_cast<double>(sum.segments);
    for (int bin = 0; bin < SPECTRUM_BINS; ++bin) {
        const bool edge = bin == 0 || bin == SPECTRUM_BINS - 1;
        spectrum->density[bin] = sum.sum[bin] * (edge ? scale : 2.0 * scale);
    }
}
