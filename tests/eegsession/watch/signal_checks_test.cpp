// The recording's state: each rule at its threshold from both sides, and
// the order in which the rules are tried, on small stretches of counts; and
// the writer check against a file this process holds open.
#include "watch/signal_checks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <vector>

#include "../../bandstats/case_name.h"
#include "process_runner.h"
#include "watch/writer_check.h"

namespace {

namespace fs = std::filesystem;
using Counts = std::vector<std::int16_t>;

// 10 Hz of about 100 uV peak to peak: a good signal.
Counts good(int samples = CHECKED_SAMPLES) {
    // 227 counts either side of zero make 454 peak to peak, about 99.8 uV at 0.2197 uV a count.
    // That is far above the flat limit and under half of the large-artefact limit, so by itself
    // this signal trips no rule.
    Counts counts;
    for (int n = 0; n < samples; ++n) {
        // Sample n lies at n / 512 s, so one 10 Hz cycle takes 51.2 samples and the 1,024 checked
        // ones hold 20 whole cycles.
        counts.push_back(static_cast<std::int16_t>(std::lround(227.0 * std::sin(2 * 3.14159265358979323846 * 10.0 * n / 512.0))));
    }
    return counts;
}

Counts constant(int value, int samples = CHECKED_SAMPLES) {
    // The value must fit 16 bits, since the cast would change a larger one without a word.
    return Counts(static_cast<std::size_t>(samples), static_cast<std::int16_t>(value));
}

// A good signal with its first `count` samples set to `value`.
Counts with(Counts counts, int count, int value) {
    // The index is not checked, so `count` may not exceed the number of samples. In the table, 976
    // of 2,000 are set, which leaves exactly the last 1,024 untouched: the judged stretch starts
    // right behind the changed samples.
    for (int k = 0; k < count; ++k) counts[static_cast<std::size_t>(k)] = static_cast<std::int16_t>(value);
    return counts;
}

// Two values alternating: a peak to peak of exactly (high - low) counts.
Counts swinging(int low, int high) {
    Counts counts;
    // Even samples are low and odd ones high, so both ends are reached in any two neighbours. From
    // 100 to 104 is 4 counts or 0.88 uV, from 100 to 105 is 5 counts or 1.1 uV, and the flat limit
    // lies between them.
    for (int n = 0; n < CHECKED_SAMPLES; ++n) counts.push_back(static_cast<std::int16_t>(n % 2 ? high : low));
    return counts;
}

// One row of the table: the evidence given to judgeRecording, then the key and words it must
// answer with. `what` names the row when it fails.
struct StateCase {
    const char* what;
    bool firstWindow;
    // Seconds without a new sample; empty where no silence is known.
    std::optional<double> silentFor;
    Writer writer;
    Counts counts;
    // Mains' part of the signal's power, from 0 to 1; empty where it was not worked out, and then
    // the mains rule must not fire.
    std::optional<double> mainsShare;
    const char* key;
    const char* words;
};

std::vector<StateCase> stateCases() {
    const std::optional<double> none;
    const Writer unknown = Writer::UNKNOWN;
    return {
        {"no w1", false, none, unknown, {}, none, "waiting", "Waiting for the recorder"},
        {"no w1, whatever else", false, 30.0, Writer::RELEASED, constant(0), 0.9, "waiting",
         "Waiting for the recorder"},
        {"w1 without samples yet", true, 0.5, unknown, {}, none, "recording", "Recording"},
        {"silent 2 s, the writer gone", true, 2.0, Writer::RELEASED, good(), none, "stopped", "Recorder stopped"},
        {"silent 7.9 s, the writer gone, flat", true, 7.9, Writer::RELEASED, constant(0), 0.9, "stopped",
         "Recorder stopped"},
        {"silent 3.5 s, the writer there", true, 3.5, Writer::HOLDS, good(), none, "no_signal", "No signal for 3 s"},
        {"silent 12 s, cannot be told", true, 12.0, unknown, constant(0), none, "no_signal",
         "No signal for 12 s (poor signal, or the recorder stopped)"},
        {"silent 1.99 s, the writer gone: not yet", true, 1.99, Writer::RELEASED, good(), none, "recording",
         "Recording"},
        {"a flat line at 0", true, 0.1, unknown, constant(0), none, "flat", "Flat signal"},
        {"0.88 uV peak to peak is flat", true, 0.1, unknown, swinging(100, 104), none, "flat", "Flat signal"},
        {"1.1 uV peak to peak is not", true, 0.1, unknown, swinging(100, 105), none, "recording", "Recording"},
        {"flat before strong mains", true, 0.1, unknown, constant(7), 0.95, "flat", "Flat signal"},
        {"flat only in the last 2 s that count", true, 0.1, unknown, with(constant(3, 2000), 976, 900), none,
         "flat", "Flat signal"},
        {"flat but less than 2 s of it: not judged", true, 0.1, unknown, constant(0, 1023), none, "recording",
         "Recording"},
        {"11 of 1,024 at +32,767 (1.07 %)", true, 0.1, unknown, with(good(), 11, 32767), none, "saturated",
         "Saturated"},
        {"11 of 1,024 at -32,768", true, 0.1, unknown, with(good(), 11, -32768), none, "saturated", "Saturated"},
        {"11 of 1,024 at -32,767", true, 0.1, unknown, with(good(), 11, -32767), none, "saturated", "Saturated"},
        {"10 of 1,024 (0.98 %): large, not saturated", true, 0.1, unknown, with(good(), 10, 32767), none,
         "artefacts", "Large artefacts"},
        {"11 of 1,024 at 32,766: not the converter's end", true, 0.1, unknown, with(good(), 11, 32766), none,
         "artefacts", "Large artefacts"},
        {"saturated before strong mains", true, 0.1, unknown, with(good(), 20, 32767), 0.9, "saturated",
         "Saturated"},
        {"mains 51 % of the power", true, 0.1, unknown, good(), 0.51, "mains", "Strong mains"},
        {"mains exactly half: not more than half", true, 0.1, unknown, good(), 0.5, "recording", "Recording"},
        {"mains before large artefacts", true, 0.1, unknown, swinging(-500, 500), 0.7, "mains", "Strong mains"},
        {"911 counts (200.2 uV) peak to peak", true, 0.1, unknown, swinging(-455, 456), 0.1, "artefacts",
         "Large artefacts"},
        {"910 counts (199.95 uV) peak to peak", true, 0.1, unknown, swinging(-455, 455), 0.1, "recording",
         "Recording"},
        {"a blink before the last 2 s does not count", true, 0.1, unknown, with(good(2000), 976, 2000), none,
         "recording", "Recording"},
        {"a good signal", true, 0.0, unknown, good(), 0.02, "recording", "Recording"},
    };
}

// GoogleTest finds this overload through the type's namespace and prints the row's name; without
// it a failure would show the struct's raw bytes.
void PrintTo(const StateCase& c, std::ostream* out) { *out << c.what; }

class RecordingStates : public ::testing::TestWithParam<StateCase> {};

TEST_P(RecordingStates, TheFirstRuleThatHoldsNamesTheState) {
    const StateCase& c = GetParam();
    // The evidence only points at the samples. They belong to the test's parameter, which outlives
    // the judgement; a row without samples passes a length of 0.
    const SignalEvidence evidence{c.firstWindow, c.silentFor, c.writer, c.counts.data(),
                                  static_cast<int>(c.counts.size()), c.mainsShare};
    const Verdict verdict = judgeRecording(evidence);
    // The key is a C string, so its characters are compared; EXPECT_EQ would compare two
    // addresses.
    EXPECT_STREQ(verdict.key, c.key);
    EXPECT_EQ(verdict.words, c.words);
    EXPECT_FALSE(verdict.reason.empty());
}

INSTANTIATE_TEST_SUITE_P(Cases, RecordingStates, ::testing::ValuesIn(stateCases()), NameByWhat());

// The writer check sees this process's own handles as it sees the recorder's.
TEST(WriterCheck, TellsAFileHeldForWritingFromOneReleased) {
    // The same file is asked about three times: held for writing, held for reading only, and held
    // by nobody. The answers are kept and compared once the handles are closed.
    const fs::path folder = eegtest::freshFolder();
    const fs::path window = folder / "w1";
    std::FILE* writing = std::fopen(window.string().c_str(), "w");
    ASSERT_NE(writing, nullptr);
    std::fputs("21.97\t0\n", writing);
    // Without the flush the line could still sit in the C library's buffer while the writer is
    // being looked for.
    std::fflush(writing);
    const Writer whileOpen = writerOf(window);
    std::fclose(writing);
    std::FILE* reading = std::fopen(window.string().c_str(), "r");
    ASSERT_NE(reading, nullptr);
    // A reader must not count as the recorder, or a viewer holding the window open would hide that
    // the recorder has stopped.
    const Writer whileRead = writerOf(window);
    std::fclose(reading);
    const Writer afterwards = writerOf(window);
    EXPECT_EQ(whileOpen, Writer::HOLDS);
    EXPECT_EQ(whileRead, Writer::RELEASED);
    EXPECT_EQ(afterwards, Writer::RELEASED);
    // The check left the file as it was, and the recorder may open it again.
    EXPECT_EQ(eegtest::readFile(window), eegtest::textMode("21.97\t0\n"));
    // Append mode keeps the content, as a recorder going on with its window would; a lock left
    // behind by the check would make this open fail.
    std::FILE* again = std::fopen(window.string().c_str(), "a");
    EXPECT_NE(again, nullptr);
    if (again != nullptr) std::fclose(again);
}

TEST(WriterCheck, AnotherFileOpenForWritingIsNotTheWindow) {
    const fs::path folder = eegtest::freshFolder();
    // w1 exists but has no handle open, while this same process writes its neighbour w2. The
    // answer must therefore depend on the file itself and not on its folder or on the process.
    eegtest::writeFile(folder / "w1", "");
    std::FILE* other = std::fopen((folder / "w2").string().c_str(), "w");
    ASSERT_NE(other, nullptr);
    const Writer seen = writerOf(folder / "w1");
    std::fclose(other);
    EXPECT_EQ(seen, Writer::RELEASED);
}

}  // namespace
