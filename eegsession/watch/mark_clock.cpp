// Civil dates from day counts (the proleptic Gregorian calendar), so that
// the text is the same on every system; only the zone's offset is asked of
// the C library.
#include "watch/mark_clock.h"

#include <cstdio>
#include <ctime>

namespace {

const long long MS_PER_DAY = 86400000;

struct CivilDate {
    long long year;
    int month;
    int day;
};

// Howard Hinnant's days-to-civil algorithm.
CivilDate civilOf(long long days) {
    // Counts from 1 March of year 0 instead of 1 January 1970, so that a leap day ends its year.
    // Day 0 becomes 719468: era 4, year 369 of it, day 306, which is 1 January 1970.
    days += 719468;
    // Division truncates toward zero, so a negative count is lowered first to land in the era
    // before.
    const long long era = (days >= 0 ? days : days - 146096) / 146097;
    const long long dayOfEra = days - era * 146097;
    const long long yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const long long dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const long long shifted = (5 * dayOfYear + 2) / 153;
    const int day = static_cast<int>(dayOfYear - (153 * shifted + 2) / 5 + 1);
    const int month = static_cast<int>(shifted < 10 ? shifted + 3 : shifted - 9);
    return {yearOfEra + era * 400 + (month <= 2 ? 1 : 0), month, day};
}

// Rounds down where `/` rounds toward zero: -1 by 1000 gives -1, not 0.
long long floorDivide(long long a, long long b) { return a / b - ((a % b != 0 && (a < 0) != (b < 0)) ? 1 : 0); }

// Howard Hinnant's civil-to-days algorithm, the inverse of the above.
long long daysOf(long long year, int month, int day) {
    // January and February count as the last months of the year before, as in civilOf.
    year -= month <= 2 ? 1 : 0;
    const long long era = (year >= 0 ? year : year - 399) / 400;
    const long long yearOfEra = year - era * 400;
    const long long dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const long long dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

// Seconds are left out; only the difference of two such values is used.
long long minutesOf(const std::tm& t) {
    return daysOf(t.tm_year + 1900LL, t.tm_mon + 1, t.tm_mday) * 1440 + t.tm_hour * 60 + t.tm_min;
}

// Minutes east of UTC at `seconds`: the local calendar's reading less UTC's.
int localOffsetMinutes(std::time_t seconds) {
    std::tm local{};
    std::tm utc{};
#ifdef _WIN32
    if (localtime_s(&local, &seconds) != 0 || gmtime_s(&utc, &seconds) != 0) return 0;
#else
    // On failure the offset is 0, so the text then gives UTC, marked +00:00.
    if (localtime_r(&seconds, &local) == nullptr || gmtime_r(&seconds, &utc) == nullptr) return 0;
#endif
    // Whole dates are compared, so a zone already in the next day works: 01:00 against 23:00 the
    // day before gives 1440 + 60 - 1380 = 120.
    return static_cast<int>(minutesOf(local) - minutesOf(utc));
}

}  // namespace

std::string clockText(long long millisecondsSince1970, int offsetMinutes) {
    const long long local = millisecondsSince1970 + offsetMinutes * 60000LL;
    const long long days = floorDivide(local, MS_PER_DAY);
    // Never negative, thanks to the floor: -1 ms at offset 0 is day -1 with 86399999 ms, printed
    // as 1969-12-31T23:59:59.999+00:00.
    const long long inDay = local - days * MS_PER_DAY;
    const CivilDate date = civilOf(days);
    // The sign is printed apart, so -210 reads -03:30.
    const int offset = offsetMinutes < 0 ? -offsetMinutes : offsetMinutes;
    char text[96];
    std::snprintf(text, sizeof text, "%04lld-%02d-%02dT%02lld:%02lld:%02lld.%03lld%c%02d:%02d", date.year,
                  date.month, date.day, inDay / 3600000, inDay / 60000 % 60, inDay / 1000 % 60,
                  inDay % 1000, offsetMinutes < 0 ? '-' : '+', offset / 60, offset % 60);
    return text;
}

std::string localClockText(std::chrono::system_clock::time_point moment) {
    const long long ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(moment.time_since_epoch()).count();
    // The offset is the one in force at that moment, so daylight saving time follows the date
    // being printed.
    return clockText(ms, localOffsetMinutes(static_cast<std::time_t>(floorDivide(ms, 1000))));
}
