/*
 * Works out how much of the TICWAIT time an orphan TIC has left and, while there is some, reports
 * and counts it as waiting. Nothing is written or counted before that is known, so a false result
 * leaves no trace.
 */
#include "toss/orphan_wait.h"

#include <string>

namespace quorv {

namespace {
constexpr int64_t kSecondsPerHour = 3600;
}  // namespace

int64_t OrphanWaitLeft(const Settings& settings, int64_t ageSeconds) {
  const int64_t wait = static_cast<int64_t>(settings.ticWaitHours) * kSecondsPerHour;
  return ageSeconds < wait ? wait - ageSeconds : 0;
}

bool KeepWaitingOrphan(Console& console, LogFile& log, const Settings& settings,
                       const TicRecord& tic, const fs::DirEntry& ticEntry) {
  int64_t age = ticEntry.age;
  // A negative age sends the question to the file itself; if that fails too, the orphan gets no
  // wait.
  if (age < 0 && fs::ModificationAge(settings.ticDir + ticEntry.realName, &age) != 0) return false;
  // With 2 hours of TICWAIT and an age of 5000 seconds, 7200 - 5000 = 2200 seconds are left, shown
  // as (2200 + 3599) / 3600 = 1 hour.
  const int64_t left = OrphanWaitLeft(settings, age);
  if (left == 0) return false;
  // Whole hours, rounded up: "0 hours" would read as no wait at all.
  const int64_t hours = (left + kSecondsPerHour - 1) / kSecondsPerHour;
  const std::string hoursText = std::to_string(hours) + (hours == 1 ? " hour" : " hours");
  console.WriteLine("  Waiting for the file of ORPHAN tic file, at most " + hoursText + " more");
  log.LogEntry(kMarkStatus, "Orphan " + ticEntry.name + " (A=" + tic.area + ") (F=" + tic.file +
                                ") waits for its file, at most " + hoursText + " more (TICWAIT " +
                                std::to_string(settings.ticWaitHours) + ")");
  // Signed 32-bit, wrapping as every counter of the run.
  log.stats.orphans = static_cast<int32_t>(static_cast<uint32_t>(log.stats.orphans) + 1U);
  return true;
}

}  // namespace quorv
