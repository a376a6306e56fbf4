// The golden session's content, in one place for both of its tests.
#include "bands_session.h"

#include "process_runner.h"
#include "signal_windows.h"

namespace eegtest {

SignalContent bandsSessionContent() { return {{{10, 40}, {6.5, 12}, {21, 8}, {50, 5}}, 3, 4}; }

const std::vector<int>& bandsSessionLines() {
    static const std::vector<int> lines = {5120, 5120, 700};
    return lines;
}

void writeBandsSession(const std::filesystem::path& session) {
    writeSignalWindows(session, bandsSessionContent(), bandsSessionLines());
    writeFile(session / "intervals.txt",
              "0 20 1 1 0 0 eyes \"closed\"\tcaf\xE9\r\n"
              "10 40 2 1 0 0 the rest\r\n"
              "30 20 0 0 0 0 backwards\r\n");
}

}  // namespace eegtest
