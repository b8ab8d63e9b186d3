// Making the program's two sub-directories, WORK and TICS (their paths: config/settings.h), when
// they are missing, and entering WORK; a failure to make or to enter them ends the run (levels 8,
// 9, 4).
#pragma once

#include "run/run_context.h"

namespace quorv {

// Makes WORK when it is not an existing directory; a failure other than "access denied" stops the
// run with level 8.
void EnsureWorkDirectory(RunContext& ctx);
// The same for TICS, with level 9.
void EnsureTicsDirectory(RunContext& ctx);
// EnsureWorkDirectory, then makes WORK the current directory; stops with level 4 when it cannot.
void EnterWorkDirectory(RunContext& ctx);

}  // namespace quorv
