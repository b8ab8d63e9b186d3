// The calendar: day and month names, the seconds since 1970 of a DOS date and time, and the
// time stamp of a TIC's Path line, shifted from local time to GMT over true month lengths and leap
// years. No clock is read here: every function works on the date it is given.
#pragma once

#include <cstdint>
#include <string>

#include "platform/clock.h"

namespace quorv {

std::string WeekdayName(int n);    // 0 "Sunday" ... 6 "Saturday", else "?????"
std::string WeekdayAbbrev(int n);  // "Sun" ... "Sat", else "???"
std::string MonthAbbrev(int n);    // 1 "Jan" ... 12 "Dec", else "???"

// Seconds since 1970 of a DOS date and time, counted whole minutes; a day beyond the month's
// length runs on into the next month. Years from 1980.
uint32_t UnixTime(int year, int month, int day, int hour, int minute);

// The time stamp of the own Path line: the local time `now` shifted by `gmtOffset` hours (either
// way, over true month lengths and leap years), as its UnixTime in decimal and then, for example,
// "Sun Oct 15 03:04:09 1995 GMT".
std::string GmtStamp(const LocalTime& now, int32_t gmtOffset);

// The same stamp of a moment given in seconds since 1970 UTC: those seconds in decimal, then the
// UTC date and time, for example "1798261521 Sat Dec 26 05:05:21 2026 GMT".
std::string UtcStamp(int64_t secondsSinceEpoch);

}  // namespace quorv
