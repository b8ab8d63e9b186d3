#include "support/calendar.h"

#include <gtest/gtest.h>

namespace quorv {
namespace {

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
  const Case kCases[] = {
      {{1995, 10, 14, 6, 22, 4, 9}, 5, "813726240 Sun Oct 15 3:4:9 1995 GMT"},
      {{1995, 10, 31, 2, 22, 30, 41}, 5, "815196600 Wed Nov 1 3:30:41 1995 GMT"},
      {{1995, 4, 30, 0, 20, 0, 0}, 5, "799290000 Mon May 1 1:0:0 1995 GMT"},
      {{1995, 2, 28, 2, 23, 0, 0}, 1, "794016000 Wed Mar 1 0:0:0 1995 GMT"},
      {{1996, 2, 28, 3, 23, 0, 0}, 1, "825552000 Thu Feb 29 0:0:0 1996 GMT"},
      {{1995, 12, 31, 0, 23, 59, 1}, 1, "820457940 Mon Jan 1 0:59:1 1996 GMT"},
      {{1996, 3, 1, 5, 1, 0, 0}, -2, "825634800 Thu Feb 29 23:0:0 1996 GMT"},
      {{1996, 1, 1, 1, 0, 30, 0}, -1, "820452600 Sun Dec 31 23:30:0 1995 GMT"},
      {{1995, 6, 5, 1, 9, 5, 3}, 0, "802343100 Mon Jun 5 9:5:3 1995 GMT"},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(c.stamp, GmtStamp(c.local, c.offset)) << c.stamp;
  }
}

}  // namespace
}  // namespace quorv
