// The program's two sub-directories: WORK, the current directory while archivers extract
// descriptions, and TICS, where outbound TIC files and pass-through files wait for the mailer.
// Both are made when missing; a failure to make or to enter them ends the run (levels 8, 9, 4).
#pragma once

#include <string>

#include "config/settings.h"
#include "log/log_file.h"
#include "platform/console.h"

namespace quorv {

// The program directory + "WORK" / + "TICS", without a trailing separator.
std::string WorkDirectory(const Settings& settings);
std::string TicsDirectoryName(const Settings& settings);
// The program directory + "TICS" and the program directory's own separator, for joining names.
std::string TicsDirectory(const Settings& settings);

// Makes WORK when it is not an existing directory; a failure other than "access denied" stops the
// run with level 8.
void EnsureWorkDirectory(Console& console, LogFile& log, const Settings& settings);
// The same for TICS, with level 9.
void EnsureTicsDirectory(Console& console, LogFile& log, const Settings& settings);
// EnsureWorkDirectory, then makes WORK the current directory; stops with level 4 when it cannot.
void EnterWorkDirectory(Console& console, LogFile& log, const Settings& settings);

}  // namespace quorv
