// w1's origin through file_times.h and its first line, read anew at every
// call: the recorder may have started over since the last.
#include "session/recording_identity.h"

#include "session/file_head.h"
#include "session/file_times.h"
#include "session/window_reader.h"

namespace {

const std::size_t LONGEST_FIRST_LINE = 64;

std::string firstLineOf(const std::filesystem::path& w1) {
    std::string line = readFileHead(w1, LONGEST_FIRST_LINE);
    const std::size_t end = line.find('\n');
    if (end == std::string::npos) return std::string();
    line.erase(end);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    for (char& c : line) {
        if (static_cast<unsigned char>(c) < 0x20) c = ' ';
    }
    return line;
}

}  // namespace

std::string recordingIdentity(const std::filesystem::path& sessionDir) {
    const std::filesystem::path w1 = windowPath(sessionDir, 1);
    const std::string line = firstLineOf(w1);
    if (line.empty()) return std::string();
    const std::string origin = fileOriginText(w1);
    if (origin.empty()) return std::string();
    return "w1 " + origin + ", first line " + line;
}
