// The clock behind one small interface, so that tests can fix the date and time that log entries,
// file lists and TIC stamps show.
#pragma once

#include <cstdint>
#include <string>

namespace quorv {

// Local date and time as the system date and time calls give them.
struct LocalTime {
  int year = 1980;
  int month = 1;    // 1 to 12
  int day = 1;      // 1 to 31
  int weekday = 2;  // 0 Sunday ... 6 Saturday
  int hour = 0;
  int minute = 0;
  int second = 0;
};

class Clock {
 public:
  virtual ~Clock() = default;
  virtual LocalTime Now() = 0;
  // The same moment as seconds since 1970 UTC, by the system's time zone with its daylight saving.
  // A clock that knows only its local time converts it; the system clock reads the moment itself,
  // which tells apart the repeated hour at the end of daylight saving.
  virtual int64_t SecondsSinceEpoch();
  // The millisecond delay.
  virtual void Delay(int milliseconds) = 0;
};

// Local time from the system (localtime_r); the delay is nanosleep. Asked again within the same
// second under the same TZ, it gives the local time it worked out last, which cannot differ.
class SystemClock : public Clock {
 public:
  LocalTime Now() override;
  int64_t SecondsSinceEpoch() override;
  void Delay(int milliseconds) override;

 private:
  int64_t lastSecond_ = -1;
  bool lastZoneSet_ = false;
  std::string lastZone_;  // TZ as it was for lastSecond_
  LocalTime lastLocal_;
};

// Converts a host time stamp (seconds since 1970) to local time.
LocalTime LocalTimeOf(int64_t secondsSinceEpoch);

// The seconds since 1970 UTC of a local date and time, by the system's time zone (TZ) with its
// daylight saving (mktime). A time of the repeated hour is taken as the system's library takes it.
int64_t SecondsSinceEpochOf(const LocalTime& local);

}  // namespace quorv
