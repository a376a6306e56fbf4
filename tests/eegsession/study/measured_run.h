// A run of the built program whose peak memory the system itself accounts:
// the child's maximum resident set from wait4 on POSIX, its peak working set
// from the process memory counters on Windows. For the tests that feed the
// study hostile files and bound what they cost, never how long they take.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace eegtest {

struct MeasuredRun {
    int status;
    std::string out;
    std::string err;
    long long peakBytes;  // -1 where the system said nothing
};

MeasuredRun runMeasured(const std::filesystem::path& program, const std::filesystem::path& folder,
                        const std::vector<std::string>& arguments);

}  // namespace eegtest
