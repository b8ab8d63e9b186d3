// Time for an orphan's file. A mailer session cut short may bring a TIC without its file, which
// comes in the next session; an orphan set aside (or deleted) at once leaves that file without a
// TIC. With TICWAIT hours, an orphan TIC younger than that (by its time in the inbound's listing)
// stays in the inbound, counted as an orphan and logged once in each run it waits, and is tossed
// with its file in the run that finds both; an older one goes where every orphan goes.
#pragma once

#include <cstdint>

#include "config/settings.h"
#include "fido/tic_record.h"
#include "log/log_file.h"
#include "platform/console.h"
#include "platform/file_system.h"

namespace quorv {

// The seconds of TICWAIT that an orphan TIC of age `ageSeconds` has left; 0 when it has none (or
// TICWAIT is off), and it goes where orphans go.
int64_t OrphanWaitLeft(const Settings& settings, int64_t ageSeconds);

// For the orphan `tic` whose TIC `ticEntry` lists: when TICWAIT gives it more time, writes that
// on the console, logs it ("Orphan ... waits for its file"), counts it as an orphan and returns
// true: the TIC is then left as it is.
bool KeepWaitingOrphan(Console& console, LogFile& log, const Settings& settings,
                       const TicRecord& tic, const fs::DirEntry& ticEntry);

}  // namespace quorv
