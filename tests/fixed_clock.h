// A clock for tests: it stands still at the time it is given, so that log entries, file lists
// and TIC stamps show a known date, and its delays only add up, so that a wait takes no time.
#pragma once

#include <cstdint>

#include "platform/clock.h"

namespace quorv {

class FixedClock : public Clock {
 public:
  explicit FixedClock(const LocalTime& time) : time_(time) {}
  LocalTime Now() override { return time_; }
  void Delay(int milliseconds) override { delayed_ += milliseconds; }
  void Set(const LocalTime& time) { time_ = time; }
  int64_t delayed() const { return delayed_; }

 private:
  LocalTime time_;
  int64_t delayed_ = 0;
};

}  // namespace quorv
