// Feeds any bytes to the view's reader of TAV_statistics.txt. Beyond what the
// sanitizers catch: a report that reads holds interval lines numbered from 1
// and then none or all three summary lines; one that does not names a line
// of the file.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "session/report_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    SessionReport report{};
    ReportFailure failure{};
    if (!parseReport(bytes, &report, &failure)) {
        if (failure.line < 1 || failure.what.empty()) std::abort();
        return 0;
    }
    std::size_t summaries = 0;
    for (const ReportRow& row : report.rows) {
        if (row.summary) {
            ++summaries;
        } else if (summaries != 0 || row.number < 1) {
            std::abort();
        }
    }
    if (summaries != 0 && summaries != 3) std::abort();
    return 0;
}
