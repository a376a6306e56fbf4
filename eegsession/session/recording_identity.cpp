// w1's creation time through file_times.h and its first line, read anew at
// every call: the recorder may have started over since the last.
#include "session/recording_identity.h"

#include <cmath>
#include <cstdio>
#include <ctime>

#include "frame/messages.h"
#include "session/file_times.h"
#include "session/window_reader.h"

namespace {

const int LONGEST_FIRST_LINE = 64;

std::string firstLineOf(const std::filesystem::path& w1) {
    std::FILE* file = std::fopen(w1.string().c_str(), "rb");
    if (file == nullptr) return std::string();
    char bytes[LONGEST_FIRST_LINE];
    const std::size_t got = std::fread(bytes, 1, sizeof bytes, file);
    std::fclose(file);
    std::string line(bytes, got);
    const std::size_t end = line.find('\n');
    if (end == std::string::npos) return std::string();
    line.erase(end);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    for (char& c : line) {
        if (static_cast<unsigned char>(c) < 0x20) c = ' ';
    }
    return line;
}

std::string utcText(double seconds) {
    const double whole = std::floor(seconds);
    const std::time_t time = static_cast<std::time_t>(whole);
    const std::tm* utc = std::gmtime(&time);
    if (utc == nullptr) return "at an unknown time";
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d.%06d UTC", utc->tm_year + 1900,
                  utc->tm_mon + 1, utc->tm_mday, utc->tm_hour, utc->tm_min, utc->tm_sec,
                  static_cast<int>(std::floor((seconds - whole) * 1e6)));
    return text;
}

}  // namespace

std::string recordingIdentity(const std::filesystem::path& sessionDir) {
    const std::filesystem::path w1 = windowPath(sessionDir, 1);
    const std::string line = firstLineOf(w1);
    if (line.empty()) return std::string();
    std::string made = "at an unknown time";
    try {
        const FileTimes times = readFileTimes(w1);
        if (times.hasCreation) made = utcText(times.created);
    } catch (const SessionError&) {
        return std::string();
    }
    return "w1 made " + made + ", first line " + line;
}
