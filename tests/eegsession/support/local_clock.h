// The clock a test gives the code under test: a local time zone for the
// length of a test, and a file's modification time set to a local time, so
// that no outcome depends on the machine's zone or on the day the suite runs.
#pragma once

#include <ctime>
#include <filesystem>
#include <string>

namespace eegtest {

// Sets TZ (POSIX form, such as "EEG-5:30") while it lives, then puts back
// what was there.
class LocalZone {
  public:
    explicit LocalZone(const char* zone);
    ~LocalZone();
    LocalZone(const LocalZone&) = delete;
    LocalZone& operator=(const LocalZone&) = delete;

  private:
    bool hadOld_ = false;
    std::string old_;
};

// 5 h 30 min ahead of UTC and without summer time, so that local time and
// UTC differ on every machine.
extern const char* const kAheadOfUtc;

struct LocalTime {
    int year, month, day, hour, minute, second;
};

// The moment of `local` in the zone in force.
std::time_t secondsOf(const LocalTime& local);

// Gives `path` the modification (and access) time `local`; false on failure.
bool setModified(const std::filesystem::path& path, const LocalTime& local);

}  // namespace eegtest
