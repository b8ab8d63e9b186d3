// Loading QUORV.CFG: the global settings, the area blocks and the NODE lines. Every error in the
// file ends the run at once with its own error level (2, 3, 5, 6, 10, 11); nothing is written back
// to the file.
#pragma once

#include <string>

#include "run/run_context.h"

namespace quorv {

// Returns only when the whole file was accepted; fills ctx.settings, ctx.areas, ctx.uplinks and
// ctx.nodes.
void LoadConfiguration(RunContext& ctx, const std::string& fileName);

}  // namespace quorv
