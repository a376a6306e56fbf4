// Working the state out after a look: the counts from the followers, the
// rate from the samples that arrived over the last 10 s of wall time, the
// spectrum again only when samples came, then the recording's state and
// clock.
#include "watch/watch_state.h"

#include <algorithm>

#include "frame/messages.h"
#include "session/file_times.h"
#include "session/window_reader.h"
#include "session/window_times.h"
#include "watch/writer_check.h"

namespace fs = std::filesystem;

namespace {

const auto RATE_SPAN = std::chrono::seconds(10);
// A rate over less time than this swings too far to be shown.
const auto RATE_SHOWN_AFTER = std::chrono::seconds(2);
const double SAMPLES_PER_SECOND = 512.0;

double secondsBetween(WatchClock::time_point from, WatchClock::time_point to) {
    return std::chrono::duration<double>(to - from).count();
}

// Made absolute first so that "." or an empty path still yields a real name. A trailing separator
// leaves the filename empty, so its parent is taken: "/data/s1/" gives "s1".
std::string folderName(const fs::path& sessionDir) {
    std::error_code error;
    const fs::path whole = fs::absolute(sessionDir.empty() ? fs::path(".") : sessionDir, error);
    fs::path name = whole.lexically_normal();
    if (!name.has_filename()) name = name.parent_path();
    return name.filename().string();
}

double systemSecondsNow() {
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// The whole segments that end at the newest sample, as many as the kept
// 10 s hold (9 of them once they are full, as the bands verb takes them).
int samplesOfSegments(int segments) { return segments == 0 ? 0 : SEGMENT_SAMPLES + (segments - 1) * SEGMENT_STEP; }

}  // namespace

Watcher::Watcher(const fs::path& sessionDir, const fs::path& markersPath,
                 const fs::path& intervalsPath, WatchClock::time_point started,
                 Thresholds thresholds)
    : sessionDir_(sessionDir),
      windowFollower_(sessionDir),
      markerFollower_(markersPath),
      intervalFollower_(intervalsPath),
      started_(started) {
    state_.session = folderName(sessionDir);
    state_.thresholds = thresholds;
}

void Watcher::look(WatchClock::time_point now) {
    const bool hadWindow = windowFollower_.currentWindow() > 0;
    const LookResult found = windowFollower_.look();
    // A recording that begins (or begins anew) is timed from its first look.
    if (found.restarted || (!hadWindow && windowFollower_.currentWindow() > 0)) arrivals_.clear();
    if (found.restarted) {
        markerFollower_.forgetError();
        lastSample_.reset();
        clockStart_.reset();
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
    judge();
    workOutClock();
}

// The samples already there at the first look at a recording were not seen
// arriving: the rate counts from that look on. A silence counts from the last
// sample, or from when w1 was first seen before any sample came.
void Watcher::countSamples(WatchClock::time_point now, long long arrived) {
    if (arrived > 0 || (!lastSample_ && windowFollower_.currentWindow() > 0)) lastSample_ = now;
    arrived_ += arrived;
    arrivals_.emplace_back(now, arrived_);
    while (arrivals_.size() > 2 && arrivals_[1].first <= now - RATE_SPAN) arrivals_.pop_front();
    state_.rateHz.reset();
    const auto& [since, before] = arrivals_.front();
    if (now - since >= RATE_SHOWN_AFTER) {
        state_.rateHz = static_cast<double>(arrived_ - before) / secondsBetween(since, now);
    }
    state_.secondsSinceSample.reset();
    if (lastSample_) state_.secondsSinceSample = secondsBetween(*lastSample_, now);
}

void Watcher::workOutSpectrum() {
    state_.spectrum.reset();
    const int segments = segmentsIn(static_cast<int>(state_.signal.size()));
    if (segments == 0) return;
    const int samples = samplesOfSegments(segments);
    Spectrum spectrum{};
    estimator_.estimate(state_.signal.data() + state_.signal.size() - samples, samples, &spectrum);
    SpectrumFigures figures{};
    figures.firstSample = state_.samplesTotal - samples;
    figures.segments = segments;
    std::copy(spectrum.density, spectrum.density + SPECTRUM_SHOWN_BINS, figures.density);
    for (int band = 0; band < BAND_COUNT; ++band) {
        figures.power[band] = bandPower(spectrum, BANDS[band].lowHz, BANDS[band].highHz);
    }
    figures.mains = mainsPower(spectrum);
    double share = 0.0;
    if (relativePower(figures.mains, bandPower(spectrum, MAINS_TOTAL_LOW_HZ, MAINS_TOTAL_HIGH_HZ), &share)) {
        figures.mainsShare = share;
    }
    state_.spectrum = figures;
}

void Watcher::judge() {
    SignalEvidence evidence{state_.currentWindow > 0, state_.secondsSinceSample, Writer::UNKNOWN,
                            state_.signal.data(), static_cast<int>(state_.signal.size()),
                            state_.spectrum ? state_.spectrum->mainsShare : std::nullopt};
    if (silenceHolds(evidence)) evidence.writer = writerOf(windowPath(sessionDir_, state_.currentWindow));
    state_.verdict = judgeRecording(evidence);
}

// w1's creation time is the clock's start where the file system keeps it,
// unless the signal seen at the first look would then have begun before the
// start (a copied session, whose files were made all at once): the clock
// then begins that signal's time ago. A window's times that do not read
// leave no clock.
void Watcher::workOutClock() {
    state_.clock.reset();
    if (state_.currentWindow == 0) return;
    const double now = systemSecondsNow();
    const double signal = static_cast<double>(state_.samplesTotal) / SAMPLES_PER_SECOND;
    try {
        if (!clockStart_) {
            const FileTimes w1 = readFileTimes(windowPath(sessionDir_, 1));
            clockStart_ = w1.hasCreation ? std::min(w1.created, now - signal) : now - signal;
        }
        double end = now;
        if (state_.verdict.state == RecordingState::STOPPED) {
            end = readFileTimes(windowPath(sessionDir_, state_.currentWindow)).modified;
        }
        const double clock = std::max(end - *clockStart_, 0.0);
        state_.clock = SessionClock{clock, signal, std::max(clock - signal, 0.0)};
    } catch (const SessionError&) {
    }
}
