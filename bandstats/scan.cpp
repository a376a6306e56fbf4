// The integer reader behind the six numbers of each intervals record.
#include "scan.h"

#include <cctype>
#include <climits>

// Past this magnitude the digits that follow no longer matter.
const long long SATURATED_MAGNITUDE = static_cast<long long>(INT_MAX) + 2;

static int skipWhiteSpace(std::FILE* file) {
    int c = std::getc(file);
    while (c != EOF && std::isspace(c)) {
        c = std::getc(file);
    }
    return c;
}

static void leaveUnread(std::FILE* file, int c) {
    if (c != EOF) {
        std::ungetc(c, file);
    }
}

IntegerScan scanInteger(std::FILE* file, int* value) {
    int c = skipWhiteSpace(file);
    if (c == EOF) {
        return INTEGER_END;
    }
    const bool negative = c == '-';
    // A sign is consumed for good, even when no digit follows: "-x" leaves only the x unread.
    if (c == '-' || c == '+') {
        c = std::getc(file);
    }
    if (c == EOF || !std::isdigit(c)) {
        leaveUnread(file, c);
        return INTEGER_NONE;
    }
    long long magnitude = 0;
    while (c != EOF && std::isdigit(c)) {
        // Growth stops once the magnitude is past both limits, so it cannot overflow however long
        // the number is, while the loop goes on consuming digits.
        if (magnitude < SATURATED_MAGNITUDE) {
            magnitude = magnitude * 10 + (c - '0');
        }
        c = std::getc(file);
    }
    leaveUnread(file, c);
    const long long signedValue = negative ? -magnitude : magnitude;
    // The limits differ by one: 2147483648 is out of range, but with a minus sign it is INT_MIN
    // and passes.
    if (signedValue < INT_MIN || signedValue > INT_MAX) {
        return INTEGER_OUT_OF_RANGE;
    }
    *value = static_cast<int>(signedValue);
    return INTEGER_READ;
}
