// The bands verb's command line: options to a request, and the summary.
#include "bands/bands_verb.h"

#include <cstdio>

#include "bands/bands_tables.h"
#include "bands/rejection_option.h"
#include "frame/interruption.h"
#include "frame/messages.h"
#include "output/output_file.h"
#include "session/session_folder.h"

namespace {

// Zero takes the plural too: "0 windows", "1 window".
const char* plural(long long count) { return count == 1 ? "" : "s"; }

// Checks the folder, builds the request from the options, writes both tables and reports them.
// Errors are not caught here, so a failed run leaves by exception and prints no summary.
int runBands(const Invocation& invocation) {
    requireWindowFiles(invocation.sessionDir, invocation.verb->name);
    // The values are matched to BandsRequest's fields by position, so a reordering there must be
    // repeated here.
    const BandsRequest request{invocation.sessionDir, outputPath(invocation),
                               sessionFile(invocation, INTERVALS_OPTION, "intervals.txt"),
                               rejectionLimit(invocation)};
    // Comes before the long work starts, since writeBandTables reports an interruption by throwing
    // SessionError.
    watchForInterruption();
    const BandsSummary summary = writeBandTables(request);
    // The count is a size_t, while the format below reads it with %lld, which needs a long long.
    const long long intervals = static_cast<long long>(summary.intervals);
    // The stream depends on where the table itself goes. The temporary path strings live until the
    // call returns, so their c_str() pointers hold for the print.
    std::fprintf(summaryStreamFor(request.output),
                 "Wrote %s: %lld window%s, %lld with a spectrum; %s: %lld interval%s.\n",
                 request.output.string().c_str(), summary.windows, plural(summary.windows),
                 summary.spectra, summary.intervalsOutput.string().c_str(), intervals,
                 plural(intervals));
    return EXIT_DONE;
}

}  // namespace

// The help text repeats the segment length, overlap, band edges and column names as plain words,
// so a change to any of them in the code has to be made here as well. The last two entries are the
// options the verb takes and the function that runs it.
Verb bandsVerb() {
    return Verb{"bands",
                "what the signal holds: band powers per window and per interval",
                "Computes each window's spectrum as Welch's (periodic Hann segments of 2 s\n"
                "overlapping by half, each segment's mean removed, a one-sided density in\n"
                "uV^2/Hz) and writes, per window that holds samples, the power of delta [1, 4),\n"
                "theta [4, 8), alpha [8, 13), beta [13, 30), gamma [30, 45) and total [1, 45) Hz\n"
                "in uV^2, their shares of the total, the peak-to-peak amplitude in uV and mains\n"
                "power ([49, 51) and [59, 61) Hz). Beside it, bands-intervals.tsv (with -o, the\n"
                "file's name with -intervals before its extension) gives every interval of the\n"
                "intervals file and then the whole recording, each from the spectrum of its own\n"
                "samples: those from second start to second end of the signal kept, the windows\n"
                "laid end to end, cut at the recording's end. Both are tab-separated with a\n"
                "header line; n/a marks what is not there. intervals.txt of SESSION_DIR is used\n"
                "when it exists. With --reject UV, a segment whose peak to peak exceeds UV\n"
                "microvolts is left out of every spectrum it belongs to; segments counts those\n"
                "kept, and bands-intervals.tsv's segments_rejected those left out.",
                "bands.tsv",
                {OUTPUT_OPTION, INTERVALS_OPTION, REJECT_OPTION},
                runBands};
}
