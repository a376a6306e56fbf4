// The clock column: civil dates across the calendar's corners and offsets
// either side of UTC, and the computer's own zone in the same form.
#include "watch/mark_clock.h"

#include <gtest/gtest.h>

#include <regex>

namespace {

TEST(MarkClock, ShowsTheMomentInTheZoneGiven) {
    const struct {
        long long ms;
        int offset;
        const char* text;
    } cases[] = {
        {0, 0, "1970-01-01T00:00:00.000+00:00"},
        {1798761600000LL, 60, "2027-01-01T01:00:00.000+01:00"},        // new year in UTC
        {1798761599999LL, 60, "2027-01-01T00:59:59.999+01:00"},
        {1798761599999LL, -300, "2026-12-31T18:59:59.999-05:00"},
        {951782400123LL, 0, "2000-02-29T00:00:00.123+00:00"},          // a leap day of a century
        {1798761600000LL, 330, "2027-01-01T05:30:00.000+05:30"},
        {1798761600000LL, -570, "2026-12-31T14:30:00.000-09:30"},
        {-1, 0, "1969-12-31T23:59:59.999+00:00"},
    };
    for (const auto& c : cases) EXPECT_EQ(clockText(c.ms, c.offset), c.text) << c.ms << " " << c.offset;
}

TEST(MarkClock, TheLocalClockHasMillisecondsAndAnOffset) {
    const std::string text = localClockText(std::chrono::system_clock::now());
    EXPECT_TRUE(std::regex_match(text, std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}[+-]\d\d:\d\d)")))
        << text;
}

}  // namespace
