/*
 * Checks how parameters turn into a configuration name, flags or a stop, and what a run returns
 * when its log cannot be written. The command-line tests call the reading functions directly, with
 * a fresh bed for each row so that no flag carries over. The last test drives the whole run under
 * a fault hook, which is set and taken out again for each case.
 */
#include "control/program.h"

#include <gtest/gtest.h>

#include <new>
#include <string>
#include <vector>

#include "platform/breaks.h"
#include "platform/file_system.h"
#include "platform/stop.h"
#include "run_context_test_bed.h"

namespace quorv {
namespace {

TEST(CommandLineTest, ConfigurationNameAndHatchMode) {
  struct Case {
    std::vector<std::string> args;
    bool goesOn;  // false: it ended with the usage screen
    const char* config;
    bool hatch;  // after the second-parameter test
  };
  const Case kCases[] = {
      {{}, true, "QUORV.CFG", false},
      {{"hatch"}, true, "QUORV.CFG", true},
      {{"node.cfg", "-h"}, true, "NODE.CFG", true},
      {{"NODE.CFG", "-Hatch", "x"}, true, "NODE.CFG", true},
      {{"node.cfg", "other"}, true, "NODE.CFG", false},
      {{"-H", "NODE.CFG"}, true, "QUORV.CFG", true},
      {{"help"}, false, "QUORV.CFG", true},
      {{"/?"}, false, "QUORV.CFG", true},
      {{"--help"}, false, "QUORV.CFG", true},
  };
  for (const Case& c : kCases) {
    test::ContextTestBed bed;
    // Written in lower case, yet the rows expect NODE.CFG for either spelling: the name comes back
    // in capitals.
    test::WriteFile(bed.dir / "node.cfg", "");
    std::string name = c.args.empty() ? "(none)" : c.args[0];
    std::string configFileName;
    EXPECT_EQ(ReadCommandLine(bed.ctx, c.args, &configFileName), c.goesOn) << name;
    // Asked only when the first parameter left the flag unset. The help rows have a single
    // parameter, so their hatch mode can come only from ReadCommandLine.
    if (!bed.ctx.flags.hatchMode) bed.ctx.flags.hatchMode = SecondParameterAsksForHatch(c.args);
    EXPECT_EQ(configFileName, c.config) << name;
    EXPECT_EQ(bed.ctx.flags.hatchMode, c.hatch) << name;
    EXPECT_EQ(bed.ctx.flags.usageShown, !c.goesOn) << name;
  }
}

TEST(CommandLineTest, ANameOfNoFileStopsWithLevelTwoAndKeepsTheName) {
  test::ContextTestBed bed;
  std::string configFileName;
  try {
    ReadCommandLine(bed.ctx, {"Missing.cfg"}, &configFileName);
    ADD_FAILURE() << "the run went on";
  } catch (const ErrorLevelStop& stop) {
    EXPECT_EQ(stop.level(), 2);
  }
  EXPECT_TRUE(bed.ctx.flags.usageShown);
  // Kept as typed, not put in capitals as a configuration name is.
  EXPECT_EQ(bed.ctx.flags.invalidParameter, "Missing.cfg");
}

TEST(CommandLineTest, OnlyALoneVersionOptionAsksForTheVersion) {
  EXPECT_TRUE(AsksForVersion({"--version"}));
  EXPECT_TRUE(AsksForVersion({"--VERSION"}));
  EXPECT_FALSE(AsksForVersion({}));
  EXPECT_FALSE(AsksForVersion({"node.cfg", "--version"}));
  EXPECT_FALSE(AsksForVersion({"-v"}));
}

// When even the exit procedure cannot write the log, the run still ends with the failure's number;
// exhausted memory there is failure 203 as anywhere else.
TEST(RunProgramTest, AFailureInsideTheExitProcedureKeepsItsNumber) {
  struct Case {
    const char* name;
    // A lambda that only throws would return void and not convert to this type, hence the `-> int`
    // in the first row.
    std::function<int()> fail;
    int level;
  };
  const Case kCases[] = {
      {"exhausted memory", []() -> int { throw std::bad_alloc(); }, 203},
      {"a disk write error", [] { return kDosWriteError; }, kDosWriteError},
  };
  for (const Case& c : kCases) {
    test::ContextTestBed bed;
    // Only writes to the log fail; 0 reports no fault for everything else.
    fs::SetFaultHook([&](IoOp op, const std::string& hostPath) {
      return op == IoOp::kWrite && hostPath.ends_with("QUORV.LOG") ? c.fail() : 0;
    });
    int level = RunProgram(bed.ctx, bed.config, {"?"});
    // The hook refers to `c`, so it must be gone before this pass ends.
    fs::SetFaultHook(nullptr);
    SetBreakChecks(true);
    EXPECT_EQ(level, c.level) << c.name;
    std::string message = "Quorvex encountered run-time error " + std::to_string(c.level) + ".";
    EXPECT_EQ(bed.Screen().back(), message) << c.name;
  }
}

}  // namespace
}  // namespace quorv
