// Working the state out after a look: the counts from the followers, the
// rate from the samples that arrived over the last 2 s of wall time, and the
// spectrum again only when samples came.
#include "watch/watch_state.h"

#include <algorithm>

namespace fs = std::filesystem;

namespace {

const auto RATE_SPAN = std::chrono::seconds(2);

double secondsBetween(WatchClock::time_point from, WatchClock::time_point to) {
    return std::chrono::duration<double>(to - from).count();
}

std::string folderName(const fs::path& sessionDir) {
    std::error_code error;
    const fs::path whole = fs::absolute(sessionDir.empty() ? fs::path(".") : sessionDir, error);
    fs::path name = whole.lexically_normal();
    if (!name.has_filename()) name = name.parent_path();
    return name.filename().string();
}

}  // namespace

Watcher::Watcher(const fs::path& sessionDir, const fs::path& markersPath,
                 const fs::path& intervalsPath, WatchClock::time_point started)
    : windowFollower_(sessionDir),
      markerFollower_(markersPath),
      intervalFollower_(intervalsPath),
      started_(started) {
    state_.session = folderName(sessionDir);
    arrivals_.emplace_back(started, 0);
}

void Watcher::look(WatchClock::time_point now) {
    const LookResult found = windowFollower_.look();
    if (found.restarted) {
        markerFollower_.forgetError();
        lastSample_.reset();
    }
    markersChanged_ = markerFollower_.look();
    intervalsChanged_ = intervalFollower_.look();
    behind_ = found.behind || markerFollower_.behind();
    countSamples(now, found.newSamples);

    const WindowFollower& windows = windowFollower_;
    state_.currentWindow = windows.currentWindow();
    state_.samplesInCurrent = windows.linesInCurrent();
    state_.windowsComplete = state_.currentWindow == 0 ? 0
                             : state_.samplesInCurrent >= WINDOW_SAMPLES ? state_.currentWindow
                                                                         : state_.currentWindow - 1;
    state_.samplesTotal = windows.samplesTotal();
    state_.signal.resize(static_cast<std::size_t>(windows.samplesKept()));
    windows.lastSamples(windows.samplesKept(), state_.signal.data());
    state_.signalFirst = state_.samplesTotal - windows.samplesKept();
    if (found.newSamples > 0 || found.restarted) workOutSpectrum();

    const std::vector<Marker>& markers = markerFollower_.markers();
    state_.markers = markers.size();
    state_.lastMarker.reset();
    if (!markers.empty()) state_.lastMarker = markers.back();
    state_.intervalsChanges = intervalFollower_.changes();
    state_.error = !windows.error().empty()          ? windows.error()
                   : !markerFollower_.error().empty() ? markerFollower_.error()
                                                      : intervalFollower_.error();
}

void Watcher::countSamples(WatchClock::time_point now, long long arrived) {
    if (arrived > 0) lastSample_ = now;
    arrived_ += arrived;
    arrivals_.emplace_back(now, arrived_);
    while (arrivals_.size() > 2 && arrivals_[1].first <= now - RATE_SPAN) arrivals_.pop_front();
    state_.rateHz.reset();
    if (now - started_ >= RATE_SPAN) {
        const auto& [since, before] = arrivals_.front();
        const double span = std::max(secondsBetween(since, now), 1e-9);
        state_.rateHz = static_cast<double>(arrived_ - before) / span;
    }
    state_.secondsSinceSample.reset();
    if (lastSample_) state_.secondsSinceSample = secondsBetween(*lastSample_, now);
}

void Watcher::workOutSpectrum() {
    state_.spectrum.reset();
    if (state_.signal.size() < static_cast<std::size_t>(SEGMENT_SAMPLES)) return;
    Spectrum spectrum{};
    estimator_.estimate(state_.signal.data() + state_.signal.size() - SEGMENT_SAMPLES,
                        SEGMENT_SAMPLES, &spectrum);
    SpectrumFigures figures{};
    figures.firstSample = state_.samplesTotal - SEGMENT_SAMPLES;
    std::copy(spectrum.density, spectrum.density + SPECTRUM_SHOWN_BINS, figures.density);
    for (int band = 0; band < BAND_COUNT; ++band) {
        figures.power[band] = bandPower(spectrum, BANDS[band].lowHz, BANDS[band].highHz);
    }
    figures.mains = mainsPower(spectrum);
    state_.spectrum = figures;
}
