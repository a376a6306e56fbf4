// Sines are computed from the sample's time in the whole session, so that
// consecutive windows continue one signal.
#include "signal_windows.h"

#include <cmath>

#include "process_runner.h"
#include "session_fixture.h"

namespace eegtest {

namespace {

// Equal to 225 / 1024 and so exact in a double; 50 uV is 227.56 counts and becomes 228.
const double kMicrovoltsPerCount = 0.2197265625;

}  // namespace

std::vector<std::int16_t> signalCounts(const SignalContent& content, int window, int samples) {
    std::vector<std::int16_t> counts(static_cast<std::size_t>(samples));
    const double pi = 3.14159265358979323846;
    for (int i = 0; i < samples; ++i) {
        // A window's start depends on its number alone: window 2 begins at 5120 / 512 = 10 s even
        // if window 1 was written with fewer lines.
        const double t = ((window - 1) * 5120.0 + i) / 512.0;
        double microvolts = content.offsetMicrovolts;
        for (const Sine& sine : content.sines) {
            microvolts += sine.microvolts * std::sin(2.0 * pi * sine.hz * t);
        }
        double count = std::round(microvolts / kMicrovoltsPerCount);
        if (content.noiseDivisor != 0) count += sampleCount(window, i) / content.noiseDivisor;
        // Nothing clamps the value here, so the content must stay within 16 bits, about 7200 uV to
        // either side, noise included.
        counts[static_cast<std::size_t>(i)] = static_cast<std::int16_t>(count);
    }
    return counts;
}

void writeSignalWindow(const std::filesystem::path& session, const SignalContent& content,
                       int window, int lines) {
    // A folder that is already there is no error, which lets writeSignalWindows call this once per
    // window.
    std::filesystem::create_directories(session / "window_files");
    std::string text;
    for (const std::int16_t count : signalCounts(content, window, lines)) {
        text += recorderText(count) + "\t0\n";
    }
    writeFile(session / "window_files" / ("w" + std::to_string(window)), text);
}

void writeSignalWindows(const std::filesystem::path& session, const SignalContent& content,
                        const std::vector<int>& lines) {
    for (std::size_t w = 0; w < lines.size(); ++w) {
        writeSignalWindow(session, content, static_cast<int>(w) + 1, lines[w]);
    }
}

}  // namespace eegtest
