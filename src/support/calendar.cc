/*
 * Turns dates into day numbers and back to build time stamps, keeping no state between calls.
 * GmtStamp counts a local time in minutes since 1970, shifts it and splits it into a date and a
 * time again; UtcStamp starts from seconds already counted. Both end in StampText, while UnixTime
 * has arithmetic of its own.
 */
#include "support/calendar.h"

#include <algorithm>

#include "support/text.h"

namespace quorv {
namespace {

// Days from 1970-01-01 to a date of the proleptic Gregorian calendar, and back.
int64_t DaysFromCivil(int64_t year, int month, int day) {
  // The year is counted from March, so that a leap day comes last in it and moves no later month.
  year -= month <= 2;
  const int64_t era = (year >= 0 ? year : year - 399) / 400;
  const int64_t yearOfEra = year - era * 400;
  // With March as month 0, (153 * m + 2) / 5 gives the days before month m: October is 7, so 214
  // days, and the 15th is day 228, counted from 0.
  const int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  return era * 146097 + dayOfEra - 719468;
}

void CivilFromDays(int64_t days, int* year, int* month, int* day) {
  days += 719468;
  const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const int64_t dayOfEra = days - era * 146097;
  // Takes out the leap days passed so far, so that the division by 365 does not reach the next
  // year too early; the last term keeps day 146096, the final one, in year 399.
  const int64_t yearOfEra =
      (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  const int64_t mp = (5 * dayOfYear + 2) / 153;
  *day = static_cast<int>(dayOfYear - (153 * mp + 2) / 5 + 1);
  *month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  *year = static_cast<int>(yearOfEra + era * 400 + (*month <= 2));
}

// Rounds down where C++ division cuts toward zero: -30 minutes fall on day -1 and leave minute
// 1410, not a negative time.
int64_t FloorDiv(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

// The text after a stamp's number: "Sun Oct 15 03:04:09 1995 GMT", the day as it is and the time
// with two digits each, as readers of the common stamp format take it apart.
std::string StampText(int weekday, int year, int month, int day, int hour, int minute, int second) {
  return WeekdayAbbrev(weekday) + " " + MonthAbbrev(month) + " " + std::to_string(day) + " " +
         TwoDigits(static_cast<uint16_t>(hour)) + ":" + TwoDigits(static_cast<uint16_t>(minute)) +
         ":" + TwoDigits(static_cast<uint16_t>(second)) + " " + std::to_string(year) + " GMT";
}

}  // namespace

std::string WeekdayName(int n) {
  static constexpr const char* kNames[] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                           "Thursday", "Friday", "Saturday"};
  return n >= 0 && n < 7 ? kNames[n] : "?????";
}

std::string WeekdayAbbrev(int n) { return LeftChars(WeekdayName(n), 3); }

std::string MonthAbbrev(int n) {
  static constexpr const char* kNames[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                           "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  return n >= 1 && n <= 12 ? kNames[n - 1] : "???";
}

uint32_t UnixTime(int year, int month, int day, int hour, int minute) {
  static constexpr int kDaysBefore[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
  // Keeps the table index in range: month 0 counts as January, 13 as December.
  month = std::clamp(month, 1, 12);
  // Leap days from 1972 through this year's, 3 for 1980; the next line takes one back while this
  // year's is still to come. Every fourth year counts, which holds through 2099.
  int leapDays = (year - 1972) / 4 + 1;
  if (year % 4 == 0 && month <= 2) --leapDays;
  const int64_t seconds = int64_t{year - 1970} * 31536000 + int64_t{leapDays} * 86400 +
                          int64_t{kDaysBefore[month - 1] + day - 1} * 86400 + int64_t{hour} * 3600 +
                          int64_t{minute} * 60;
  return static_cast<uint32_t>(seconds);
}

std::string GmtStamp(const LocalTime& now, int32_t gmtOffset) {
  const int64_t localMinutes =
      DaysFromCivil(now.year, now.month, now.day) * 1440 + now.hour * 60 + now.minute;
  const int64_t gmtMinutes = localMinutes + int64_t{gmtOffset} * 60;
  const int64_t days = FloorDiv(gmtMinutes, 1440);
  const int64_t minuteOfDay = gmtMinutes - days * 1440;
  int year = 0;
  int month = 0;
  int day = 0;
  CivilFromDays(days, &year, &month, &day);
  // The weekday is the one given in now, moved by the days crossed; adding 7 turns Sunday less one
  // day into 6, Saturday.
  const int64_t shift = days - DaysFromCivil(now.year, now.month, now.day);
  const int weekday = static_cast<int>(((now.weekday + shift) % 7 + 7) % 7);
  const int hour = static_cast<int>(minuteOfDay / 60);
  const int minute = static_cast<int>(minuteOfDay % 60);
  return std::to_string(UnixTime(year, month, day, hour, minute)) + " " +
         StampText(weekday, year, month, day, hour, minute, now.second);
}

std::string UtcStamp(int64_t secondsSinceEpoch) {
  const int64_t days = FloorDiv(secondsSinceEpoch, 86400);
  const int64_t secondOfDay = secondsSinceEpoch - days * 86400;
  int year = 0;
  int month = 0;
  int day = 0;
  CivilFromDays(days, &year, &month, &day);
  // 1 January 1970 was a Thursday.
  const int weekday = static_cast<int>(((days + 4) % 7 + 7) % 7);
  return std::to_string(secondsSinceEpoch) + " " +
         StampText(weekday, year, month, day, static_cast<int>(secondOfDay / 3600),
                   static_cast<int>(secondOfDay / 60 % 60), static_cast<int>(secondOfDay % 60));
}

}  // namespace quorv
