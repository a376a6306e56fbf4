// Streams a window file through a 64 KiB buffer and converts each line. A
// line is checked character by character against the recorder's form, then
// its number is converted to a count.
#include "session/window_reader.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <system_error>

#include "frame/messages.h"
#include "session/input_file.h"

namespace fs = std::filesystem;

namespace {

const std::size_t READ_CHUNK = 64 * 1024;
// Longer than any line the recorder writes for a count that fits.
const std::size_t LONGEST_LINE = 64;

const char* const LINE_FORM = "does not read as a window line (microvolts with a tab and 0)";

// Quotes at most 24 characters of the number, with dots when it is cut, and turns the count limits
// back into microvolts so that the message speaks the file's unit.
[[noreturn]] void failOutsideRange(const char* begin, const char* end, const fs::path& path,
                                   long long line, const CountRange& range) {
    char limits[96];
    std::snprintf(limits, sizeof limits, "%.10g to %.10g uV", range.lowest * MICROVOLTS_PER_COUNT,
                  range.highest * MICROVOLTS_PER_COUNT);
    const std::size_t shown = std::min<std::size_t>(static_cast<std::size_t>(end - begin), 24);
    failAt(path.string(), line,
           std::string(begin, shown) + (begin + shown < end ? "..." : "") +
               " uV lies outside what the EDF signal holds (" + limits + ")");
}

}  // namespace

// One line without its LF, "-?digits(.digits)?\t0", in one pass. The
// recorder's form, two decimals and at most nine whole digits, is converted
// exactly in integers: count = hundredths * 1024 / 22500, rounded to nearest
// (never a tie: 512 * hundredths is even, 5625 odd). Any other number is
// converted by std::from_chars.
std::int16_t countOfWindowLine(const char* begin, const char* end, const fs::path& path,
                               long long line, const CountRange& range) {
    // Only one CR is dropped; a second one would stand where the 0 is expected and fail the next
    // check.
    if (end > begin && end[-1] == '\r') --end;
    // Three characters are the least a line can have, one of the number plus the tab and the 0;
    // testing the length first keeps end[-2] inside the line.
    if (end - begin < 3 || end[-2] != '\t' || end[-1] != '0') failAt(path.string(), line, LINE_FORM);
    const char* number = end - 2;
    const bool negative = *begin == '-';
    int whole = 0;
    int fraction = 0;
    bool point = false;
    long long hundredths = 0;
    for (const char* p = begin + (negative ? 1 : 0); p < number; ++p) {
        // Unsigned arithmetic wraps characters below '0' round to huge values, so the single
        // comparison with 9 rejects them too.
        const unsigned digit = static_cast<unsigned>(static_cast<unsigned char>(*p)) - '0';
        if (digit <= 9) {
            (point ? fraction : whole) += 1;
            // Eleven digits are enough for nine whole and two decimal places. Later digits are
            // still counted but no longer added, so hundredths cannot overflow; such a number
            // takes the from_chars path below.
            if (whole + fraction <= 11) hundredths = hundredths * 10 + digit;
        } else if (*p == '.' && !point) {
            point = true;
        } else {
            failAt(path.string(), line, LINE_FORM);
        }
    }
    // Refuses a number without whole digits, such as "-" or ".50", and one that ends in its point,
    // such as "12.".
    if (whole == 0 || (point && fraction == 0)) failAt(path.string(), line, LINE_FORM);
    double count = std::nan("");
    if (fraction == 2 && whole <= 9) {
        // Adding 5625, half the divisor, makes the integer division round to nearest. For "0.22",
        // 22 * 512 + 5625 = 16889, which gives 1; for "-0.44", 28153 gives 2 and the sign is put
        // back afterwards, so both signs round alike.
        const long long magnitude = (512 * hundredths + 5625) / 11250;
        count = static_cast<double>(negative ? -magnitude : magnitude);
    } else {
        double microvolts = 0.0;
        // Parsing starts at begin so that the minus sign is included. If the number does not fit a
        // double, count stays NaN and the range check refuses it.
        if (std::from_chars(begin, number, microvolts).ec == std::errc()) {
            count = countOfMicrovolts(microvolts);
        }
    }
    // Written as a negation so that NaN, for which both comparisons are false, is refused as well.
    // It must precede the cast, which is undefined for values an int16_t cannot hold; the caller's
    // range must therefore lie within int16_t.
    if (!(count >= range.lowest && count <= range.highest)) {
        failOutsideRange(begin, number, path, line, range);
    }
    return static_cast<std::int16_t>(count);
}

