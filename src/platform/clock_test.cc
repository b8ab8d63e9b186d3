#include "platform/clock.h"

#include <gtest/gtest.h>
#include <time.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace quorv {
namespace {

bool SameTime(const LocalTime& a, const LocalTime& b) {
  return a.year == b.year && a.month == b.month && a.day == b.day && a.weekday == b.weekday &&
         a.hour == b.hour && a.minute == b.minute && a.second == b.second;
}

// The system clock asked again and again within one second gives the local time of the zone in
// force at each call: a TZ set (or unset) between two calls is followed at once.
TEST(SystemClockTest, NowFollowsAChangeOfTimeZoneWithinTheSecond) {
  std::optional<std::string> old;
  if (const char* zone = std::getenv("TZ")) old = zone;
  SystemClock clock;
  for (const char* zone :
       {"UTC0", "XST-5", "UTC0", "YST+9:30", static_cast<const char*>(nullptr)}) {
    if (zone != nullptr) {
      setenv("TZ", zone, 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
    // A second that ends between the two readings is read again.
    for (;;) {
      const time_t before = time(nullptr);
      const LocalTime now = clock.Now();
      const LocalTime expected = LocalTimeOf(static_cast<int64_t>(before));
      if (time(nullptr) != before) continue;
      EXPECT_TRUE(SameTime(expected, now)) << (zone != nullptr ? zone : "(no TZ)");
      break;
    }
  }
  if (old) {
    setenv("TZ", old->c_str(), 1);
  } else {
    unsetenv("TZ");
  }
  tzset();
}

}  // namespace
}  // namespace quorv
