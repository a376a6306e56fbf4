// Reads the intervals first (a bad record stops the run before any work),
// then streams the windows into the windows' table while the intervals'
// sums grow; the intervals' table is written once the windows are done,
// when the recording's end, where intervals are cut, is known.
#include "bands/bands_tables.h"

#include "bands/bands_tsv.h"
#include "bands/window_stream.h"
#include "formats/number_text.h"
#include "frame/interruption.h"
#include "frame/messages.h"
#include "output/output_file.h"
#include "session/window_reader.h"
#include "session/window_times.h"

namespace fs = std::filesystem;

namespace {

void writeText(OutputFile* output, const std::string& text) { output->write(text.data(), text.size()); }

// A device or a pipe has no folder of its own for the intervals table to sit
// in beside it (as root, /dev/stdout-intervals would land among the devices).
void refuseOutputThatIsNoFile(const fs::path& output) {
    // With an error code, fs::status reports failure without throwing. A path that doesn't exist
    // yet, or whose status can't be read, counts as not existing here and passes; a symlink is
    // judged by what it points to.
    std::error_code error;
    const fs::file_status status = fs::status(output, error);
    if (fs::exists(status) && !fs::is_regular_file(status)) {
        failOn(output.string(), "is not a file; the intervals table is written beside the "
                                "output, so -o names a file");
    }
}

std::string secondsOfSamples(long long samples) {
    return numberText(static_cast<double>(samples) / SAMPLING_HZ);
}

// Entry k of the records and entry k of the spans describe the same interval, so the two lists
// must stay in the same order and of the same length.
void noteCutIntervals(const SessionFile& file, const std::vector<IntervalRecord>& records,
                      const IntervalSpans& spans) {
    const std::string end = secondsOfSamples(spans.all.range.end);
    for (std::size_t k = 0; k < records.size(); ++k) {
        const SpanFigures& span = spans.intervals[k];
        if (!span.cut) continue;
        const std::string where = file.path.string() + ":" + std::to_string(records[k].line) +
                                  ": interval " + std::to_string(k + 1) + " ";
        // A cut span with equal ends holds no samples. With a recording of 51200 samples, a span
        // 51200 to 51200 "starts at" the end, 51300 to 51300 "starts after" it, and 51000 to 51200
        // keeps 200 samples and takes the other branch.
        if (span.range.end == span.range.first) {
            const char* const how =
                span.range.first == spans.all.range.end ? "starts at" : "starts after";
            printNote(where + how + " the recording's end at " + end + " s; it has no samples");
        } else {
            printNote(where + "runs past the recording's end at " + end +
                      " s; its figures are those of its " +
                      std::to_string(span.range.end - span.range.first) + " samples up to there");
        }
    }
}

}  // namespace

// Only the last extension moves behind the suffix: out/day.1.tsv gives out/day.1-intervals.tsv,
// and a bare name without extension gives name-intervals.
fs::path intervalsOutputPath(const fs::path& output) {
    fs::path name = output.stem();
    name += "-intervals";
    name += output.extension();
    return output.parent_path() / name;
}

BandsSummary writeBandTables(const BandsRequest& request) {
    // Without a list of intervals the records are empty, and the intervals table still gets its
    // header and the whole recording's line.
    const std::vector<IntervalRecord> records =
        readIntervalsIfThere(request.intervals).value_or(std::vector<IntervalRecord>{});
    refuseOutputThatIsNoFile(request.output);
    const fs::path intervalsTarget = intervalsOutputPath(request.output);
    const RecordingClock clock =
        readRecordingClock(request.sessionDir, sessionWindowCount(request.sessionDir));
    const fs::path windowFolder = windowPath(request.sessionDir, 1).parent_path();
    // Both targets are checked before either is opened, since the derived name can hit an input
    // too: output rec.tsv with intervals read from rec-intervals.tsv.
    for (const fs::path& target : {request.output, intervalsTarget}) {
        refuseOutputOntoInputs(target, {request.intervals.path}, {windowFolder});
    }
    OutputFile windowsOutput(request.output);
    OutputFile intervalsOutput(intervalsTarget);
    writeText(&windowsOutput, windowHeader());
    SpanTally tally(records, request.rejectAbove);
    long long lines = 0;
    long long spectra = 0;
    const int windowFiles = streamWindows(
        request.sessionDir,
        [&](const WindowFigures& figures, const Spectrum&, const WindowSamples& samples) {
            // Windows count from 1 and the clock's entries from 0, so window 1 takes entry 0.
            const std::size_t k = static_cast<std::size_t>(figures.window) - 1;
            writeText(&windowsOutput, windowLine(figures, clock.windows[k]));
            tally.addWindow(samples);
            ++lines;
            // Adds 1 when the window has at least one segment; a window without a spectrum still
            // gets its line.
            spectra += figures.segments > 0;
        },
        request.rejectAbove);
    if (lines == 0) {
        failOn(windowPath(request.sessionDir, windowFiles).string(),
               "holds no samples; there is nothing to analyse");
    }
    const IntervalSpans spans = tally.finish();
    writeText(&intervalsOutput, intervalHeader());
    for (std::size_t k = 0; k < records.size(); ++k) {
        writeText(&intervalsOutput,
                  intervalLine(static_cast<long long>(k) + 1, records[k], spans.intervals[k]));
    }
    writeText(&intervalsOutput, wholeRecordingLine(spans.all));
    // The last stop before the commits: both tables are fully written by now, and neither is
    // committed until this returns.
    stopIfInterrupted();
    windowsOutput.commit();
    intervalsOutput.commit();
    noteCutIntervals(request.intervals, records, spans);
    return BandsSummary{intervalsTarget, lines, spectra, records.size()};
}
