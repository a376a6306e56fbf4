// The state of a session being recorded, as /state.json and the page show
// it: the followers' counts, the rate samples arrive at, the last 10 s of
// signal, Welch's spectrum of the last 2 s with the band powers of the bands
// verb, the markers and the last error. Worked out after every look.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "bands/band_powers.h"
#include "watch/interval_follower.h"
#include "watch/marker_follower.h"
#include "watch/window_follower.h"

const int SPECTRUM_SHOWN_BINS = 91;  // 0 to 45 Hz

struct SpectrumFigures {
    long long firstSample;
    double density[SPECTRUM_SHOWN_BINS];
    double power[BAND_COUNT];
    double mains;
};

struct WatchState {
    std::string session;
    int currentWindow = 0;
    int windowsComplete = 0;
    int samplesInCurrent = 0;
    long long samplesTotal = 0;
    std::optional<double> rateHz;
    std::optional<double> secondsSinceSample;
    long long signalFirst = 0;
    std::vector<std::int16_t> signal;  // raw counts, oldest first
    std::optional<SpectrumFigures> spectrum;
    std::size_t markers = 0;
    std::optional<Marker> lastMarker;
    unsigned long long intervalsChanges = 0;  // the page asks for the intervals when it moves
    std::string error;
};

using WatchClock = std::chrono::steady_clock;

class Watcher {
  public:
    Watcher(const std::filesystem::path& sessionDir, const std::filesystem::path& markersPath,
            const std::filesystem::path& intervalsPath, WatchClock::time_point started);

    // Looks at the files and works the state out again.
    void look(WatchClock::time_point now);

    const WatchState& state() const { return state_; }
    const std::vector<Marker>& markers() const { return markerFollower_.markers(); }
    const std::vector<IntervalRecord>& intervals() const { return intervalFollower_.intervals(); }
    // Whether the last look changed the markers, the intervals.
    bool markersChanged() const { return markersChanged_; }
    bool intervalsChanged() const { return intervalsChanged_; }
    // Whether the last look left added bytes unread, for the next look at once.
    bool behind() const { return behind_; }

  private:
    void countSamples(WatchClock::time_point now, long long arrived);
    void workOutSpectrum();

    WindowFollower windowFollower_;
    MarkerFollower markerFollower_;
    IntervalFollower intervalFollower_;
    WelchEstimator estimator_;
    WatchClock::time_point started_;
    std::optional<WatchClock::time_point> lastSample_;
    long long arrived_ = 0;  // samples seen since the start, over recordings
    std::deque<std::pair<WatchClock::time_point, long long>> arrivals_;
    bool markersChanged_ = true;
    bool intervalsChanged_ = true;
    bool behind_ = false;
    WatchState state_;
};
