// The recorder's window files window_files/w1, w2, ... of a session: lines
// "%4.2f\t0" (LF or CR LF) of microvolts, each the recorder's rendering of a
// raw count times 0.2197265625 uV. A window is read in one streamed pass
// through a fixed buffer, and each value becomes its raw count: the nearest
// whole count, so a line the recorder wrote gives back exactly its count.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

const int WINDOW_SAMPLES = 5120;
const double MICROVOLTS_PER_COUNT = 0.2197265625;

// The counts a sample may take; a value outside is an error, never clipped.
struct CountRange {
    int lowest;
    int highest;
};

// window_files/wK inside `sessionDir` (empty: the current folder).
std::filesystem::path windowPath(const std::filesystem::path& sessionDir, int k);

// How many windows there are: w1 up to the first number that is missing.
int countWindows(const std::filesystem::path& sessionDir);

// The lines of the file at `path` (a last line without its line end counts);
// throws SessionError if it does not open.
long long countLines(const std::filesystem::path& path);

// The nearest count to `microvolts`, as a double (no range applied).
double countOfMicrovolts(double microvolts);

// The count of one window line (`end` at its LF, or at the end of a last
// line without one). Throws SessionError naming `path` and `line` for a line
// that does not read or a value outside `range`.
std::int16_t countOfWindowLine(const char* begin, const char* end, const std::filesystem::path& path,
                               long long line, const CountRange& range);

// Reads the window at `path` into `counts` (room for WINDOW_SAMPLES) and
// returns how many lines it holds. Throws SessionError naming the file and
// the line for a line that does not read, a value outside `range`, or more
// than WINDOW_SAMPLES lines.
int readWindow(const std::filesystem::path& path, const CountRange& range, std::int16_t* counts);
