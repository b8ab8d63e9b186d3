// The area blocks of the configuration. A block is a run of stored lines: AREA tag[*], optionally
// UPLINK, ANNOUNCE (accepted, no effect) and SENDTO, then PATH or PASSTHRU, then PASSWORD, each
// line directly after the one before (comment lines are not stored, so they may stand between).
// Keywords are recognised anywhere in their line without regard to case. An area directory gets
// an empty FILES.LST when it has none.
#pragma once

#include "config/config_lines.h"
#include "run/run_context.h"

namespace quorv {

// Fills ctx.areas and ctx.uplinks (one uplink entry per area, empty when the block has none), or
// ends the run: level 3 for an area directory that does not exist, 5 for a block without PATH or
// PASSTHRU, 11 for one without PASSWORD.
void ReadAreaDefinitions(RunContext& ctx, const ConfigLines& lines);

}  // namespace quorv
