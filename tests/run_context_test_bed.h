// A run context for the unit tests of the program's control: the bed of context_test_bed.h with
// the context built over it, its log open in the temporary directory.
#pragma once

#include <string>
#include <vector>

#include "context_test_bed.h"
#include "control/run_context.h"

namespace quorv::test {

struct ContextTestBed : TestDirectory {
  ContextTestBed() { ctx.log.OpenLog(); }
  ~ContextTestBed() { ctx.log.CloseLog(); }

  std::vector<std::string> Screen() const { return ScreenRows(console); }

  FixedClock clock{LocalTime{1995, 6, 5, 1, 9, 5, 3}};
  ScriptedKeys keys{""};
  Console console;
  Configuration config;  // what the context reads as the loaded configuration
  RunContext ctx{console, clock, keys, config};
};

}  // namespace quorv::test
