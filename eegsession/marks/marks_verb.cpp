// The marks verb's command line, its checks, the write and the table.
#include "marks/marks_verb.h"

#include <cstdio>
#include <system_error>

#include "frame/interruption.h"
#include "frame/messages.h"
#include "marks/intervals_from_marks.h"
#include "output/output_file.h"
#include "session/marks_table.h"
#include "session/recording_identity.h"
#include "session/session_folder.h"
#include "session/window_reader.h"
#include "types.h"

namespace fs = std::filesystem;

namespace {

// With no value name this is a flag, so refuseExisting asks has() whether it was given and never
// reads a value.
const VerbOption REPLACE_OPTION = {nullptr, "--replace", nullptr,
                                   "replace an existing intervals file"};

// Windows before the last count as full, and only the last one's lines are counted: three windows
// give 2 * WINDOW_SAMPLES plus the lines of the third. `windows` must be at least 1. The cast
// comes before the multiplication so that the product is formed in long long, not int.
long long samplesOf(const fs::path& sessionDir, int windows) {
    return static_cast<long long>(windows - 1) * WINDOW_SAMPLES +
           countLines(windowPath(sessionDir, windows));
}

// Fails when the marks file is missing, but merely notes an unfinished line or lines of other
// recordings, so that one folder can hold the marks of several recordings and still be used.
MarkHistory readHistory(const fs::path& marksPath, const fs::path& sessionDir) {
    std::error_code error;
    if (!fs::exists(marksPath, error)) {
        failOn(marksPath.string(), "not found: eegsession watch --conditions writes it while recording");
    }
    const MarksFile file = readMarksFile(marksPath);
    if (file.unfinishedLine > 0) {
        printNote(marksPath.string() + ":" + std::to_string(file.unfinishedLine) +
                  ": has no line end, a write cut short that was never acknowledged; left out");
    }
    // The identity is taken from the session folder as it is now, which decides the lines that
    // count as this recording's.
    const MarkHistory history = historyOf(file, recordingIdentity(sessionDir));
    if (history.otherRecordingLines > 0) {
        printNote(std::to_string(history.otherRecordingLines) + " line" +
                  (history.otherRecordingLines == 1 ? "" : "s") + " of " + marksPath.string() +
                  " belong to other recordings in this folder; left out");
    }
    return history;
}

void refuseExisting(const fs::path& target, const Invocation& invocation) {
    std::error_code error;
    // symlink_status looks at the link itself, so a link whose target is gone also counts as
    // existing and needs --replace.
    if (fs::exists(fs::symlink_status(target, error)) && !invocation.has(REPLACE_OPTION.longName)) {
        failOn(target.string(), "exists already; give --replace to replace it");
    }
}

void printTable(std::FILE* out, const fs::path& target, const MarkedIntervals& result) {
    std::fprintf(out, "Wrote %s: %zu interval%s.\n", target.string().c_str(), result.intervals.size(),
                 result.intervals.size() == 1 ? "" : "s");
    std::fprintf(out, "%3s %7s %7s %7s %8s  %s\n", "#", "start", "end", "length", "markers", "condition");
    for (const MarkedInterval& interval : result.intervals) {
        // Turned into text first, so that "never" can stand in the same column as the counts.
        const std::string markers = interval.entered ? std::to_string(interval.markers) : "never";
        std::fprintf(out, "%3d %7lld %7lld %7lld %8s  %s\n", interval.number, interval.startSeconds,
                     interval.endSeconds, interval.endSeconds - interval.startSeconds,
                     markers.c_str(), interval.condition.c_str());
    }
}

// Everything that can refuse the job comes before the OutputFile is created: the window files, the
// output path, the marks, the number of intervals and an existing target. A new check belongs
// above that point too, so that a refused run leaves the target as it was.
int runMarks(const Invocation& invocation) {
    const int windows = requireWindowFiles(invocation.sessionDir, invocation.verb->name);
    const fs::path marksPath = inSession(invocation, MARKS_FILE_NAME);
    const fs::path target = outputPath(invocation);
    refuseOutputOntoInputs(target, {marksPath}, {inSession(invocation, "window_files")});
    watchForInterruption();
    const MarkHistory history = readHistory(marksPath, invocation.sessionDir);
    const MarkedIntervals result = intervalsOfMarks(history, samplesOf(invocation.sessionDir, windows));
    // Printed before the checks below, so that when no interval is left the notes have already
    // told why each span was dropped.
    for (const std::string& note : result.notes) printNote(note);
    if (result.intervals.empty()) {
        failOn(marksPath.string(), "holds no marked span of the recording in window_files/; nothing written");
    }
    // The limit applies to the intervals as written, including those the analyser would never
    // enter.
    if (result.intervals.size() > static_cast<std::size_t>(MAX_INTERVALS)) {
        failOn(marksPath.string(), "gives " + std::to_string(result.intervals.size()) +
                                       " intervals; the analyser takes at most " +
                                       std::to_string(MAX_INTERVALS) + "; nothing written");
    }
    // Asked only once there is something to write, so a problem with the marks is reported ahead
    // of an existing target.
    refuseExisting(target, invocation);
    OutputFile output(target);
    const std::string text = intervalsText(result.intervals);
    output.write(text.data(), text.size());
    // The last point at which Ctrl+C still stops the job: the throw skips commit(), and the output
    // goes out of scope uncommitted.
    stopIfInterrupted();
    output.commit();
    // Comes after commit(), so "Wrote" is not printed for a write that failed. The stream is
    // chosen by the target.
    printTable(summaryStreamFor(target), target, result);
    return EXIT_DONE;
}

}  // namespace

// "intervals.txt" is the name outputPath falls back on in SESSION_DIR when -o is not given.
// `operand` is not listed and keeps its default.
Verb marksVerb() {
    return Verb{"marks",
                "the conditions marked live with watch, as the analyser's intervals file",
                "Reads marks.tsv, which eegsession watch --conditions writes while recording,\n"
                "takes the lines of the recording now in window_files/, applies the undos and\n"
                "writes one interval a marked span: its start rounded up and its end rounded\n"
                "down to whole seconds of signal, so that no second outside the condition is\n"
                "in it. A span still running at the end ends at the last sample; a span with\n"
                "no whole second is left out. An existing intervals file is kept unless\n"
                "--replace is given; then it is replaced whole.",
                "intervals.txt",
                {OUTPUT_OPTION, REPLACE_OPTION},
                runMarks};
}
