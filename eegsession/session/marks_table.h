// marks.tsv, the conditions marked live by eegsession watch: a header, then
// one line a mark, tab-separated UTF-8. A mark stands at a sample of the
// recording, the number of kept samples before it as the session's readers
// count them, so it is in the intervals file's own time whatever was
// dropped. A switch from one condition to another is one start line; an
// undo takes back the latest mark not yet taken back. Lines of earlier
// recordings in the same folder stay, told apart by their recording text.
// This is the one reader of the format, and the one place a line is made.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

extern const char* const MARKS_FILE_NAME;  // "marks.tsv"
extern const char* const MARKS_HEADER;     // without its line end

enum class MarkAction { START, END, UNDO };

struct MarkLine {
    long long sample;
    std::string clock;      // local ISO 8601 with milliseconds and the UTC offset
    MarkAction action;
    std::string condition;  // "n/a" for end and undo
    std::string recording;
    long long line;         // in the file, from 1 (the header's)
};

struct MarksFile {
    std::vector<MarkLine> lines;
    // The last line had no line end: a write cut short, never acknowledged,
    // and left out. 0 when there was none.
    long long unfinishedLine = 0;
};

// Throws SessionError naming `fileName` and the line for a line that does
// not read. No bytes at all read as a file without marks.
MarksFile parseMarks(const std::string& bytes, const std::string& fileName);

// The file at `path`, or an empty one when it does not exist.
MarksFile readMarksFile(const std::filesystem::path& path);

struct MarkSpan {
    std::string condition;
    long long start;  // samples
    long long end;    // the sample after its last
    std::string startClock;
};

// The marks of one recording with the undos applied.
struct MarkHistory {
    std::vector<MarkLine> marks;            // starts and ends still in force, in order
    std::vector<MarkSpan> spans;            // the spans they close
    std::optional<MarkSpan> running;        // its end not set
    long long otherRecordingLines = 0;      // lines of other recordings, left out
};

MarkHistory historyOf(const MarksFile& file, const std::string& recording);

// The sample's seconds at 512 Hz, exactly: "12.5", "0.001953125", "3".
std::string markSecondsText(long long sample);

// One line of the file with its LF.
std::string markLineText(long long sample, const std::string& clock, MarkAction action,
                         const std::string& condition, const std::string& recording);

const char* actionName(MarkAction action);
