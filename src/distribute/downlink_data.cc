#include "distribute/downlink_data.h"

namespace quorv {

bool LoadDownlinks(RunContext&) { return false; }

void SaveDownlinks(RunContext&) {}

}  // namespace quorv
