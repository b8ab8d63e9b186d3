#include "platform/clock.h"

#include <time.h>

#include <cstdlib>

#include "platform/path_cache.h"

namespace quorv {

LocalTime LocalTimeOf(int64_t secondsSinceEpoch) {
  time_t t = static_cast<time_t>(secondsSinceEpoch);
  struct tm parts = {};
  localtime_r(&t, &parts);
  LocalTime result;
  result.year = parts.tm_year + 1900;
  result.month = parts.tm_mon + 1;
  result.day = parts.tm_mday;
  result.weekday = parts.tm_wday;
  result.hour = parts.tm_hour;
  result.minute = parts.tm_min;
  result.second = parts.tm_sec;
  return result;
}

int64_t SecondsSinceEpochOf(const LocalTime& local) {
  struct tm parts = {};
  parts.tm_year = local.year - 1900;
  parts.tm_mon = local.month - 1;
  parts.tm_mday = local.day;
  parts.tm_hour = local.hour;
  parts.tm_min = local.minute;
  parts.tm_sec = local.second;
  parts.tm_isdst = -1;  // the zone's own rules tell whether daylight saving is in force
  return static_cast<int64_t>(mktime(&parts));
}

int64_t Clock::SecondsSinceEpoch() { return SecondsSinceEpochOf(Now()); }

int64_t SystemClock::SecondsSinceEpoch() { return static_cast<int64_t>(time(nullptr)); }

LocalTime SystemClock::Now() {
  const int64_t now = static_cast<int64_t>(time(nullptr));
  // The zone is what the conversion depends on besides the moment: a changed TZ converts afresh.
  const char* zone = std::getenv("TZ");
  if (now == lastSecond_ && (zone != nullptr) == lastZoneSet_ &&
      (zone == nullptr || lastZone_ == zone)) {
    return lastLocal_;
  }
  lastLocal_ = LocalTimeOf(now);
  lastSecond_ = now;
  lastZoneSet_ = zone != nullptr;
  if (zone != nullptr) {
    lastZone_ = zone;
  } else {
    lastZone_.clear();
  }
  return lastLocal_;
}

void SystemClock::Delay(int milliseconds) {
  struct timespec wanted = {milliseconds / 1000, (milliseconds % 1000) * 1000000L};
  struct timespec left = {};
  while (nanosleep(&wanted, &left) != 0) wanted = left;
  // What is waited for is mostly another program's change (a mailer's busy flag going away).
  ProgramPathCache().WaitEnded();
}

}  // namespace quorv
