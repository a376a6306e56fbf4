// From the session's files to the EDF+ file: annotations first (they fix the
// size of every record), then the header, then window after window.
#include "edf/edf_export.h"

#include <cmath>
#include <cstdio>
#include <ctime>
#include <limits>
#include <memory>
#include <utility>

#include "edf/edf_annotations.h"
#include "frame/interruption.h"
#include "frame/messages.h"
#include "output/output_file.h"
#include "session/session_folder.h"
#include "session/text_encoding.h"
#include "session/window_times.h"

namespace fs = std::filesystem;

namespace {

// Measures the session, collects its annotations, plans them over the data records and then
// streams the windows into the output. Sample positions everywhere are computed as if each window
// but the last were full, and writeWindows stops the export when a window turns out otherwise. The
// plan has to exist before the header, since the header states the annotation bytes per record,
// and the header goes out before any record. The output is committed at the very end, after the
// last window was written and checked.
const long long SAMPLES_PER_WINDOW = WINDOW_SAMPLES;
const long long SAMPLES_PER_MARKER = 10LL * SAMPLES_PER_SECOND;

// The list mixes both kinds, so the counts are kept beside it; `intervals` leaves out the skipped
// ones.
struct Annotations {
    std::vector<Annotation> list;
    std::size_t markers = 0;
    std::size_t intervals = 0;
};

std::string markerText(float value) {
    const std::string prefix = MARKER_TEXT_PREFIX;
    // Compared exactly, so a value near -2 is still written as a number.
    if (value == -2.0f) return prefix + "invalid";
    // Spelled here, so that every C library writes the same bytes.
    if (value != value) return prefix + "nan";
    // NaN was caught above by being unequal to itself; the infinities need their own tests.
    if (value == std::numeric_limits<float>::infinity()) return prefix + "inf";
    if (value == -std::numeric_limits<float>::infinity()) return prefix + "-inf";
    // Large enough for any float: the lowest takes a sign, 39 digits, the point and four decimals,
    // which with the prefix is 49 characters.
    char text[64];
    std::snprintf(text, sizeof text, "%s%.4f", MARKER_TEXT_PREFIX, static_cast<double>(value));
    return text;
}

void addMarkers(const std::vector<float>& values, Annotations* annotations) {
    for (std::size_t k = 0; k < values.size(); ++k) {
        // Marker k covers the ten seconds from k * 5120 samples, so the third one starts at 10240,
        // which is 20 s.
        annotations->list.push_back(Annotation{static_cast<long long>(k) * SAMPLES_PER_MARKER,
                                               SAMPLES_PER_MARKER, markerText(values[k])});
    }
    annotations->markers = values.size();
}

void addIntervals(const std::vector<IntervalRecord>& records, const fs::path& path,
                  Annotations* annotations) {
    for (std::size_t k = 0; k < records.size(); ++k) {
        const IntervalRecord& record = records[k];
        // An interval of no length or a negative one is noted and left out, and the export goes
        // on. The number in the note counts all intervals of the file, skipped ones too.
        if (record.endSeconds <= record.startSeconds) {
            printNote(path.string() + ":" + std::to_string(record.line) + ": interval " +
                      std::to_string(k + 1) + " ends at " + std::to_string(record.endSeconds) +
                      " s, not after its start at " + std::to_string(record.startSeconds) +
                      " s; skipped");
            continue;
        }
        const long long start = record.startSeconds;
        // Widened before the subtraction, so that times far apart do not overflow.
        const long long length = static_cast<long long>(record.endSeconds) - start;
        annotations->list.push_back(Annotation{start * SAMPLES_PER_SECOND,
                                               length * SAMPLES_PER_SECOND,
                                               textAsUtf8(record.description)});
        ++annotations->intervals;
    }
}

void noteOutsideSignal(const Annotations& annotations, long long samples) {
    std::size_t before = 0;
    std::size_t beyond = 0;
    for (const Annotation& annotation : annotations.list) {
        // Each comparison adds 0 or 1. An onset equal to `samples` already counts as beyond, since
        // the last sample is at samples - 1.
        before += annotation.onset < 0;
        beyond += annotation.onset >= samples;
    }
    if (beyond > 0) {
        printNote(std::to_string(beyond) + " annotation" + (beyond == 1 ? "" : "s") +
                  " beyond the end of the signal at " + secondsText(samples).substr(1) +
                  " s; kept");
    }
    if (before > 0) {
        printNote(std::to_string(before) + " annotation" + (before == 1 ? "" : "s") +
                  " before the start of the signal; kept");
    }
}

Annotations sessionAnnotations(const EdfExportRequest& request, int windows) {
    Annotations annotations;
    if (const auto values = readMarkersIfThere(request.markers)) {
        // Checked against the number of windows before any marker enters the list.
        refuseEarlierMarkers(request.markers, values->size(), windows);
        addMarkers(*values, &annotations);
    }
    // Intervals must follow the markers, as the summary promises that order to its readers.
    if (const auto records = readIntervalsIfThere(request.intervals)) {
        addIntervals(*records, request.intervals.path, &annotations);
    }
    return annotations;
}

std::vector<DroppedSignal> droppedSignal(const RecordingClock& clock) {
    std::vector<DroppedSignal> dropped;
    for (std::size_t k = 0; k < clock.windows.size(); ++k) {
        const WindowTime& time = clock.windows[k];
        // Written as a negated comparison so that a NaN is skipped as well.
        if (!time.known || !(time.droppedSeconds > DROPPED_SECONDS_UNMARKED)) continue;
        dropped.push_back(DroppedSignal{static_cast<long long>(k) * SAMPLES_PER_WINDOW,
                                        std::llround(time.droppedSeconds)});
    }
    return dropped;
}

// The first sample's time to the second (EDF keeps no fraction), local time.
EdfStart startOfRecording(const RecordingClock& clock, const fs::path& firstWindow) {
    // Rounds down also before 1970: -0.5 becomes -1, where a plain cast would give 0.
    const double seconds = std::floor(clock.start);
    // Converting a double outside time_t's range is undefined, so the range is tested first; a NaN
    // fails both comparisons and ends in the message below.
    const bool representable = seconds > static_cast<double>(std::numeric_limits<std::time_t>::min()) &&
                               seconds < static_cast<double>(std::numeric_limits<std::time_t>::max());
    const std::time_t start = representable ? static_cast<std::time_t>(seconds) : 0;
    const std::tm* local = representable ? std::localtime(&start) : nullptr;
    if (local == nullptr || !isEdfYear(local->tm_year + 1900)) {
        failOn(firstWindow.string(),
               "its times put the recording's start outside the years EDF holds (1985 to 2084); "
               "give --start");
    }
    // localtime counts years from 1900 and months from 0. Its result lies in storage that a later
    // call may overwrite, so the fields are copied out at once.
    return EdfStart{local->tm_year + 1900, local->tm_mon + 1, local->tm_mday,
                    local->tm_hour,        local->tm_min,     local->tm_sec};
}

// `samples` is the real length of the signal, `records` the number of one-second records that hold
// it, the last of them perhaps partly.
struct Recording {
    int windows;
    long long lastWindowLines;
    long long samples;
    long long records;
};

Recording measureRecording(const fs::path& sessionDir) {
    requireSessionFolder(sessionDir);
    Recording recording{countWindows(sessionDir), 0, 0, 0};
    if (recording.windows == 0) {
        failOn(windowPath(sessionDir, 1).string(), "not found: a session's windows start at w1");
    }
    const fs::path last = windowPath(sessionDir, recording.windows);
    // Lines past a full window are not counted.
    recording.lastWindowLines = std::min<long long>(countLines(last), SAMPLES_PER_WINDOW);
    recording.samples = (recording.windows - 1) * SAMPLES_PER_WINDOW + recording.lastWindowLines;
    // Going on with no samples would mean 0 records, and planAnnotations divides by that number.
    if (recording.samples == 0)
        failOn(last.string(), "holds no samples; there is nothing to export");
    // Rounds up: 512 samples make 1 record, 513 make 2.
    recording.records = (recording.samples + SAMPLES_PER_SECOND - 1) / SAMPLES_PER_SECOND;
    return recording;
}

// The zeros that complete the last data record, marked so that MNE-Python's
// rejection by annotation leaves them out.
long long paddingOf(const Recording& recording) {
    // Between 0 and 511: 1000 samples take 2 records, which is 1024 samples, so 24 zeros follow.
    return recording.records * SAMPLES_PER_SECOND - recording.samples;
}

void addPadding(const Recording& recording, std::vector<Annotation>* written) {
    const long long padding = paddingOf(recording);
    // A signal that fills its last record gets no padding annotation.
    if (padding > 0) written->push_back(Annotation{recording.samples, padding, PADDING_TEXT});
}

void checkWindowLength(const fs::path& path, int lines, bool last, long long expected) {
    // A short window in the middle would shift all later samples against the annotations, whose
    // onsets assume full windows.
    if (!last && lines < WINDOW_SAMPLES) {
        failAt(path.string(), lines + 1,
               "window ends after " + std::to_string(lines) +
                   " lines; only the last window may hold fewer than " +
                   std::to_string(WINDOW_SAMPLES));
    }
    // The header and the plan already rest on the first count, so a last window of another length
    // cannot be written under them.
    if (last && lines != expected) failOn(path.string(), "changed while it was being exported");
}

// Writes the data records of all windows, window after window.
void writeWindows(const EdfExportRequest& request, const Recording& recording,
                  const AnnotationPlan& plan, const std::vector<Annotation>& annotations,
                  OutputFile* output) {
    // One buffer serves all windows, each overwriting the one before.
    std::unique_ptr<std::int16_t[]> counts(new std::int16_t[WINDOW_SAMPLES]);
    // Both counters run on across windows: records are numbered through the whole file, and the
    // cursor hands out each planned annotation once.
    long long record = 0;
    std::size_t nextAnnotation = 0;
    for (int k = 1; k <= recording.windows; ++k) {
        stopIfInterrupted();
        const fs::path path = windowPath(request.sessionDir, k);
        const int lines = readWindow(path, EDF_COUNT_RANGE, counts.get());
        checkWindowLength(path, lines, k == recording.windows, recording.lastWindowLines);
        // The records add up to the number in the header as long as WINDOW_SAMPLES is a multiple
        // of 512. Then `count` can be below 512 just at the end of the last window.
        for (int first = 0; first < lines; first += SAMPLES_PER_SECOND) {
            const int count = std::min(SAMPLES_PER_SECOND, lines - first);
            const std::string bytes =
                edfRecord(counts.get() + first, count,
                          recordAnnotations(plan, annotations, record, &nextAnnotation));
            output->write(bytes.data(), bytes.size());
            ++record;
        }
    }
}

bool readTwoDigits(const std::string& text, std::size_t at, int* value) {
    // The length is tested before the characters are touched. Testing digits by hand refuses the
    // signs and spaces a library conversion would accept.
    if (at + 2 > text.size() || text[at] < '0' || text[at] > '9' || text[at + 1] < '0' ||
        text[at + 1] > '9') {
        return false;
    }
    *value = (text[at] - '0') * 10 + (text[at + 1] - '0');
    return true;
}

int daysInMonth(int year, int month) {
    static const int DAYS[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // 2000 is a leap year by the last rule, while 1900 is none.
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : DAYS[month - 1];
}

}  // namespace

std::optional<EdfStart> parseStart(const std::string& text) {
    // YYYY-MM-DD HH:MM:SS
    EdfStart start{0, 0, 0, 0, 0, 0};
    int century = 0;
    int year = 0;
    // The length comes first, so the fixed positions after it exist.
    const bool shaped = text.size() == 19 && text[4] == '-' && text[7] == '-' && text[10] == ' ' &&
                        text[13] == ':' && text[16] == ':';
    if (!shaped || !readTwoDigits(text, 0, &century) || !readTwoDigits(text, 2, &year) ||
        !readTwoDigits(text, 5, &start.month) || !readTwoDigits(text, 8, &start.day) ||
        !readTwoDigits(text, 11, &start.hour) || !readTwoDigits(text, 14, &start.minute) ||
        !readTwoDigits(text, 17, &start.second)) {
        return std::nullopt;
    }
    // The year was read in two halves: 20 and 24 give 2024.
    start.year = century * 100 + year;
    // The month must be tested before the day, because daysInMonth uses it as an index.
    if (!isEdfYear(start.year) || start.month < 1 || start.month > 12 || start.day < 1 ||
        start.day > daysInMonth(start.year, start.month) || start.hour > 23 || start.minute > 59 ||
        start.second > 59) {
        return std::nullopt;
    }
    return start;
}

EdfExportSummary exportEdf(const EdfExportRequest& request) {
    const Recording recording = measureRecording(request.sessionDir);
    Annotations annotations = sessionAnnotations(request, recording.windows);
    // Done before the annotations about the end and the padding are added, as those sit at or
    // after the last sample and would be counted as beyond it.
    noteOutsideSignal(annotations, recording.samples);
    const RecordingClock clock = readRecordingClock(request.sessionDir, recording.windows);
    const std::vector<DroppedSignal> dropped = droppedSignal(clock);
    // A copy, since the summary returns the session's own annotations without those added for the
    // file.
    std::vector<Annotation> written = annotations.list;
    for (const DroppedSignal& gap : dropped) written.push_back(droppedAnnotation(gap));
    // When the signal fills its last record this onset is exactly the end of the file, which
    // naturalRecord still puts into the last record.
    written.push_back(Annotation{recording.samples, -1, "Signal ends"});
    addPadding(recording, &written);
    // The clock's start is worked out just when none was given, so a given start gets past window
    // times that EDF cannot hold. The clock itself is read either way, for the dropped signal.
    const EdfStart start = request.start ? *request.start
                                         : startOfRecording(clock, windowPath(request.sessionDir, 1));
    const AnnotationPlan plan = planAnnotations(written, recording.records);
    // Has to come before the output is opened, so that a session's own file is refused as the
    // target first.
    refuseOutputOntoInputs(request.output, {request.markers.path, request.intervals.path},
                           {windowPath(request.sessionDir, 1).parent_path()});
    OutputFile output(request.output);
    const std::string header =
        edfHeader(EdfLayout{start, recording.records, plan.bytesPerRecord, request.channel});
    output.write(header.data(), header.size());
    writeWindows(request, recording, plan, written, &output);
    // The last chance to stop: an interruption noticed here leaves the output uncommitted.
    stopIfInterrupted();
    output.commit();
    return EdfExportSummary{recording.windows,    recording.samples, annotations.markers,
                            annotations.intervals, start,            std::move(annotations.list),
                            dropped,              paddingOf(recording)};
}
