// The session whose two tables every build writes to the same bytes, kept in
// golden/: three windows (the last too short for a segment) of sines and noise, and an
// intervals file of odd records. The process tests compare the tables with
// golden/; the SciPy check reads the same session.
#pragma once

#include <filesystem>
#include <vector>

#include "signal_windows.h"

namespace eegtest {

// What its windows hold, and their lines.
SignalContent bandsSessionContent();
const std::vector<int>& bandsSessionLines();

void writeBandsSession(const std::filesystem::path& session);

}  // namespace eegtest
