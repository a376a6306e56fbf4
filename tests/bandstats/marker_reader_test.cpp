// The marker reader must read what std::fscanf(file, "%d %f") reads: for every
// call the same result count, integer, float bits and input position, so a
// malformed file also stops at the same record. Each input is read both ways
// from the same bytes in a scratch file, with buffers down to one byte so
// that every record straddles a buffer end somewhere.
//
// On Windows std::fscanf is another C library's, which parses some forms
// differently from glibc, and the reader follows glibc: there the cases
// marked glibcForms (hexadecimal floats, which it also rounds differently in
// the subnormal range) are skipped, and keepWhatBothLibrariesDecide says what
// else is not compared.
#include "marker_reader.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "process_runner.h"
#include "scratch_file.h"

namespace {

struct Outcome {
    int count;
    int integer;
    std::uint32_t valueBits;
    long long offset;
    bool operator==(const Outcome& other) const {
        return count == other.count && integer == other.integer &&
               valueBits == other.valueBits && offset == other.offset;
    }
};

std::ostream& operator<<(std::ostream& out, const Outcome& o) {
    return out << "{count " << o.count << ", integer " << o.integer << ", bits 0x" << std::hex
               << o.valueBits << std::dec << ", offset " << o.offset << "}";
}

const int UNTOUCHED_INTEGER = 123456789;
const float UNTOUCHED_VALUE = -99.5f;
// Calls made after the first one that does not return 2: a reader that goes
// on after a bad record must also go on from the same place.
const int CALLS_AFTER_FAILURE = 3;

std::uint32_t bitsOf(float value) {
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// Calls `read` until end of input, or a few times past the first failure.
template <typename Read, typename Offset>
std::vector<Outcome> readAll(Read read, Offset offset) {
    std::vector<Outcome> outcomes;
    int failures = 0;
    while (failures <= CALLS_AFTER_FAILURE) {
        int integer = UNTOUCHED_INTEGER;
        float value = UNTOUCHED_VALUE;
        const int count = read(&integer, &value);
        outcomes.push_back({count, integer, bitsOf(value), offset()});
        if (count == EOF) break;
        if (count != 2) ++failures;
    }
    return outcomes;
}

std::vector<Outcome> readWithFscanf(const std::string& bytes) {
    TempFile file = tempFileWith(bytes);
    if (!file) return {};
    std::FILE* f = file.get();
    return readAll([f](int* i, float* v) { return std::fscanf(f, "%d %f", i, v); },
                   [f]() { return static_cast<long long>(std::ftell(f)); });
}

std::vector<Outcome> readWithReader(const std::string& bytes, std::size_t chunk) {
    TempFile file = tempFileWith(bytes);
    if (!file) return {};
    auto reader = std::make_unique<MarkerReader>();
    startMarkerReader(reader.get(), file.get(), chunk);
    MarkerReader* r = reader.get();
    return readAll([r](int* i, float* v) { return readMarkerRecord(r, i, v); },
                   [r]() { return markerReaderOffset(r); });
}

// What Windows' C library and glibc are not held to agree on: the integer of
// a record beyond 32 bits, and how much of a malformed value is consumed
// (after a lone '.' it also takes an exponent), so the calls after it.
void keepWhatBothLibrariesDecide(std::vector<Outcome>* outcomes) {
    for (std::size_t call = 0; call < outcomes->size(); ++call) {
        Outcome& o = (*outcomes)[call];
        o.integer = 0;
        if (o.count != 2) {
            o.offset = 0;
            outcomes->resize(call + 1);
            return;
        }
    }
}

void expectSameAsFscanf(const std::string& bytes, std::size_t chunk) {
    std::vector<Outcome> expected = readWithFscanf(bytes);
    std::vector<Outcome> actual = readWithReader(bytes, chunk);
    ASSERT_FALSE(expected.empty()) << "no scratch file";
    if (!eegtest::kScanfAsGlibc) {
        keepWhatBothLibrariesDecide(&expected);
        keepWhatBothLibrariesDecide(&actual);
    }
    if (actual == expected) return;
    std::size_t call = 0;
    while (call < actual.size() && call < expected.size() && actual[call] == expected[call]) ++call;
    const long long from = call == 0 ? 0 : expected[call - 1].offset;
    const std::size_t start = static_cast<std::size_t>(from);
    ADD_FAILURE() << "call " << call + 1 << " with a buffer of " << chunk << ", from \""
                  << bytes.substr(start, 60) << "\": reader "
                  << (call < actual.size() ? ::testing::PrintToString(actual[call]) : "nothing")
                  << ", fscanf "
                  << (call < expected.size() ? ::testing::PrintToString(expected[call]) : "nothing");
}

const std::size_t CHUNKS[] = {1, 2, 3, 7, MARKER_READER_BUFFER};

struct HostileCase {
    const char* name;
    bool glibcForms;
    std::vector<std::string> inputs;
};

std::ostream& operator<<(std::ostream& out, const HostileCase& c) {
    return out << c.name;
}

std::string repeated(const char* piece, int times) {
    std::string text;
    for (int i = 0; i < times; ++i) text += piece;
    return text;
}

// 1 + 2^-24, exactly halfway between 1 and the next float.
const std::string HALFWAY_ABOVE_ONE = "1.000000059604644775390625";

const HostileCase HOSTILE_CASES[] = {
    {"PlainRecords", false,
     {"", "   ", "1 0.5", "1 0.5\n2 -2\n3 0.1234\n", "1\t0.25\r\n2\t0.75\r\n", "1 2 3",
      "1", "1 ", "7\n\n\n0.5\n\n", "00012 0.5000", "+7 +0.25", "-3 -0.0"}},
    {"WhiteSpaceOfEveryKind", false,
     {"1\v2\f3\r4", " \t\n\v\f\r1 \t\n\v\f\r0.5 \t\n\v\f\r", "1\x85" "2", "1 \xa0" "2"}},
    {"SignsAlone", false,
     {"-", "+", "- 1", "--1 2", "+-1 2", "1 +", "1 -", "1 -x", "1 +-1", "1 -.", "1 -e"}},
    {"Exponents", false,
     {"1 1e5", "1 1E+5", "1 1e-5", "1 1e", "1 1e ", "1 1ex", "1 1e+", "1 1e+ ", "1 1e+-",
      "1 1ee", "1 1e5.5", "1 1e5e", "1 1.5e-2x", "1 0e", "1 0.e-", "1 5.e+3",
      "1 1e0000000000000000000001", "1 1e99999999999999999999", "1 1e-99999999999999999"}},
    {"PointsAndDigits", false,
     {"1 .", "1 .e1", "1 1.", "1 1.e2", "1 .5", "1 1.2.3", "1 ,5", "1 0,5", "1 e5", "1 x",
      "1 .x"}},
    {"Hexadecimal", true,
     {"1 0x", "1 0X", "1 0x ", "1 0xg", "1 0x1p3", "1 0x.8", "1 0X1P-1", "1 -0x1", "1 0x-1",
      "1 0x1e", "1 0x1.8p1", "1 0x1p", "1 0x1p+", "1 0x1p+x", "1 0x1.", "1 0x.", "1 0x..",
      "1 -0x.", "1 0x.p1", "1 0xp1", "1 0x0.p1", "1 0x.e", "1 0x1pa", "1 00x1",
      "1 0x1.fffffep127", "1 0x1.ffffffp127", "1 0x1p128", "1 0x1p-126", "1 0x1P-149",
      "1 0x1P-150", "1 0x0.8p-149", "1 0x0.8000001p-149", "1 0x1.000001p0",
      "1 0x1.0000010000000000001p0"}},
    {"InfinityAndNan", false,
     {"1 inf", "1 INF", "1 -iNf", "1 +inf", "1 infinity", "1 INFINITYX", "1 -infinity",
      "1 infx", "1 infin", "1 infinit", "1 infinitx", "1 infix", "1 infinx", "1 in", "1 inx",
      "1 i", "1 ix", "1 nan", "1 nAn", "1 -nan", "1 +nan", "1 nanq", "1 nan(123)", "1 nan(",
      "1 na", "1 nax", "1 n", "1 nx"}},
    {"RangeOfFloat", false,
     {"1 3.4028235e38", "1 3.4028236e38", "1 3.40282357e38", "1 1e39", "1 -1.5e999",
      "1 1.17549435e-38", "1 1e-45", "1 1.4e-45", "1 7e-46", "1 8e-46", "1 1e-46",
      "1 -1e-50"}},
    {"IntegersBeyond32Bits", false,
     {"2147483647 1", "2147483648 1", "-2147483649 1", "4294967297 1", "99999999999 1",
      "-99999999999 1", "9223372036854775807 1", "9223372036854775808 1",
      "-9223372036854775808 1", "99999999999999999999 1", "-99999999999999999999 1"}},
    {"NulBytes", false,
     {std::string("\0", 1), std::string("1\0 2", 4), std::string("1 2\0", 4),
      std::string("1 0.5\0 2 0.5", 12)}},
    {"LongNumbers", false,
     {"1 " + HALFWAY_ABOVE_ONE, "1 " + HALFWAY_ABOVE_ONE + repeated("0", 150) + "1",
      "1 " + HALFWAY_ABOVE_ONE + repeated("0", 150), "1 1" + repeated("0", 200) + "e-200",
      "1 0." + repeated("0", 300) + "1e300", "1 " + repeated("9", 5000) + "e-5000",
      repeated("0", 5000) + "1 " + repeated("0", 5000) + ".5", "1 " + repeated(" ", 5000) + "2",
      "1 0x" + repeated("0", 100) + "1" + repeated("0", 40) + "p-160"}},
};

class HostileInput : public ::testing::TestWithParam<HostileCase> {};

TEST_P(HostileInput, ReaderAgreesWithFscanf) {
    const HostileCase& c = GetParam();
    if (c.glibcForms && !eegtest::kScanfAsGlibc) {
        GTEST_SKIP() << "forms this C library parses differently from glibc";
    }
    for (const std::string& input : c.inputs) {
        for (std::size_t chunk : CHUNKS) expectSameAsFscanf(input, chunk);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, HostileInput, ::testing::ValuesIn(HOSTILE_CASES),
                         [](const ::testing::TestParamInfo<HostileCase>& param) {
                             return std::string(param.param.name);
                         });

// Random marker files: mostly well-formed records with random white space,
// signs, digits, exponents and special forms; some with one byte damaged or
// cut off, so that they stop somewhere in the middle.
class MarkerFileGenerator {
public:
    explicit MarkerFileGenerator(unsigned seed) : random_(seed) {}

    std::string file(int records, bool glibcForms, bool mayDamage) {
        std::string text;
        for (int i = 0; i < records; ++i) {
            text += space(0);
            text += integer();
            text += space(1);
            text += value(glibcForms);
        }
        text += space(0);
        if (mayDamage && below(3) == 0) damage(&text);
        return text;
    }

private:
    int below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random_); }
    char pick(const char* set) { return set[below(static_cast<int>(std::strlen(set)))]; }
    std::string digits(int count, const char* set = "0123456789") {
        std::string text;
        for (int i = 0; i < count; ++i) text += pick(set);
        return text;
    }
    std::string space(int least) {
        std::string text;
        for (int n = least + below(3); n > 0; --n) text += pick(" \t\n\v\f\r");
        if (below(50) == 0) text += std::string(static_cast<std::size_t>(below(200)), ' ');
        return text;
    }
    std::string sign() { return below(3) == 0 ? std::string(1, pick("+-")) : std::string(); }
    std::string integer() { return sign() + digits(1 + (below(20) == 0 ? below(25) : below(6))); }
    std::string exponent(const char* letters) {
        return std::string(1, pick(letters)) + sign() + digits(below(4));
    }
    std::string cased(const char* word) {
        std::string text;
        for (const char* c = word; *c != '\0'; ++c) text += below(2) ? *c : char(*c - 32);
        return text;
    }
    std::string value(bool glibcForms) {
        switch (below(glibcForms ? 12 : 11)) {
        case 0: return "-2";
        case 1: return sign() + digits(below(3)) + "." + digits(below(9));
        case 2: return sign() + digits(1 + below(40)) + (below(2) ? "." + digits(below(40)) : "");
        case 3: return sign() + digits(1 + below(3)) + "." + digits(below(4)) + "e" + sign() +
                       std::to_string(30 + below(20));
        case 4: return sign() + digits(120 + below(200)) + "e-" + std::to_string(below(400));
        case 5: return "0." + digits(1 + below(300), "0000000001");
        case 6: return sign() + digits(1 + below(4)) + "." + digits(below(4)) + "e" + sign() +
                       digits(1 + below(3));
        case 7: return "0." + digits(4);
        case 8: return sign() + digits(1 + below(3)) + "." + digits(below(4)) + exponent("eE");
        case 9: return sign() + cased(below(2) ? "inf" : "infinity");
        case 10: return sign() + cased("nan");
        default: return sign() + "0" + pick("xX") + digits(below(12), "0123456789abcdefABCDEF") +
                        (below(2) ? "." + digits(below(9), "0123456789abcdef") : "") +
                        (below(2) ? exponent("pP") : "");
        }
    }
    void damage(std::string* text) {
        if (text->empty()) return;
        const std::size_t at = static_cast<std::size_t>(below(static_cast<int>(text->size())));
        if (below(2) == 0) {
            text->resize(at);
        } else {
            (*text)[at] = pick("x.e+-0 nNiI,\x01");
        }
    }

    std::mt19937 random_;
};

void expectGeneratedFilesAgree(bool glibcForms) {
    for (unsigned seed = 1; seed <= 300; ++seed) {
        MarkerFileGenerator generator(seed);
        const std::string text = generator.file(40, glibcForms, true);
        SCOPED_TRACE("seed " + std::to_string(seed));
        expectSameAsFscanf(text, 1 + seed % 37);
        expectSameAsFscanf(text, MARKER_READER_BUFFER);
        if (::testing::Test::HasFailure()) return;
    }
}

TEST(GeneratedMarkerFiles, ReaderAgreesWithFscanfOnDecimalInfinityAndNan) {
    expectGeneratedFilesAgree(false);
}

TEST(GeneratedMarkerFiles, ReaderAgreesWithFscanfOnHexadecimalToo) {
    if (!eegtest::kScanfAsGlibc) GTEST_SKIP() << "forms this C library parses differently from glibc";
    expectGeneratedFilesAgree(true);
}

// A file far larger than the buffer, read through the program's own buffer
// size, so that refills happen at the sizes the analyser sees.
TEST(GeneratedMarkerFiles, ReaderAgreesWithFscanfAcrossManyBuffers) {
    MarkerFileGenerator generator(20240);
    std::string text;
    while (text.size() < 4 * static_cast<std::size_t>(MARKER_READER_BUFFER)) {
        text += generator.file(100, false, false);
        text += '\n';
    }
    expectSameAsFscanf(text, MARKER_READER_BUFFER);
}

}  // namespace
