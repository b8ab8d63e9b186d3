// The clock behind one small interface, so that tests can fix the date and time that log entries,
// file lists and TIC stamps show.
#pragma once

#include <cstdint>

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
  // The millisecond delay.
  virtual void Delay(int milliseconds) = 0;
};

// Local time from the system (localtime_r); the delay is nanosleep.
class SystemClock : public Clock {
 public:
  LocalTime Now() override;
  void Delay(int milliseconds) override;
};

// Converts a host time stamp (seconds since 1970) to local time.
LocalTime LocalTimeOf(int64_t secondsSinceEpoch);

}  // namespace quorv
