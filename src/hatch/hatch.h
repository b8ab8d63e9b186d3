// Hatch mode: the operator's dialogue that releases a new file into a file echo. The file stays
// where it is; it is sent to every downlink of the area and to the area's uplink.
#pragma once

#include <string>

#include "run/run_context.h"

namespace quorv {

void RunHatch(RunContext& ctx);

// The area whose tag equals `tag` exactly, else the toss loop's lookup (which lets a typed tag
// match a prefix area); 0 when nothing matches. Leaves the area cursor on the found area.
int32_t FindAreaByTag(RunContext& ctx, const std::string& tag);

}  // namespace quorv
