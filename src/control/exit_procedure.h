// The exit procedure: every end of a run, normal or not, passes through it once. It puts the
// console back in order, saves the downlink counters after a successful run, tells the operator
// and the log how the run ended, writes the statistics and closes the log.
#pragma once

#include <string>
#include <vector>

#include "control/run_context.h"

namespace quorv {

struct RunEnding {
  int level = 0;                // the error level, or the run-time failure's number
  bool runTimeFailure = false;  // the end came from a run-time failure
  // What the stop said of its cause, written after the level's own lines (ErrorLevelStop).
  std::vector<std::string> reason = {};
  bool reasonShown = false;  // the console has shown the reason already
  std::string detail = {};   // what failed with a run-time failure's number, when it is known
};

void ExitProcedure(RunContext& ctx, const RunEnding& ending);

}  // namespace quorv
