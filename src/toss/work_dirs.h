// Making the program's two sub-directories, WORK and TICS (their paths: config/settings.h), when
// they are missing, and entering WORK; a failure to make or to enter them ends the run (levels 8,
// 9, 4).
#pragma once

#include "config/settings.h"
#include "log/log_file.h"
#include "platform/console.h"

namespace quorv {

// Makes WORK when it is not an existing directory; a failure other than "access denied" stops the
// run with level 8.
void EnsureWorkDirectory(Console& console, LogFile& log, const Settings& settings);
// The same for TICS, with level 9.
void EnsureTicsDirectory(Console& console, LogFile& log, const Settings& settings);
// EnsureWorkDirectory, then makes WORK the current directory; stops with level 4 when it cannot.
void EnterWorkDirectory(Console& console, LogFile& log, const Settings& settings);

}  // namespace quorv
