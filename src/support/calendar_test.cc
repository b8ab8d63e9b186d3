/*
 * Checks the names and stamps of the calendar against tables of fixed dates, chosen around the
 * ends of days, months, leap Februaries and years. The expected stamps are compared as whole
 * strings, so the number, weekday, padding and "GMT" must all agree.
 */
#include "support/calendar.h"

#include <gtest/gtest.h>

namespace quorv {
namespace {

// Weekdays count from 0 and months from 1, so 0 is a good weekday but no month; the numbers just
// outside each range give question marks.
TEST(CalendarTest, DayAndMonthNames) {
  EXPECT_EQ("Sunday", WeekdayName(0));
  EXPECT_EQ("Wednesday", WeekdayName(3));
  EXPECT_EQ("Saturday", WeekdayName(6));
  EXPECT_EQ("?????", WeekdayName(7));
  EXPECT_EQ("?????", WeekdayName(-1));
  EXPECT_EQ("Wed", WeekdayAbbrev(3));
  EXPECT_EQ("???", WeekdayAbbrev(7));
  EXPECT_EQ("Jan", MonthAbbrev(1));
  EXPECT_EQ("Dec", MonthAbbrev(12));
  EXPECT_EQ("???", MonthAbbrev(0));
  EXPECT_EQ("???", MonthAbbrev(13));
}

TEST(UnixTimeTest, SecondsOfWholeMinutes) {
  struct Case {
    int year, month, day, hour, minute;
    uint32_t seconds;
  };
  // The two 1996 rows lie on either side of the end of the leap day, where UnixTime stops taking
  // back that year's leap day. 31 April 01:00 gives the seconds of 1 May 01:00.
  const Case kCases[] = {
      {1980, 1, 1, 0, 0, 315532800},
      {1995, 10, 15, 3, 4, 813726240},
      {1996, 2, 29, 12, 0, 825595200},
      {1996, 3, 1, 0, 0, 825638400},
      {2000, 1, 1, 0, 0, 946684800},
      // A day beyond the month's length runs on into the next month.
      {1995, 4, 31, 1, 0, 799290000},
      {1995, 2, 29, 0, 0, UnixTime(1995, 3, 1, 0, 0)},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(c.seconds, UnixTime(c.year, c.month, c.day, c.hour, c.minute))
        << c.year << "-" << c.month << "-" << c.day;
  }
}

TEST(GmtStampTest, ShiftsOverTrueDatesBothWays) {
  struct Case {
    LocalTime local;
    int32_t offset;
    const char* stamp;
  };
  // The fields of local run year, month, day, weekday, hour, minute, second. In the first row
  // 22:04:09 on Saturday the 14th plus 5 hours is 03:04:09 on Sunday, and the number leaves out
  // the 9 seconds.
  const Case kCases[] = {
      {{1995, 10, 14, 6, 22, 4, 9}, 5, "813726240 Sun Oct 15 03:04:09 1995 GMT"},
      {{1995, 10, 31, 2, 22, 30, 41}, 5, "815196600 Wed Nov 1 03:30:41 1995 GMT"},
      {{1995, 4, 30, 0, 20, 0, 0}, 5, "799290000 Mon May 1 01:00:00 1995 GMT"},
      {{1995, 2, 28, 2, 23, 0, 0}, 1, "794016000 Wed Mar 1 00:00:00 1995 GMT"},
      {{1996, 2, 28, 3, 23, 0, 0}, 1, "825552000 Thu Feb 29 00:00:00 1996 GMT"},
      {{1995, 12, 31, 0, 23, 59, 1}, 1, "820457940 Mon Jan 1 00:59:01 1996 GMT"},
      {{1996, 3, 1, 5, 1, 0, 0}, -2, "825634800 Thu Feb 29 23:00:00 1996 GMT"},
      {{1996, 1, 1, 1, 0, 30, 0}, -1, "820452600 Sun Dec 31 23:30:00 1995 GMT"},
      {{1995, 6, 5, 1, 9, 5, 3}, 0, "802343100 Mon Jun 5 09:05:03 1995 GMT"},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(c.stamp, GmtStamp(c.local, c.offset)) << c.stamp;
  }
}

// A moment in seconds since 1970 UTC, over the turns of a day, a leap day and a year.
TEST(UtcStampTest, SecondsAndTheirUtcDateWithTwoDigitTimes) {
  struct Case {
    int64_t seconds;
    const char* stamp;
  };
  // Here the number keeps its seconds: 813726249 is 9 more than GmtStamp gives for the same
  // moment. 825638399 is the last second before 1 March 1996.
  const Case kCases[] = {
      {0, "0 Thu Jan 1 00:00:00 1970 GMT"},
      {813726249, "813726249 Sun Oct 15 03:04:09 1995 GMT"},
      {825638399, "825638399 Thu Feb 29 23:59:59 1996 GMT"},
      {946684800, "946684800 Sat Jan 1 00:00:00 2000 GMT"},
      {1798261521, "1798261521 Sat Dec 26 05:05:21 2026 GMT"},
  };
  for (const Case& c : kCases) EXPECT_EQ(c.stamp, UtcStamp(c.seconds)) << c.stamp;
}

}  // namespace
}  // namespace quorv
