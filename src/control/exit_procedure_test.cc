#include "control/exit_procedure.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/breaks.h"
#include "platform/error_levels.h"
#include "platform/file_system.h"
#include "platform/stop.h"
#include "run_context_test_bed.h"
#include "support/archiver_window.h"
#include "test_util.h"

namespace quorv {
namespace {

const std::vector<std::string> kStatistics = {
    "\xF7 09:05:03  Orphans:        0  Unknown Areas:         0",
    "            Total Files:    0  Total Bytes:           0",
};

// How each kind of ending finishes the screen and the log, with the last line of output on window
// row 1 and the cursor below it.
TEST(ExitProcedureTest, EachEndingWritesItsLinesAndStatistics) {
  struct Case {
    const char* name;
    RunEnding ending;
    RunFlags flags;
    bool breakPending;
    std::vector<std::string> screen;  // the rows below the last line of output
    uint8_t attribute;                // of the first of them that holds text
    std::vector<std::string> log;
  };
  const std::vector<std::string> kClosingLines = {"", "\xFE Rewriting DOWNLINK.DAT...Success!",
                                                  "\xFE No more TIC files to process!"};
  const Case kCases[] = {
      {"a normal toss run", {0, false}, {}, false, kClosingLines, kRed, kStatistics},
      {"a normal hatch run", {0, false}, {true, false}, false, kClosingLines, kRed, {}},
      {"the usage screen", {0, false}, {true, true}, false, {}, 0, {}},
      {"a break while it runs", {0, false}, {}, true, kClosingLines, kRed, kStatistics},
      {"a stop in hatch mode",
       {11, false},
       {true, false},
       false,
       {"", "", "Quorvex halted with an errorlevel of 11.",
        "Problems with the areas in the configuration file!", "Unable to find PASSWORD keyword."},
       kWhite,
       {"* 09:05:03  Quorvex halted with an errorlevel of 11.",
        "* 09:05:03  Problems with the areas in the configuration file!",
        "            Unable to find PASSWORD keyword.", kStatistics[0], kStatistics[1]}},
      {"a run-time failure",
       {162, true},
       {},
       false,
       {"", "Quorvex encountered run-time error 162."},
       kWhite,
       {"* 09:05:03  Quorvex encountered run-time error 162.", kStatistics[0], kStatistics[1]}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    test::ContextTestBed bed;
    bed.ctx.flags = c.flags;
    bed.console.Window(1, 4, Console::kColumns, Console::kRows);
    bed.console.WriteLine("last line");
    if (c.breakPending) RaiseBreakForTest();
    ExitProcedure(bed.ctx, c.ending);
    ClearBreak();
    SetBreakChecks(true);

    std::vector<std::string> screen = bed.Screen();
    ASSERT_GE(screen.size(), 4u);
    EXPECT_EQ(screen[3], "last line");
    EXPECT_EQ(std::vector<std::string>(screen.begin() + 4, screen.end()), c.screen);
    for (size_t i = 0; i < c.screen.size(); ++i) {
      if (c.screen[i].empty()) continue;
      EXPECT_EQ(bed.console.CellAt(1, static_cast<int>(i) + 5).attribute, c.attribute);
      break;
    }
    EXPECT_EQ(bed.LogLines(), c.log);
    EXPECT_FALSE(bed.ctx.log.isOpen());
  }
}

// A stop while the archiver window is open (a break, a description file that cannot be read)
// first brings the program's own screen back, then writes its lines below the last line written
// before the window opened.
TEST(ExitProcedureTest, AStopInsideTheArchiverWindowRestoresTheScreenFirst) {
  test::ContextTestBed bed;
  bed.console.Window(1, 4, Console::kColumns, Console::kRows);
  bed.console.WriteLine("last line");
  OpenArchiverWindow(bed.ctx.archiverWindow, bed.console, kArchiverFrameLeft, kArchiverFrameTop,
                     kArchiverFrameRight, kArchiverFrameBottom);
  bed.console.WriteLine("Archive:  TOOL.ZIP");
  ExitProcedure(bed.ctx, {kLevelBadArchiver, false});

  EXPECT_FALSE(bed.ctx.archiverWindow.open);
  EXPECT_EQ(bed.Screen(),
            (std::vector<std::string>{
                "", "", "", "last line", "", "", "Quorvex halted with an errorlevel of 10.", "",
                "Error with compression commands in the configuration file."}));
}

// Every ending keeps the TIC numbers the run used; one that cannot write them says so in the log
// and still ends with its own level.
TEST(ExitProcedureTest, AStoppedRunKeepsItsTicNumbers) {
  struct Case {
    const char* name;
    RunEnding ending;
    bool writeFails;
  };
  const Case kCases[] = {
      {"a stop with a level", {kLevelNoTicName, false}, false},
      {"a break", {kBreakLevel, false}, false},
      {"a run-time failure", {101, true}, false},
      {"a stop whose save fails", {kLevelNoTicName, false}, true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    test::ContextTestBed bed;
    bed.config.settings.quorvDir = bed.MakeDir("prog") + "/";
    bed.ctx.outbound.downlinks().SetCounter("1:234/57", 6);
    if (c.writeFails) {
      fs::SetFaultHook([](IoOp op, const std::string& path) {
        return op == IoOp::kWrite && path.ends_with("/DOWNLNK~.DAT") ? 101 : 0;
      });
    }
    ExitProcedure(bed.ctx, c.ending);
    fs::SetFaultHook(nullptr);
    SetBreakChecks(true);

    const std::filesystem::path data = bed.dir / "prog/DOWNLINK.DAT";
    const std::vector<std::string> log = bed.LogLines();
    const bool logged =
        std::find(log.begin(), log.end(),
                  "! 09:05:03  Unable to rewrite DOWNLINK.DAT! (Error 101)") != log.end();
    EXPECT_EQ(c.writeFails, logged) << ::testing::PrintToString(log);
    if (c.writeFails) {
      EXPECT_FALSE(test::Exists(data));
      EXPECT_FALSE(test::Exists(bed.dir / "prog/DOWNLNK~.DAT"));
    } else {
      const std::string bytes = test::ReadFile(data);
      ASSERT_EQ(258u, bytes.size());
      EXPECT_EQ(std::string("\x08"
                            "1:234/57"),
                bytes.substr(0, 9));
      EXPECT_EQ(std::string("\x06\x00", 2), bytes.substr(256));
    }
    // The closing lines of a normal end are not written.
    EXPECT_EQ(std::find(log.begin(), log.end(), "\xFE Rewriting DOWNLINK.DAT...Success!"),
              log.end());
  }
}

}  // namespace
}  // namespace quorv
