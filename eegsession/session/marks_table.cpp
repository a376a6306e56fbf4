// Reading marks.tsv strictly (a line that does not read is named, never
// guessed at), and the undos applied as the page applied them.
#include "session/marks_table.h"

#include <cerrno>
#include <cstdlib>
#include <system_error>

#include "frame/messages.h"
#include "session/input_file.h"

// Turns the bytes of a marks file into checked lines, and the lines of one recording into the
// marks in force and their spans. readMarksFile hands the whole file to parseMarks, which checks
// the header and has parseLine read each complete line after it; historyOf then picks one
// recording, applies its undos and lets closeSpans build the spans. In the other direction,
// markLineText writes a line in the field order that parseLine expects.
const char* const MARKS_FILE_NAME = "marks.tsv";
const char* const MARKS_HEADER = "sample\tseconds\tclock\taction\tcondition\trecording";

namespace {

const long long SAMPLES_PER_SECOND = 512;
const std::size_t COLUMNS = 6;

// Empty fields are kept, so n tabs give n + 1 fields and an empty line gives one. For the last
// field the length is npos - start, which substr cuts at the end of the line.
std::vector<std::string> fieldsOf(const std::string& line) {
    std::vector<std::string> fields;
    std::size_t start = 0;
    for (;;) {
        const std::size_t tab = line.find('\t', start);
        fields.push_back(line.substr(start, tab - start));
        if (tab == std::string::npos) return fields;
        start = tab + 1;
    }
}

// Takes digits alone, with no sign or space. Any number of 18 digits fits a long long, so strtoll
// cannot overflow here.
bool readSample(const std::string& text, long long* sample) {
    if (text.empty() || text.size() > 18 || text.find_first_not_of("0123456789") != std::string::npos) {
        return false;
    }
    *sample = std::strtoll(text.c_str(), nullptr, 10);
    return true;
}

bool readAction(const std::string& text, MarkAction* action) {
    for (const MarkAction each : {MarkAction::START, MarkAction::END, MarkAction::UNDO}) {
        if (text == actionName(each)) {
            *action = each;
            return true;
        }
    }
    return false;
}

MarkLine parseLine(const std::string& text, const std::string& fileName, long long line) {
    const std::vector<std::string> fields = fieldsOf(text);
    if (fields.size() != COLUMNS) {
        failAt(fileName, line, "has " + std::to_string(fields.size()) + " fields, not the " +
                                   std::to_string(COLUMNS) + " of the header");
    }
    MarkLine mark{0, fields[2], MarkAction::START, fields[4], fields[5], line};
    if (!readSample(fields[0], &mark.sample)) {
        failAt(fileName, line, "sample '" + fields[0] + "' is not a count of samples");
    }
    if (!readAction(fields[3], &mark.action)) {
        failAt(fileName, line, "action '" + fields[3] + "' is none of start, end and undo");
    }
    if (mark.action == MarkAction::START && (mark.condition.empty() || mark.condition == "n/a")) {
        failAt(fileName, line, "a start without a condition");
    }
    if (mark.recording.empty()) failAt(fileName, line, "has no recording");
    return mark;
}

}  // namespace

const char* actionName(MarkAction action) {
    switch (action) {
        case MarkAction::START: return "start";
        case MarkAction::END: return "end";
        case MarkAction::UNDO: return "undo";
    }
    return "";
}

MarksFile parseMarks(const std::string& bytes, const std::string& fileName) {
    MarksFile file;
    long long line = 0;
    // The step finds the same line end again and goes one past it. Without a line end npos + 1
    // would be 0 and start the file over, which the break below prevents.
    for (std::size_t start = 0; start < bytes.size(); start = bytes.find('\n', start) + 1) {
        ++line;
        const std::size_t end = bytes.find('\n', start);
        if (end == std::string::npos) {
            file.unfinishedLine = line;
            break;
        }
        std::string text = bytes.substr(start, end - start);
        if (!text.empty() && text.back() == '\r') text.pop_back();
        if (line == 1) {
            // A UTF-8 byte order mark is dropped, since the header would not compare equal with
            // it.
            if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) text.erase(0, 3);
            if (text != MARKS_HEADER) {
                failAt(fileName, 1, "is not a marks file: its header is not '" +
                                        std::string(MARKS_HEADER) + "' (tab-separated)");
            }
            continue;
        }
        file.lines.push_back(parseLine(text, fileName, line));
    }
    return file;
}

MarksFile readMarksFile(const std::filesystem::path& path) {
    std::error_code error;
    if (!std::filesystem::exists(path, error)) return MarksFile{};
    return parseMarks(readWholeFile(path), path.string());
}

namespace {

// The spans of the marks in force: each start closes the running span and
// opens its own; an end closes the running span.
void closeSpans(MarkHistory* history) {
    // Start A at 100, start B at 300 and end at 500 give A 100 to 300 and B 300 to 500. An end
    // with nothing running changes nothing.
    for (const MarkLine& mark : history->marks) {
        if (history->running) {
            history->running->end = mark.sample;
            history->spans.push_back(*history->running);
            history->running.reset();
        }
        if (mark.action == MarkAction::START) {
            history->running = MarkSpan{mark.condition, mark.sample, mark.sample, mark.clock};
        }
    }
}

}  // namespace

MarkHistory historyOf(const MarksFile& file, const std::string& recording) {
    MarkHistory history;
    for (const MarkLine& mark : file.lines) {
        if (mark.recording != recording) {
            ++history.otherRecordingLines;
        } else if (mark.action == MarkAction::UNDO) {
            // An undo reaches only marks of its own recording, and does nothing when none is left.
            // Spans are built after the loop, so undoing a switch from A to B leaves A running
            // from its own start.
            if (!history.marks.empty()) history.marks.pop_back();
        } else {
            history.marks.push_back(mark);
        }
    }
    closeSpans(&history);
    return history;
}

std::string markSecondsText(long long sample) {
    std::string text = std::to_string(sample / SAMPLES_PER_SECOND);
    const long long fraction = sample % SAMPLES_PER_SECOND;
    if (fraction == 0) return text;
    // Sample 6400 leaves 256, which makes 500000000 and so "12.5"; sample 1 makes 1953125, padded
    // to 001953125. The largest remainder, 511, makes 998046875, so nine digits are enough for
    // samples from 0 up.
    std::string digits = std::to_string(fraction * 1953125LL);  // 1/512 s = 0.001953125 s
    digits.insert(0, 9 - digits.size(), '0');
    digits.erase(digits.find_last_not_of('0') + 1);
    return text + "." + digits;
}

// The texts are written as given: a tab or line end inside one would change the field count that
// parseLine checks.
std::string markLineText(long long sample, const std::string& clock, MarkAction action,
                         const std::string& condition, const std::string& recording) {
    return std::to_string(sample) + "\t" + markSecondsText(sample) + "\t" + clock + "\t" +
           actionName(action) + "\t" + condition + "\t" + recording + "\n";
}
