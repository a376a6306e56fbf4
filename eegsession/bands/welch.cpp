// The estimator keeps its Eigen FFT (whose twiddles are computed on first
// use), the Hann window and the buffers, so a window costs its transforms
// and nothing else. The real-input transform gives the half spectrum only.
#include "bands/welch.h"

#include <unsupported/Eigen/FFT>

#include <algorithm>
#include <cmath>
#include <complex>
#include <vector>

#include "session/window_reader.h"

struct WelchEstimator::Plan {
    int rate;
    int length;  // of a segment, 2 s
    int bins;    // kept: up to the Nyquist frequency or SPECTRUM_BINS
    double rejectAbove;
    Eigen::FFT<double> fft;
    std::vector<double> hann;
    std::vector<double> segment;
    std::vector<std::complex<double>> transform;
    double densityScale;  // 1 / (fs * sum of the window's squares)
};

namespace {

// SciPy's periodic Hann: the symmetric window of N + 1 points without its last.
std::vector<double> periodicHann(int length) {
    std::vector<double> hann(static_cast<std::size_t>(length));
    const double pi = 3.14159265358979323846;
    for (int n = 0; n < length; ++n) hann[n] = 0.5 - 0.5 * std::cos(2.0 * pi * n / length);
    return hann;
}

}  // namespace

int segmentsIn(int samples) {
    return samples < SEGMENT_SAMPLES ? 0 : (samples - SEGMENT_SAMPLES) / SEGMENT_STEP + 1;
}

WelchEstimator::WelchEstimator(int rate) : plan_(new Plan) {
    plan_->rate = rate;
    plan_->length = 2 * rate;
    plan_->bins = std::min(rate + 1, SPECTRUM_BINS);
    plan_->rejectAbove = NO_REJECTION;
    plan_->fft.SetFlag(Eigen::FFT<double>::HalfSpectrum);
    plan_->hann = periodicHann(plan_->length);
    plan_->segment.resize(static_cast<std::size_t>(plan_->length));
    plan_->transform.resize(static_cast<std::size_t>(rate + 1));
    double squares = 0.0;
    for (const double w : plan_->hann) squares += w * w;
    plan_->densityScale = 1.0 / (rate * squares);
}

WelchEstimator::~WelchEstimator() = default;

int WelchEstimator::rate() const { return plan_->rate; }
int WelchEstimator::segmentSamples() const { return plan_->length; }
int WelchEstimator::segmentStep() const { return plan_->rate; }
void WelchEstimator::rejectAbove(double microvolts) { plan_->rejectAbove = microvolts; }

PeriodogramSum emptyPeriodogramSum() {
    PeriodogramSum sum;
    sum.segments = 0;
    sum.rejected = 0;
    for (double& d : sum.sum) d = 0.0;
    return sum;
}

void addPeriodogram(const PeriodogramSum& periodogram, PeriodogramSum* sum) {
    for (int bin = 0; bin < SPECTRUM_BINS; ++bin) sum->sum[bin] += periodogram.sum[bin];
    sum->segments += periodogram.segments;
    sum->rejected += periodogram.rejected;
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
    std::copy(microvolts, microvolts + plan_->length, plan_->segment.begin());
    addLoadedSegment(sum);
}

// The segment's values in uV stand in plan.segment.
void WelchEstimator::addLoadedSegment(PeriodogramSum* sum) {
    Plan& plan = *plan_;
    const int length = plan.length;
    if (plan.rejectAbove != NO_REJECTION) {
        const auto extremes = std::minmax_element(plan.segment.begin(), plan.segment.end());
        if (*extremes.second - *extremes.first > plan.rejectAbove) {
            sum->rejected += 1;
            return;
        }
    }
    double total = 0.0;
    for (int n = 0; n < length; ++n) total += plan.segment[n];
    const double mean = total / length;
    for (int n = 0; n < length; ++n) plan.segment[n] = (plan.segment[n] - mean) * plan.hann[n];
    plan.fft.fwd(plan.transform.data(), plan.segment.data(), length);
    for (int bin = 0; bin < plan.bins; ++bin) sum->sum[bin] += std::norm(plan.transform[bin]);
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
        const bool edge = bin == 0 || bin == plan_->rate;
        spectrum->density[bin] = bin < plan_->bins ? sum.sum[bin] * (edge ? scale : 2.0 * scale) : 0.0;
    }
}
