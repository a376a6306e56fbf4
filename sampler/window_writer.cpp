// The window writer polls one packet at a time. Window k is closed before
// window k+1 is created, which is how the companion knows a window is complete.
// Within a window, the lines reach the disk every SAMPLES_PER_FLUSH samples
// and when the signal turns poor, so a live reader sees the signal as it comes.
#include "window_writer.h"

#include <cstdio>

#include "file_close.h"
#include "headset.h"
#include "platform.h"

namespace {

struct WindowFile {
    std::FILE* file;
    int window;
    int samplesInWindow;
    char path[64];
    int pathLength;
};

bool openWindow(WindowFile* current, int window) {
    current->window = window;
    current->samplesInWindow = 0;
    const int length = formatWindowPath(current->path, sizeof current->path, window);
    const int capacity = static_cast<int>(sizeof current->path) - 1;
    current->pathLength = length < 0 ? 0 : (length > capacity ? capacity : length);
    current->file = std::fopen(current->path, "w");
    if (current->file == nullptr) {
        std::printf("Sampler: Unable to open window file %.*s for writing.\n", current->pathLength,
                    current->path);
        return false;
    }
    return true;
}

bool closeWindow(WindowFile* current) {
    const bool closed = closeChecked(current->file);
    current->file = nullptr;
    if (!closed) {
        std::printf("Sampler: Unable to close window file %.*s after writing.\n",
                    current->pathLength, current->path);
        return false;
    }
    return true;
}

// A figure that is not a number or does not fit an int cannot be trusted: poor.
bool isPoorSignal(float quality) {
    if (!(quality > -2147483648.0f && quality < 2147483648.0f)) return true;
    return static_cast<int>(quality) >= POOR_SIGNAL_LEVEL;
}

}  // namespace

// The product with 10^6 is single precision, as the headset's documentation
// gives it.
double toMicrovolts(float raw) {
    const float scaled = raw * 1000000.0f;
    return static_cast<double>(scaled) * 0.000439453125 / 2000.0;
}

void writeSampleLine(std::FILE* window, double microvolts) {
    std::fprintf(window, "%4.2f\t%d\n", microvolts, 0);
}

Acquisition acquireWindows(int connectionId) {
    WindowFile current;
    if (!openWindow(&current, 1)) return Acquisition::Failed;
    bool poorSignal = false;
    while (!interruptRequested()) {
        if (TG_ReadPackets(connectionId, 1) != 1) continue;
        if (TG_GetValueStatus(connectionId, VALUE_RAW_SAMPLE) == 0) continue;
        if (current.samplesInWindow == WINDOW_SAMPLES) {
            if (!closeWindow(&current)) return Acquisition::Failed;
            if (!openWindow(&current, current.window + 1)) return Acquisition::Failed;
        }
        if (isPoorSignal(TG_GetValue(connectionId, VALUE_SIGNAL_QUALITY))) {
            if (!poorSignal) {
                std::printf("Sampler: Poor signal\n");
                flushWindow(current.file);
            }
            poorSignal = true;
            continue;
        }
        if (poorSignal) std::printf("Sampler: Signal resolved\n");
        poorSignal = false;
        ++current.samplesInWindow;
        writeSampleLine(current.file, toMicrovolts(TG_GetValue(connectionId, VALUE_RAW_SAMPLE)));
        if (current.samplesInWindow % SAMPLES_PER_FLUSH == 0) flushWindow(current.file);
    }
    return closeWindow(&current) ? Acquisition::Interrupted : Acquisition::Failed;
}
