// Reads the intervals first (a bad record stops the run before any work),
// streams the windows into both tables and renames both files only when the
// last window is done; an interruption or a failure leaves neither.
#include "bands/bands_verb.h"

#include <cstdio>

#include "bands/bands_tsv.h"
#include "bands/window_stream.h"
#include "frame/interruption.h"
#include "frame/messages.h"
#include "output/output_file.h"
#include "session/window_reader.h"

namespace fs = std::filesystem;

namespace {

void writeText(OutputFile* output, const std::string& text) { output->write(text.data(), text.size()); }

int runBands(const Invocation& invocation) {
    const SessionFile intervalsFile = sessionFile(invocation, INTERVALS_OPTION, "intervals.txt");
    const std::vector<IntervalRecord> records =
        readIntervalsIfThere(intervalsFile).value_or(std::vector<IntervalRecord>{});
    const fs::path windowsTarget = outputPath(invocation);
    const fs::path intervalsTarget = intervalsOutputPath(windowsTarget);
    const fs::path windowFolder = windowPath(invocation.sessionDir, 1).parent_path();
    sessionWindowCount(invocation.sessionDir);
    for (const fs::path& target : {windowsTarget, intervalsTarget}) {
        refuseOutputOntoInputs(target, {intervalsFile.path}, {windowFolder});
    }
    watchForInterruption();
    OutputFile windowsOutput(windowsTarget);
    OutputFile intervalsOutput(intervalsTarget);
    writeText(&windowsOutput, windowHeader());
    IntervalSpans spans = emptySpans(records);
    long long lines = 0;
    const int windowFiles = streamWindows(invocation.sessionDir, [&](const WindowFigures& figures, const Spectrum&) {
        writeText(&windowsOutput, windowLine(figures));
        addToSpans(&spans, records, figures);
        ++lines;
    });
    writeText(&intervalsOutput, intervalHeader());
    for (std::size_t k = 0; k < records.size(); ++k) {
        writeText(&intervalsOutput, intervalLine(static_cast<long long>(k) + 1, records[k], spans.intervals[k]));
    }
    writeText(&intervalsOutput, allWindowsLine(windowFiles, spans.all));
    stopIfInterrupted();
    windowsOutput.commit();
    intervalsOutput.commit();
    std::fprintf(summaryStreamFor(windowsTarget), "Wrote %s: %lld window%s, %lld with a spectrum; %s: %zu interval%s.\n",
                 windowsTarget.string().c_str(), lines, lines == 1 ? "" : "s", spans.all.windows,
                 intervalsTarget.string().c_str(), records.size(), records.size() == 1 ? "" : "s");
    return EXIT_DONE;
}

}  // namespace

fs::path intervalsOutputPath(const fs::path& output) {
    fs::path name = output.stem();
    name += "-intervals";
    name += output.extension();
    return output.parent_path() / name;
}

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
                "intervals file and then all windows: the mean bands and the shares of the mean\n"
                "total. Both are tab-separated with a header line; n/a marks what is not there.",
                "bands.tsv",
                {OUTPUT_OPTION, INTERVALS_OPTION},
                runBands};
}
