// Hatch mode: the operator's dialogue that releases a new file into a file echo.
#pragma once

#include "control/run_context.h"

namespace quorv {

void RunHatch(RunContext& ctx);

}  // namespace quorv
