// The scripted recordings' signals, in counts of 0.2197 uV: a good one of
// about 100 uV peak to peak (10 Hz and 6 Hz), a flat line at 0, the good one
// with 8 % of every second at the converter's top, 60 uV of 50 Hz over a
// little of the good one, and the good one with a 300 uV blink every 1.5 s.
#include "scripted_recording.h"

#include <chrono>
#include <cmath>

#include "session_fixture.h"

namespace watchtest {

namespace {

const double PI = 3.14159265358979323846;
const double COUNTS_PER_UV = 1024.0 / 225.0;

double goodUv(double t) { return 30.0 * std::sin(2 * PI * 10.0 * t) + 15.0 * std::sin(2 * PI * 6.0 * t + 1.0); }

}  // namespace

int scriptedCount(SignalKind kind, long long n) {
    const double t = static_cast<double>(n) / 512.0;
    double uv = goodUv(t);
    switch (kind) {
        case SignalKind::GOOD: break;
        case SignalKind::FLAT: uv = 0.0; break;
        case SignalKind::SATURATED:
            if (n % 512 < 40) return 32767;
            break;
        case SignalKind::MAINS: uv = 0.2 * uv + 60.0 * std::sin(2 * PI * 50.0 * t); break;
        case SignalKind::BLINKS: {
            const double fromPeak = std::fmod(t, 1.5) - 0.75;
            uv += 300.0 * std::exp(-fromPeak * fromPeak / 0.01);
            break;
        }
    }
    return static_cast<int>(std::lround(uv * COUNTS_PER_UV));
}

ScriptedRecording::ScriptedRecording(std::filesystem::path session, SignalKind kind, double seconds)
    : session_(std::move(session)), kind_(kind) {
    std::filesystem::create_directories(session_ / "window_files");
    write(static_cast<int>(seconds * 512));
    if (file_ != nullptr) std::fclose(file_);
    file_ = nullptr;
}

void ScriptedRecording::start() {
    if (window_ > 0 && written_ % 5120 != 0) open("a");
    thread_ = std::thread([this] { run(); });
}

void ScriptedRecording::open(const char* mode) {
    file_ = std::fopen((session_ / "window_files" / ("w" + std::to_string(window_))).string().c_str(), mode);
}

ScriptedRecording::~ScriptedRecording() { close(); }

void ScriptedRecording::pause() { paused_ = true; }

void ScriptedRecording::close() {
    closing_ = true;
    if (thread_.joinable()) thread_.join();
    if (file_ != nullptr) std::fclose(file_);
    file_ = nullptr;
}

// As the recorder does: a full window closed before the next is made, the
// lines flushed every 64.
void ScriptedRecording::write(int count) {
    for (int k = 0; k < count; ++k) {
        if (file_ == nullptr || written_ % 5120 == 0) {
            if (file_ != nullptr) std::fclose(file_);
            ++window_;
            open("w");
            if (file_ == nullptr) return;
        }
        std::fputs((eegtest::recorderText(scriptedCount(kind_, written_)) + "\t0\n").c_str(), file_);
        ++written_;
    }
    std::fflush(file_);
}

void ScriptedRecording::run() {
    auto next = std::chrono::steady_clock::now();
    while (!closing_) {
        next += std::chrono::milliseconds(125);
        std::this_thread::sleep_until(next);
        if (!paused_ && !closing_) write(64);
    }
}

}  // namespace watchtest
