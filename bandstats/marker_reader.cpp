// The marker reader: one character at a time over a large buffer, accepting
// exactly the characters std::fscanf's "%d %f" accepts and consuming exactly
// the ones it consumes (it looks one character ahead and cannot push back
// more, so a failed match keeps what it had read). The float's digits are
// copied into `number` in a compact form with the same exact value - leading
// zeros dropped, at most a fixed count of significant digits and one digit
// that stands for any nonzero digits beyond them - so that input of any length
// converts correctly rounded: by one exact float operation when the digits are
// few, as in every ordinary markers file, and by std::from_chars otherwise.
#include "marker_reader.h"

#include <cfloat>
#include <charconv>
#include <climits>
#include <limits>
#include <system_error>

// The exact conversion below needs float operations rounded to float.
#ifdef FLT_EVAL_METHOD
static_assert(FLT_EVAL_METHOD == 0, "float arithmetic must be evaluated in float");
#endif

namespace {

// More significant digits than any float rounding decision can depend on
// (a halfway point between two floats has at most 113 significant decimals,
// and 6 or 7 hexadecimals); the digits after them only count as nonzero or not.
const int DECIMAL_DIGITS_KEPT = 128;
const int HEX_DIGITS_KEPT = 32;
// Exponents beyond this overflow or underflow whatever digits precede them.
const long long EXPONENT_CEILING = 10000000;

// The float's digits as they are collected: `digits` significant digits
// written to the reader's `number`, scaled by the base to the power `scale`.
struct Mantissa {
    char* text;
    int digits;
    bool sawDigit;
    bool droppedNonzero;
    long long scale;
};

bool isDigit(int c) {
    return c >= '0' && c <= '9';
}

bool isHexDigit(int c) {
    return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// The white space of the "C" locale, the one the programs run in.
bool isWhiteSpace(int c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

bool refillBuffer(MarkerReader* reader) {
    if (reader->atEnd) return false;
    reader->consumedBeforeBuffer += static_cast<long long>(reader->end);
    reader->position = 0;
    reader->end = std::fread(reader->buffer, 1, reader->chunk, reader->file);
    if (reader->end < reader->chunk) {
        reader->atEnd = std::feof(reader->file) != 0 || std::ferror(reader->file) != 0;
    }
    return reader->end > 0;
}

// The next character without consuming it, or EOF.
inline int peekChar(MarkerReader* reader) {
    if (reader->position == reader->end && !refillBuffer(reader)) return EOF;
    return static_cast<unsigned char>(reader->buffer[reader->position]);
}

// Consumes the character just peeked and peeks the one after it.
inline int nextChar(MarkerReader* reader) {
    ++reader->position;
    return peekChar(reader);
}

int skipWhiteSpace(MarkerReader* reader) {
    int c = peekChar(reader);
    while (isWhiteSpace(c)) c = nextChar(reader);
    return c;
}

// Below this any digit can be appended without leaving the range of long.
const unsigned long SAFE_MAGNITUDE = static_cast<unsigned long>(LONG_MAX) / 10 - 1;

unsigned long appendSaturating(unsigned long magnitude, unsigned long digit, unsigned long limit) {
    return magnitude > (limit - digit) / 10 ? limit : magnitude * 10 + digit;
}

// "%d": a sign, then digits, converted as strtol converts them (saturating at
// the range of long) and stored in an int by keeping the low bits, which is
// what glibc's scanf does.
bool scanInteger(MarkerReader* reader, int* integer) {
    int c = peekChar(reader);
    bool negative = c == '-';
    if (c == '+' || c == '-') c = nextChar(reader);
    if (!isDigit(c)) return false;
    const unsigned long limit = negative ? static_cast<unsigned long>(LONG_MAX) + 1UL
                                         : static_cast<unsigned long>(LONG_MAX);
    unsigned long magnitude = 0;
    do {
        const unsigned long digit = static_cast<unsigned long>(c - '0');
        magnitude = magnitude < SAFE_MAGNITUDE ? magnitude * 10 + digit
                                               : appendSaturating(magnitude, digit, limit);
        c = nextChar(reader);
    } while (isDigit(c));
    const unsigned long bits = negative ? 0UL - magnitude : magnitude;
    *integer = static_cast<int>(static_cast<unsigned int>(bits));
    return true;
}

void addWholeDigit(Mantissa* mantissa, int c, int digitsKept) {
    mantissa->sawDigit = true;
    if (mantissa->digits == 0 && c == '0') return;
    if (mantissa->digits < digitsKept) {
        mantissa->text[mantissa->digits++] = static_cast<char>(c);
    } else {
        mantissa->droppedNonzero = mantissa->droppedNonzero || c != '0';
        ++mantissa->scale;
    }
}

void addFractionDigit(Mantissa* mantissa, int c, int digitsKept) {
    mantissa->sawDigit = true;
    if (mantissa->digits == 0 && c == '0') {
        --mantissa->scale;
    } else if (mantissa->digits < digitsKept) {
        mantissa->text[mantissa->digits++] = static_cast<char>(c);
        --mantissa->scale;
    } else {
        mantissa->droppedNonzero = mantissa->droppedNonzero || c != '0';
    }
}

// The digits after 'e' or 'p': a sign, then decimal digits, none required.
long long scanExponent(MarkerReader* reader) {
    int c = nextChar(reader);
    bool negative = c == '-';
    if (c == '+' || c == '-') c = nextChar(reader);
    long long exponent = 0;
    while (isDigit(c)) {
        if (exponent < EXPONENT_CEILING) exponent = exponent * 10 + (c - '0');
        c = nextChar(reader);
    }
    return negative ? -exponent : exponent;
}

// Digits, a point and more digits, then an exponent if a digit came first.
bool scanDecimal(MarkerReader* reader, Mantissa* mantissa, int c) {
    while (isDigit(c)) {
        addWholeDigit(mantissa, c, DECIMAL_DIGITS_KEPT);
        c = nextChar(reader);
    }
    if (c == '.') {
        c = nextChar(reader);
        while (isDigit(c)) {
            addFractionDigit(mantissa, c, DECIMAL_DIGITS_KEPT);
            c = nextChar(reader);
        }
    }
    if (!mantissa->sawDigit) return false;
    if (c == 'e' || c == 'E') mantissa->scale += scanExponent(reader);
    return true;
}

// After "0x": hexadecimal digits, a point and more, then a binary exponent if
// a digit came. "0x." alone is taken as zero, as glibc takes it. The scale is
// kept in bits from here on.
bool scanHex(MarkerReader* reader, Mantissa* mantissa) {
    int c = peekChar(reader);
    while (isHexDigit(c)) {
        addWholeDigit(mantissa, c, HEX_DIGITS_KEPT);
        c = nextChar(reader);
    }
    bool sawPoint = c == '.';
    if (sawPoint) {
        c = nextChar(reader);
        while (isHexDigit(c)) {
            addFractionDigit(mantissa, c, HEX_DIGITS_KEPT);
            c = nextChar(reader);
        }
    }
    if (!mantissa->sawDigit && !sawPoint) return false;
    mantissa->scale *= 4;
    if (mantissa->sawDigit && (c == 'p' || c == 'P')) mantissa->scale += scanExponent(reader);
    return true;
}

// Up to seven decimal digits form an exact float, and so does a power of ten
// up to 10^10; one division or multiplication of two exact floats is
// correctly rounded. This covers the values of ordinary marker files.
bool isExactDecimal(const Mantissa* mantissa) {
    return mantissa->digits <= 7 && !mantissa->droppedNonzero && mantissa->scale >= -10 &&
           mantissa->scale <= 10;
}

float convertExactDecimal(const Mantissa* mantissa) {
    static const float POWERS_OF_TEN[] = {1e0f, 1e1f, 1e2f, 1e3f, 1e4f, 1e5f,
                                          1e6f, 1e7f, 1e8f, 1e9f, 1e10f};
    long significand = 0;
    for (int i = 0; i < mantissa->digits; ++i) significand = significand * 10 + (mantissa->text[i] - '0');
    const float exact = static_cast<float>(significand);
    return mantissa->scale < 0 ? exact / POWERS_OF_TEN[-mantissa->scale]
                               : exact * POWERS_OF_TEN[mantissa->scale];
}

// Writes "e<scale>" (or "p<scale>") after the digits and converts the text.
float convertMantissa(Mantissa* mantissa, bool hex) {
    if (mantissa->digits == 0) return 0.0f;
    if (!hex && isExactDecimal(mantissa)) return convertExactDecimal(mantissa);
    char* text = mantissa->text;
    int length = mantissa->digits;
    long long scale = mantissa->scale;
    if (mantissa->droppedNonzero) {
        text[length++] = '1';
        scale -= hex ? 4 : 1;
    }
    text[length++] = hex ? 'p' : 'e';
    if (scale < -EXPONENT_CEILING) scale = -EXPONENT_CEILING;
    if (scale > EXPONENT_CEILING) scale = EXPONENT_CEILING;
    char* written = std::to_chars(text + length, text + MARKER_NUMBER_CAPACITY, scale).ptr;
    float result = 0.0f;
    const std::chars_format format = hex ? std::chars_format::hex : std::chars_format::general;
    if (std::from_chars(text, written, result, format).ec == std::errc::result_out_of_range) {
        // Too large or too small for a float: the digits' magnitude tells which.
        const long long magnitude = hex ? 4LL * mantissa->digits + scale : mantissa->digits + scale;
        result = magnitude > 0 ? std::numeric_limits<float>::infinity() : 0.0f;
    }
    return result;
}

// Consumes `word` (lower case) while it matches, and also the first character
// that does not match, which fscanf has read and cannot give back.
bool matchWord(MarkerReader* reader, const char* word) {
    for (; *word != '\0'; ++word) {
        const int c = peekChar(reader);
        if (c == EOF) return false;
        ++reader->position;
        if (c != *word && c != *word - ('a' - 'A')) return false;
    }
    return true;
}

bool scanInfinity(MarkerReader* reader, float* magnitude) {
    if (!matchWord(reader, "inf")) return false;
    const int c = peekChar(reader);
    if ((c == 'i' || c == 'I') && !matchWord(reader, "inity")) return false;
    *magnitude = std::numeric_limits<float>::infinity();
    return true;
}

bool scanNan(MarkerReader* reader, float* magnitude) {
    if (!matchWord(reader, "nan")) return false;
    *magnitude = std::numeric_limits<float>::quiet_NaN();
    return true;
}

// "%f": a sign, then infinity, nan, a hexadecimal or a decimal number.
bool scanValue(MarkerReader* reader, float* value) {
    int c = peekChar(reader);
    const bool negative = c == '-';
    if (c == '+' || c == '-') c = nextChar(reader);
    float magnitude = 0.0f;
    if (c == 'i' || c == 'I') {
        if (!scanInfinity(reader, &magnitude)) return false;
    } else if (c == 'n' || c == 'N') {
        if (!scanNan(reader, &magnitude)) return false;
    } else {
        Mantissa mantissa = {reader->number, 0, false, false, 0};
        bool hex = false;
        if (c == '0') {
            c = nextChar(reader);
            hex = c == 'x' || c == 'X';
            if (hex) ++reader->position;
            mantissa.sawDigit = !hex;
        }
        if (hex ? !scanHex(reader, &mantissa) : !scanDecimal(reader, &mantissa, c)) return false;
        magnitude = convertMantissa(&mantissa, hex);
    }
    *value = negative ? -magnitude : magnitude;
    return true;
}

}  // namespace

void startMarkerReader(MarkerReader* reader, std::FILE* file, std::size_t chunk) {
    reader->file = file;
    const std::size_t capacity = sizeof reader->buffer;
    reader->chunk = chunk > 0 && chunk <= capacity ? chunk : capacity;
    reader->position = 0;
    reader->end = 0;
    reader->atEnd = false;
    reader->consumedBeforeBuffer = 0;
}

int readMarkerRecord(MarkerReader* reader, int* integer, float* value) {
    if (skipWhiteSpace(reader) == EOF) return EOF;
    if (!scanInteger(reader, integer)) return 0;
    if (skipWhiteSpace(reader) == EOF) return 1;
    if (!scanValue(reader, value)) return 1;
    return 2;
}

long long markerReaderOffset(const MarkerReader* reader) {
    return reader->consumedBeforeBuffer + static_cast<long long>(reader->position);
}
