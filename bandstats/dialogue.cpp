// Bounded line reading for the dialogue and the pause, and the conversions
// of the size and threshold answers.
#include "dialogue.h"

#include <cstdlib>
#include <cstring>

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

int convertIntervalSize(const char* answer) {
    return isEmptyAnswer(answer) ? DEFAULT_INTERVAL_SIZE : std::atoi(answer);
}

float convertThreshold(const char* answer, float defaultValue) {
    return isEmptyAnswer(answer) ? defaultValue : static_cast<float>(std::atof(answer));
}