fs::path windowPath(const fs::path& sessionDir, int k) {
    const fs::path name = fs::path("window_files") / ("w" + std::to_string(k));
    return sessionDir.empty() ? name : sessionDir / name;
}

// Counting stops at the first gap: with w1, w2 and w4 present the answer is 2. A path that cannot
// be examined ends the count in the same way.
int countWindows(const fs::path& sessionDir) {
    int count = 0;
    std::error_code error;
    while (fs::is_regular_file(windowPath(sessionDir, count + 1), error)) ++count;
    return count;
}

long long countLines(const fs::path& path) {
    OpenFile file = openForReading(path);
    std::unique_ptr<char[]> buffer(new char[READ_CHUNK]);
    long long lines = 0;
    // Starting from a line end makes an empty file count as no lines.
    char last = '\n';
    std::size_t got = 0;
    while ((got = std::fread(buffer.get(), 1, READ_CHUNK, file.get())) > 0) {
        for (std::size_t k = 0; k < got; ++k) lines += buffer[k] == '\n';
        last = buffer[got - 1];
    }
    // fread returns 0 both at the end of the file and on an error, so only ferror tells whether
    // the count is complete.
    if (std::ferror(file.get()) != 0) failOn(path.string(), "cannot read: " + systemErrorText());
    return lines + (last != '\n' ? 1 : 0);
}

double countOfMicrovolts(double microvolts) {
    return std::round(microvolts / MICROVOLTS_PER_COUNT);
}

int readWindow(const fs::path& path, const CountRange& range, std::int16_t* counts) {
    OpenFile file = openForReading(path);
    // A line that straddles two reads is carried to the front of the buffer.
    std::unique_ptr<char[]> buffer(new char[READ_CHUNK + LONGEST_LINE]);
    std::size_t carried = 0;
    int lines = 0;
    for (;;) {
        // The new bytes go behind the carried ones. They fit because the check after the inner
        // loop keeps carried at LONGEST_LINE or less.
        const std::size_t got = std::fread(buffer.get() + carried, 1, READ_CHUNK, file.get());
        const char* p = buffer.get();
        const char* end = buffer.get() + carried + got;
        const bool atEnd = got == 0;
        for (;;) {
            const char* lineEnd = static_cast<const char*>(std::memchr(p, '\n', end - p));
            // A piece without LF waits for the next read, unless the file has ended; then it is
            // the last line.
            if (lineEnd == nullptr && !(atEnd && p < end)) break;
            if (lineEnd == nullptr) lineEnd = end;
            // Checked before the store, since counts has room for WINDOW_SAMPLES values only.
            if (lines == WINDOW_SAMPLES) {
                failAt(path.string(), lines + 1, "more than " + std::to_string(WINDOW_SAMPLES) + " lines");
            }
            counts[lines] = countOfWindowLine(p, lineEnd, path, lines + 1, range);
            ++lines;
            // A last line without LF ends at end itself, and one step further would leave p beyond
            // the data.
            p = lineEnd == end ? end : lineEnd + 1;
        }
        carried = static_cast<std::size_t>(end - p);
        if (carried > LONGEST_LINE) failAt(path.string(), lines + 1, LINE_FORM);
        // memmove rather than memcpy, because the carried piece may overlap its new place at the
        // front.
        std::memmove(buffer.get(), p, carried);
        if (atEnd) break;
    }
    if (std::ferror(file.get()) != 0) failOn(path.string(), "cannot read: " + systemErrorText());
    return lines;
}
