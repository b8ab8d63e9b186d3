#include "toss/toss_loop.h"

namespace quorv {

void RunTossLoop(RunContext&) {}

}  // namespace quorv
