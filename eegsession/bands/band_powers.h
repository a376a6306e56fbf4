// The bands and what a window's figures are made of: the power of each band
// (the density summed over the bins whose frequency lies in the half-open
// band, times the bin width), mains power and the peak-to-peak amplitude.
#pragma once

#include <cstdint>

#include "bands/welch.h"

enum BandIndex { DELTA, THETA, ALPHA, BETA, GAMMA, TOTAL, BAND_COUNT };

struct Band {
    const char* name;  // the column's name
    double lowHz;      // included
    double highHz;     // excluded
};

// delta [1, 4), theta [4, 8), alpha [8, 13), beta [13, 30), gamma [30, 45),
// total [1, 45) Hz, in BandIndex order.
extern const Band BANDS[BAND_COUNT];

// The density summed over [lowHz, highHz) times BIN_HZ, in uV^2.
double bandPower(const Spectrum& spectrum, double lowHz, double highHz);

// The same over [49, 51) and [59, 61) Hz.
double mainsPower(const Spectrum& spectrum);

struct WindowFigures {
    int window;    // k of window_files/wk, from 1
    int samples;
    int segments;  // 0: no spectrum, the powers are 0 and mean nothing
    double power[BAND_COUNT];  // uV^2
    double mains;              // uV^2
    double peakToPeak;         // uV
};

// Everything about one window: `counts` holds its `samples` raw counts.
WindowFigures windowFigures(int window, const std::int16_t* counts, int samples,
                            const Spectrum& spectrum);

// A band's share of the total; false (n/a) when the total is 0.
bool relativePower(double band, double total, double* share);
