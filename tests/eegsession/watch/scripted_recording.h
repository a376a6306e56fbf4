// A recording written as the recorder writes it, for the page's states: its
// first seconds written at once, then, once started, the window held open for
// writing by a thread of the test and samples of a chosen kind appended in
// blocks of 64 at their real pace, until told to pause or to close. Start it
// after the watch, so that the watch inherits no handle of it. What each
// kind of signal holds is in scripted_recording.cpp.
#pragma once

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>

namespace watchtest {

enum class SignalKind { GOOD, FLAT, SATURATED, MAINS, BLINKS };

// The count of sample n of a signal of this kind.
int scriptedCount(SignalKind kind, long long n);

class ScriptedRecording {
  public:
    // Writes `seconds` of signal into session/window_files at once and closes
    // the window.
    ScriptedRecording(std::filesystem::path session, SignalKind kind, double seconds);
    // Opens the window again and goes on at 512 samples a second.
    void start();
    ~ScriptedRecording();  // closes
    ScriptedRecording(const ScriptedRecording&) = delete;
    ScriptedRecording& operator=(const ScriptedRecording&) = delete;

    // No more samples; the window stays open for writing, as while the
    // recorder drops poor signal.
    void pause();
    // The window closed and the writer gone, as when the recorder stopped.
    void close();

  private:
    void open(const char* mode);
    void write(int count);
    void run();

    std::filesystem::path session_;
    SignalKind kind_;
    std::FILE* file_ = nullptr;
    int window_ = 0;
    long long written_ = 0;
    std::atomic<bool> paused_{false};
    std::atomic<bool> closing_{false};
    std::thread thread_;
};

}  // namespace watchtest
