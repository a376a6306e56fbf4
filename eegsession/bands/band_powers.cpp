// Bands are counted in whole bins: bin b lies at b * 0.5 Hz, so a band's
// edges are bins and no frequency is compared in floating point.
#include "bands/band_powers.h"

#include <algorithm>
#include <cmath>

#include "session/window_reader.h"

const Band BANDS[BAND_COUNT] = {{"delta", 1, 4},  {"theta", 4, 8},  {"alpha", 8, 13},
                                {"beta", 13, 30}, {"gamma", 30, 45}, {"total", 1, 45}};

namespace {

int firstBinFrom(double hz) { return static_cast<int>(std::ceil(hz / BIN_HZ)); }

}  // namespace

double bandPower(const Spectrum& spectrum, double lowHz, double highHz) {
    const int first = std::max(firstBinFrom(lowHz), 0);
    const int end = std::min(firstBinFrom(highHz), SPECTRUM_BINS);
    double sum = 0.0;
    for (int bin = first; bin < end; ++bin) sum += spectrum.density[bin];
    return sum * BIN_HZ;
}

double mainsPower(const Spectrum& spectrum) {
    return bandPower(spectrum, 49, 51) + bandPower(spectrum, 59, 61);
}

WindowFigures windowFigures(int window, const std::int16_t* counts, int samples,
                            const Spectrum& spectrum) {
    WindowFigures figures{window, samples, spectrum.segments, {}, mainsPower(spectrum), 0.0};
    for (int b = 0; b < BAND_COUNT; ++b) {
        figures.power[b] = bandPower(spectrum, BANDS[b].lowHz, BANDS[b].highHz);
    }
    if (samples > 0) {
        // Two plain passes: the compiler turns each into vector code.
        const int lowest = *std::min_element(counts, counts + samples);
        const int highest = *std::max_element(counts, counts + samples);
        figures.peakToPeak = (highest - lowest) * MICROVOLTS_PER_COUNT;
    }
    return figures;
}

bool relativePower(double band, double total, double* share) {
    if (!(total > 0.0)) return false;
    *share = band / total;
    return true;
}
