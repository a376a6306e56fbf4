// The intervals and markers files through the analyser's readers. The
// readers work on record numbers and file positions; the lines for messages
// are counted here, on a second handle of the same file.
#include "session/session_input.h"

#include <cstdio>
#include <memory>

#include "frame/messages.h"
#include "intervals.h"
#include "marker_reader.h"
#include "markers.h"
#include "session/input_file.h"

namespace fs = std::filesystem;

namespace {

bool isWhiteSpace(int c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Counts line ends while walking forward through the file; the positions
// asked for never go back.
class LineCounter {
public:
    explicit LineCounter(const fs::path& path) : file_(openForReading(path)) {}

    // The line of byte `offset`.
    long long lineAt(long long offset) {
        while (position_ < offset) {
            const int c = std::getc(file_.get());
            if (c == EOF) break;
            ++position_;
            if (c == '\n') ++line_;
        }
        return line_;
    }

    // The line of the first character at or after `offset` that is no white space.
    long long lineOfRecordAt(long long offset) {
        lineAt(offset);
        for (;;) {
            const int c = std::getc(file_.get());
            if (c == EOF) return line_;
            if (!isWhiteSpace(c)) {
                std::ungetc(c, file_.get());
                return line_;
            }
            ++position_;
            if (c == '\n') ++line_;
        }
    }

private:
    OpenFile file_;
    long long position_ = 0;
    long long line_ = 1;
};

const int LINE_PIECE = 4096;

// The analyser opens the intervals file in text mode. On Windows the runtime
// turns CR LF into LF there, and the reader leaves line ends alone; elsewhere
// the reader joins CR LF itself. Here the file is read in binary mode on every
// system, so on Windows the join is made here, once, as text mode makes it.
#ifdef _WIN32
const bool JOIN_CR_LF_HERE = true;
#else
const bool JOIN_CR_LF_HERE = false;
#endif

// The rest of the record's line, whole, as the analyser reads its first piece.
// Returns false when the input ended right after the numbers.
bool readWholeLine(std::FILE* file, std::string* line) {
    char piece[LINE_PIECE];
    for (;;) {
        const int stored = readLineText(file, piece, LINE_PIECE);
        if (stored < 0) return !line->empty();
        line->append(piece, static_cast<std::size_t>(stored));
        if (piece[stored - 1] == '\n' || stored < LINE_PIECE - 1) break;
    }
    const std::size_t length = line->size();
    if (JOIN_CR_LF_HERE && length >= 2 && line->compare(length - 2, 2, "\r\n") == 0) {
        line->erase(length - 2, 1);
    }
    return true;
}

// The analyser's rule on the line text: up to a NUL, without its line end,
// without its first character (the separator).
std::string descriptionOf(const std::string& lineText) {
    std::string text = lineText.substr(0, lineText.find('\0'));
    if (!text.empty() && text.back() == '\n') text.pop_back();
    return text.size() > 1 ? text.substr(1) : std::string();
}

void checkReadAndClose(OpenFile file, const fs::path& path) {
    const bool failed = std::ferror(file.get()) != 0;
    if (std::fclose(file.release()) != 0 || failed) {
        failOn(path.string(), "cannot read: " + systemErrorText());
    }
}

bool skippedWithNote(const SessionFile& file) {
    std::error_code error;
    if (file.named || fs::exists(file.path, error)) return false;
    printNote(file.path.string() + " not found; skipped");
    return true;
}

}  // namespace

long long lineOfRecordAt(const fs::path& path, long long offset) {
    return LineCounter(path).lineOfRecordAt(offset);
}

std::vector<IntervalRecord> readIntervals(const fs::path& path) {
    const std::string name = path.string();
    OpenFile file = openAsTheAnalyserReadsIt(path);
    LineCounter lines(path);
    std::vector<IntervalRecord> records;
    for (int number = 1;; ++number) {
        const long long before = std::ftell(file.get());
        IntervalRecord record{0, 0, std::string(), 0};
        const IntervalRead read =
            readIntervalNumbers(file.get(), number, &record.startSeconds, &record.endSeconds);
        if (read == INTERVAL_END) break;
        record.line = lines.lineOfRecordAt(before);
        const std::string which = "record " + std::to_string(number);
        if (read == INTERVAL_INVALID_RECORD) {
            failAt(name, lines.lineAt(std::ftell(file.get())),
                   which + " is invalid: six whole numbers are expected, the first two within "
                           "32-bit integers");
        }
        if (read == INTERVAL_TOO_MANY) {
            failAt(name, record.line, "too many records (at most " +
                                          std::to_string(MAX_INTERVALS) + ")");
        }
        std::string lineText;
        if (!readWholeLine(file.get(), &lineText)) {
            failAt(name, record.line, which + " has no description: the file ends after its numbers");
        }
        record.description = descriptionOf(lineText);
        records.push_back(std::move(record));
    }
    checkReadAndClose(std::move(file), path);
    return records;
}

std::vector<float> readMarkers(const fs::path& path) {
    OpenFile file = openAsTheAnalyserReadsIt(path);
    auto reader = std::make_unique<MarkerReader>();
    startMarkerReader(reader.get(), file.get(), MARKER_READER_BUFFER);
    std::vector<float> values;
    for (;;) {
        float value = 0.0f;
        const MarkerScan scan = readMarker(reader.get(), &value);
        if (scan == MARKER_END) break;
        if (scan == MARKER_INVALID) {
            const long long stop = markerReaderOffset(reader.get());
            LineCounter lines(path);
            failAt(path.string(), lines.lineAt(stop),
                   "marker record " + std::to_string(values.size() + 1) +
                       " does not read as an ordinal and a value");
        }
        values.push_back(value);
    }
    checkReadAndClose(std::move(file), path);
    return values;
}

std::optional<std::vector<IntervalRecord>> readIntervalsIfThere(const SessionFile& file) {
    if (skippedWithNote(file)) return std::nullopt;
    return readIntervals(file.path);
}

std::optional<std::vector<float>> readMarkersIfThere(const SessionFile& file) {
    if (skippedWithNote(file)) return std::nullopt;
    return readMarkers(file.path);
}
