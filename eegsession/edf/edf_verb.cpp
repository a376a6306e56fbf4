// The edf verb's command line: options to an export request, and the summary.
#include "edf/edf_verb.h"

#include <cstdio>

#include "edf/edf_annotations.h"
#include "edf/edf_export.h"
#include "frame/interruption.h"
#include "frame/messages.h"
#include "output/output_file.h"
#include "session/session_folder.h"

// Turns a parsed command line into one EDF+ export and reports what was written. edfVerb supplies
// the table entry whose run pointer is runEdf, and runEdf builds the request, hands it to
// exportEdf and prints the counts that come back. The option checks in startOption and
// channelOption throw CommandLineError, which runVerb turns into exit status 2, while a
// SessionError ends with status 1.
const VerbOption START_OPTION = {
    nullptr, "--start", "\"YYYY-MM-DD HH:MM:SS\"",
    "when the recording started, local time (default: from w1's file times)"};

const VerbOption CHANNEL_OPTION = {nullptr, "--channel", "NAME",
                                   "the electrode's site, such as Fp1 (default: EEG)"};

namespace {

int runEdf(const Invocation& invocation) {
    requireWindowFiles(invocation.sessionDir, invocation.verb->name);
    // The braces are evaluated from left to right in the order of the request's fields, so a
    // malformed --start or --channel throws here, before exportEdf is called.
    EdfExportRequest request{invocation.sessionDir, outputPath(invocation),
                             sessionFile(invocation, MARKERS_OPTION, "markers.txt"),
                             sessionFile(invocation, INTERVALS_OPTION, "intervals.txt"),
                             startOption(invocation), channelOption(invocation)};
    // From here on Ctrl+C only sets a flag; up to this point it still ends the program in the
    // default way.
    watchForInterruption();
    const EdfExportSummary summary = exportEdf(request);
    std::fprintf(summaryStreamFor(request.output), "Wrote %s: %s.\n", request.output.string().c_str(),
                 exportCounts(summary).c_str());
    return EXIT_DONE;
}

// Only a count of exactly 1 drops the "s": "0 markers", "1 marker", "2 markers".
std::string counted(long long count, const char* noun) {
    return std::to_string(count) + " " + noun + (count == 1 ? "" : "s");
}

}  // namespace

std::optional<EdfStart> startOption(const Invocation& invocation) {
    // An absent option is not an error: the empty optional leaves the start time to the exporter.
    if (!invocation.has(START_OPTION.longName)) return std::nullopt;
    const std::string& text = invocation.value(START_OPTION.longName);
    const std::optional<EdfStart> start = parseStart(text);
    if (!start) {
        throw CommandLineError{"--start '" + text +
                               "' is not a date and time YYYY-MM-DD HH:MM:SS from 1985 to 2084"};
    }
    return start;
}

std::string channelOption(const Invocation& invocation) {
    // The default label is returned without the check that a given name has to pass.
    if (!invocation.has(CHANNEL_OPTION.longName)) return DEFAULT_CHANNEL;
    const std::string& text = invocation.value(CHANNEL_OPTION.longName);
    if (!isChannelName(text)) {
        throw CommandLineError{"--channel '" + text + "' is not an electrode's name: letters, " +
                               "digits and '-' only, at most " +
                               std::to_string(MAX_CHANNEL_LENGTH)};
    }
    return text;
}

// substr(1) drops the first character of secondsText's result, so that 5820 samples at 512 per
// second read "11.3671875 s".
std::string exportCounts(const EdfExportSummary& summary) {
    return counted(summary.windows, "window") + ", " + counted(summary.samples, "sample") + " (" +
           secondsText(summary.samples).substr(1) + " s), " +
           counted(static_cast<long long>(summary.markers), "marker") + ", " +
           counted(static_cast<long long>(summary.intervals), "interval");
}

// The values follow the order of Verb's fields; operand is left out and so keeps its default,
// "SESSION_DIR".
Verb edfVerb() {
    return Verb{"edf",
                "the recording as EDF+ (signal, intervals and markers)",
                "Writes the session's windows window_files/w1, w2, ... as one EDF+C file: one\n"
                "EEG signal at 512 Hz in uV, each sample stored as its raw count, in data records\n"
                "of 1 s, with the intervals and the markers as annotations; BAD_padding marks the\n"
                "zeros after the signal's end in the last record. markers.txt and intervals.txt\n"
                "of SESSION_DIR are used when they exist.",
                "session.edf",
                {OUTPUT_OPTION, MARKERS_OPTION, INTERVALS_OPTION, START_OPTION, CHANNEL_OPTION},
                runEdf};
}
