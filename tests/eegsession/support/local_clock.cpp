// TZ through the C library's own calls on each system, then tzset, so that
// localtime and mktime read the new zone at once.
#include "local_clock.h"

#include <utime.h>

#include <cstdlib>

namespace eegtest {

namespace {

void setZone(const char* zone) {
#ifdef _WIN32
    _putenv_s("TZ", zone != nullptr ? zone : "");
    _tzset();
#else
    if (zone != nullptr) {
        setenv("TZ", zone, 1);
    } else {
        unsetenv("TZ");
    }
    tzset();
#endif
}

}  // namespace

const char* const kAheadOfUtc = "EEG-5:30";

LocalZone::LocalZone(const char* zone) {
    const char* old = std::getenv("TZ");
    hadOld_ = old != nullptr;
    if (hadOld_) old_ = old;
    setZone(zone);
}

LocalZone::~LocalZone() { setZone(hadOld_ ? old_.c_str() : nullptr); }

std::time_t secondsOf(const LocalTime& local) {
    std::tm fields{};
    fields.tm_year = local.year - 1900;
    fields.tm_mon = local.month - 1;
    fields.tm_mday = local.day;
    fields.tm_hour = local.hour;
    fields.tm_min = local.minute;
    fields.tm_sec = local.second;
    fields.tm_isdst = -1;
    return std::mktime(&fields);
}

bool setModified(const std::filesystem::path& path, const LocalTime& local) {
    utimbuf times{secondsOf(local), secondsOf(local)};
    return utime(path.string().c_str(), &times) == 0;
}

}  // namespace eegtest
