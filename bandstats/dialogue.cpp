// Bounded line reading for the dialogue and the pause, and the conversions
// of the size and threshold answers.
#include "dialogue.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <limits>

void skipRestOfLine(std::FILE* in) {
    int c = std::getc(in);
    while (c != EOF && c != '\n') {
        c = std::getc(in);
    }
}

AnswerRead readAnswer(std::FILE* in, char* buffer, int capacity) {
    std::memset(buffer, 0, static_cast<std::size_t>(capacity));
    if (std::fgets(buffer, capacity, in) == nullptr) {
        buffer[0] = '\0';
        return ANSWER_READ;
    }
    // Cleared first, so the only line end the buffer can hold is this line's.
    char* lineEnd =
        static_cast<char*>(std::memchr(buffer, '\n', static_cast<std::size_t>(capacity)));
    if (lineEnd != nullptr) {
        *lineEnd = '\0';
        return ANSWER_READ;
    }
    // The buffer is full or input ended; only a further character on the
    // same line makes the answer too long.
    const int next = std::getc(in);
    if (next == EOF || next == '\n') {
        return ANSWER_READ;
    }
    skipRestOfLine(in);
    buffer[0] = '\0';
    return ANSWER_TOO_LONG;
}

bool isEmptyAnswer(const char* answer) { return answer[0] == '\0'; }

// Gives what atoi gives for every answer that fits an int. Beyond that atoi
// is undefined; strtol saturates, and so does this, so an answer too large
// reads as the largest size and one too small as the smallest, which is
// refused.
int convertIntervalSize(const char* answer) {
    if (isEmptyAnswer(answer)) {
        return DEFAULT_INTERVAL_SIZE;
    }
    const long size = std::strtol(answer, nullptr, 10);
    if (size > INT_MAX) return INT_MAX;
    if (size < INT_MIN) return INT_MIN;
    return static_cast<int>(size);
}

// Gives what atof gives, rounded to single precision, for every answer that
// fits a float. A double beyond the float range has no defined single
// precision value; it becomes an infinity of its sign, which every threshold
// check refuses.
float convertThreshold(const char* answer, float defaultValue) {
    if (isEmptyAnswer(answer)) {
        return defaultValue;
    }
    const double value = std::strtod(answer, nullptr);
    const double largest = static_cast<double>(std::numeric_limits<float>::max());
    if (value > largest) return std::numeric_limits<float>::infinity();
    if (value < -largest) return -std::numeric_limits<float>::infinity();
    return static_cast<float>(value);
}
