// The toss loop, the program's normal mode: every inbound TIC in turn is read, matched to its area,
// checked, placed, listed and forwarded; unknown areas, orphans and unreadable TICs are reported,
// counted and set aside.
#pragma once

#include "control/run_context.h"

namespace quorv {

// Leaves the current directory set to the program directory.
void RunTossLoop(RunContext& ctx);

}  // namespace quorv
