// Reads the session's files, draws the page and writes it through an
// OutputFile, then prints one summary line. The page names the files by
// their names alone, so the same session gives the same bytes wherever it
// lies and on either system.
#include "view/view.h"

#include <cstdio>
#include <optional>
#include <system_error>

#include "frame/messages.h"
#include "output/output_file.h"
#include "session/report_reader.h"
#include "session/session_folder.h"
#include "session/session_input.h"
#include "session/window_reader.h"
#include "view/page.h"
#include "view/signal_columns.h"

namespace fs = std::filesystem;

// Turns a session folder into one HTML page. runView settles which files to use, reads them into a
// PageInput, renders the page in memory and opens the output only after that, so a failed read or
// rendering leaves the output alone. The markers are demanded, while a report or windows that are
// not there come back as an empty optional and their part of the input stays unset. viewVerb hands
// runView to the program together with its help text and options.
const VerbOption REPORT_OPTION = {
    nullptr, "--report", "FILE",
    "the analyser's report (default: TAV_statistics.txt in SESSION_DIR)"};

namespace {

// UTF-8 on either system, whatever encoding the system's own paths use.
std::string shownName(const fs::path& path) { return path.filename().u8string(); }

// The path is made absolute first, so that an empty argument or "." still yields a real name. On
// POSIX, "." in /data/s1 becomes /data/s1/. and then, made normal, /data/s1/, whose last part is
// empty.
std::string sessionName(const Invocation& invocation) {
    std::error_code error;
    fs::path folder =
        fs::absolute(invocation.sessionDir.empty() ? fs::path(".") : invocation.sessionDir, error)
            .lexically_normal();
    // A path that ends in a separator has no file name; its parent is the same folder without the
    // separator, so /data/s1/ gives s1.
    if (!folder.has_filename()) folder = folder.parent_path();
    const std::string name = folder.filename().u8string();
    // A root folder has no name even then, and is shown by its whole path.
    return name.empty() ? folder.u8string() : name;
}

std::vector<float> requiredMarkers(const SessionFile& file) {
    std::error_code error;
    // Only a file not marked as named is looked for first; a named one goes straight to the
    // reader. With the error code, exists() does not throw, and a failed query counts as not
    // found.
    if (!file.named && !fs::exists(file.path, error)) {
        failOn(file.path.string(), "not found: a session's page needs its markers file");
    }
    return readMarkers(file.path);
}

// The same test as for the markers, but absence is only noted: the empty result makes runView keep
// the default thresholds and leave the report out.
std::optional<SessionReport> reportIfThere(const SessionFile& file) {
    std::error_code error;
    if (!file.named && !fs::exists(file.path, error)) {
        printNote(file.path.string() +
                  " not found; skipped (thresholds are the analyser's defaults)");
        return std::nullopt;
    }
    return readReport(file.path);
}

std::vector<PageInterval> pageIntervals(const std::vector<IntervalRecord>& records) {
    std::vector<PageInterval> intervals;
    for (std::size_t k = 0; k < records.size(); ++k) {
        // Intervals are numbered from 1 by their place in the file, so the first record, k = 0, is
        // interval 1. The order must stay that of the records, which readPageSignal is given too.
        intervals.push_back(PageInterval{static_cast<long long>(k) + 1, records[k].startSeconds,
                                         records[k].endSeconds, records[k].description});
    }
    return intervals;
}

// The spectra of the windows when there are any; otherwise the page says
// that its signal panel needs them.
std::optional<PageSignal> signalIfThere(const Invocation& invocation,
                                        const std::vector<IntervalRecord>& records) {
    // Leaves before readPageSignal, which requires the first window to be there.
    if (countWindows(invocation.sessionDir) == 0) return std::nullopt;
    return readPageSignal(invocation.sessionDir, records);
}

int runView(const Invocation& invocation) {
    requireSessionFolder(invocation.sessionDir);
    const SessionFile markersFile = sessionFile(invocation, MARKERS_OPTION, "markers.txt");
    const SessionFile intervalsFile = sessionFile(invocation, INTERVALS_OPTION, "intervals.txt");
    const SessionFile reportFile = sessionFile(invocation, REPORT_OPTION, "TAV_statistics.txt");
    PageInput input{};
    input.markers = requiredMarkers(markersFile);
    refuseEarlierMarkers(markersFile, input.markers.size(), countWindows(invocation.sessionDir));
    const std::optional<std::vector<IntervalRecord>> records = readIntervalsIfThere(intervalsFile);
    const std::optional<SessionReport> report = reportIfThere(reportFile);
    // Without an intervals file an empty list goes in, so the signal is still computed for the
    // windows and the whole recording.
    const std::optional<PageSignal> signal =
        signalIfThere(invocation, records.value_or(std::vector<IntervalRecord>{}));
    // The input holds a pointer into this local optional, as it does for the report below. Both
    // must stay alive and unchanged until renderPage has returned.
    if (signal) input.signal = &*signal;
    input.sessionName = sessionName(invocation);
    input.markersName = shownName(markersFile.path);
    // Name and list are filled together, so the page names an intervals file only when its records
    // were read.
    if (records) {
        input.intervalsName = shownName(intervalsFile.path);
        input.intervals = pageIntervals(*records);
    }
    // The defaults go in first and a report's own thresholds replace them, so the page has
    // thresholds either way.
    input.thresholds = defaultThresholds();
    if (report) {
        input.reportName = shownName(reportFile.path);
        input.report = &*report;
        input.thresholds = reportThresholds(*report);
    }
    const std::string page = renderPage(input);
    const fs::path target = outputPath(invocation);
    // Must come before the OutputFile is made: an output path equal to an input, or one in the
    // windows' folder, would put the page where the session's data lies. The folder is taken as
    // the parent of window 1's path, and the input paths are passed whether or not the files
    // exist.
    refuseOutputOntoInputs(target, {markersFile.path, intervalsFile.path, reportFile.path},
                           {windowPath(invocation.sessionDir, 1).parent_path()});
    OutputFile output(target);
    output.write(page.data(), page.size());
    // The summary below follows the commit, so an exception from writing or committing leaves no
    // line that claims a page was written.
    output.commit();
    const std::size_t markers = input.markers.size(), intervals = input.intervals.size();
    std::fprintf(summaryStreamFor(target), "Wrote %s: %zu %s, %zu %s, %s, %zu bytes.\n",
                 target.string().c_str(), markers, markers == 1 ? "marker" : "markers", intervals,
                 intervals == 1 ? "interval" : "intervals",
                 report ? "the report's table" : "no report", page.size());
    return EXIT_DONE;
}

}  // namespace

// The options listed are the ones runView works with: three choose input files through
// sessionFile, and the output option belongs to outputPath.
Verb viewVerb() {
    return Verb{"view",
                "one HTML page of the session: the index over time, the intervals, the report",
                "Draws the session as one self-contained HTML page (no script, nothing loaded\n"
                "from the network; prints on one landscape page): the TAV index over time with\n"
                "the low and high thresholds, invalid markers on a strip of their own, every\n"
                "interval as a labelled span, and the report TAV_statistics.txt as a table with\n"
                "the low, middle and high shares as bars. Under the chart, from the window files\n"
                "window_files/w1, w2, ... (as the bands verb computes it): the spectrogram from\n"
                "1 to 45 Hz and the relative delta, theta, alpha, beta and gamma of every window,\n"
                "with the intervals shaded; the table gains each interval's relative bands. A\n"
                "note names the first interval the analyser never enters. The markers file is\n"
                "required; the intervals file, the report and the window files are used when\n"
                "they exist.",
                "session.html",
                {OUTPUT_OPTION, MARKERS_OPTION, INTERVALS_OPTION, REPORT_OPTION},
                runView};
}
