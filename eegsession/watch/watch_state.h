// The state of a session being recorded, as /state.json and the page show
// it: the followers' counts, the rate samples arrive at, the last 10 s of
// signal, Welch's spectrum of the last 10 s with the band powers of the bands
// verb, the recording's state in one word (signal_checks.h), its clock, the
// markers and the last error. Worked out after every look.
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
#include "watch/signal_checks.h"
#include "watch/interval_follower.h"
#include "watch/marker_follower.h"
#include "watch/window_follower.h"

const int SPECTRUM_SHOWN_BINS = 141;  // 0 to 70 Hz, so that mains at 50 and 60 Hz shows

struct SpectrumFigures {
    long long firstSample;
    int segments;
    double density[SPECTRUM_SHOWN_BINS];
    double power[BAND_COUNT];
    double mains;
    std::optional<double> mainsShare;  // of the power from 1 to 61 Hz; none when that is 0
};

// The index chart's thresholds: the analyser's defaults unless watch is given others.
struct Thresholds {
    float low = 1.0f / 3.0f;
    float high = 2.0f / 3.0f;
};

// The recording's own clock: from w1's creation (or, where the file system
// keeps none, from when its first samples would have begun) to now, or to the
// last write once the recorder has stopped.
struct SessionClock {
    double clockSeconds;
    double signalSeconds;
    double droppedSeconds;  // the clock less the signal, never below 0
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
    Verdict verdict{RecordingState::WAITING, "waiting", "Waiting for the recorder", ""};
    std::optional<SessionClock> clock;
    Thresholds thresholds;
    std::size_t markers = 0;
    std::optional<Marker> lastMarker;
    unsigned long long intervalsChanges = 0;  // the page asks for the intervals when it moves
    std::string error;
};

using WatchClock = std::chrono::steady_clock;

class Watcher {
  public:
    Watcher(const std::filesystem::path& sessionDir, const std::filesystem::path& markersPath,
            const std::filesystem::path& intervalsPath, WatchClock::time_point started,
            Thresholds thresholds = Thresholds{});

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
    void judge();
    void workOutClock();

    std::filesystem::path sessionDir_;
    WindowFollower windowFollower_;
    MarkerFollower markerFollower_;
    IntervalFollower intervalFollower_;
    WelchEstimator estimator_;
    WatchClock::time_point started_;
    std::optional<WatchClock::time_point> lastSample_;  // or w1's first sight, before any
    std::optional<double> clockStart_;                  // seconds since 1970 UTC
    long long arrived_ = 0;  // samples seen since the start, over recordings
    std::deque<std::pair<WatchClock::time_point, long long>> arrivals_;
    bool markersChanged_ = true;
    bool intervalsChanged_ = true;
    bool behind_ = false;
    WatchState state_;
};
