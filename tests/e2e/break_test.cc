// An operator break while the program waits for a key: the run ends with level 255 through the
// exit procedure, with the halted line and the statistics and nothing else.
#include <gtest/gtest.h>
#include <signal.h>

#include "e2e/e2e_util.h"

namespace quorv::test {
namespace {

void WriteMinimalSystem(const ScopedTempDir& dir) {
  std::filesystem::create_directories(dir / "in");
  std::filesystem::create_directories(dir / "quorv");
  WriteFile(dir / "QUORV.CFG",
            CrLf({"TICDIR " + (dir / "in").string(), "QUORV " + (dir / "quorv").string()}));
}

void ExpectBreakEnding(const QuorvRun& run) {
  EXPECT_EQ(run.status, 255);
  EXPECT_TRUE(Contains(run.console, "Quorvex halted with an errorlevel of 255."));
  std::vector<std::string> log = WithoutTimes(LastRun(run.log));
  ASSERT_GE(log.size(), 4u);
  EXPECT_EQ(std::vector<std::string>(log.end() - 3, log.end()),
            (std::vector<std::string>{
                "* hh:mm:ss  Quorvex halted with an errorlevel of 255.",
                "\xF7 hh:mm:ss  Orphans:        0  Unknown Areas:         0",
                "            Total Files:    0  Total Bytes:           0",
            }));
}

TEST(BreakTest, InterruptAtTheHatchPromptGivesLevel255) {
  ScopedTempDir dir;
  WriteMinimalSystem(dir);
  for (int signalNumber : {SIGINT, SIGTERM}) {
    RunResult result =
        RunAndSignal(QUORV_BINARY, {"HATCH"}, dir.path(), "Enter Q to quit: ", signalNumber);
    QuorvRun run;
    run.status = result.status;
    std::string line;
    for (char c : result.output) {
      if (c == '\n') {
        run.console.push_back(line);
        line.clear();
      } else {
        line += c;
      }
    }
    run.log = SplitCrLf(ReadFile(dir / "QUORV.LOG"));
    SCOPED_TRACE(signalNumber);
    ExpectBreakEnding(run);
    EXPECT_FALSE(Exists(dir / "quorv" / "DOWNLINK.DAT"));
  }
}

TEST(BreakTest, EndOfKeyInputStopsLikeABreak) {
  ScopedTempDir dir;
  WriteMinimalSystem(dir);
  QuorvRun run = RunQuorv(dir.path(), {"HATCH"}, "C:\\NO");
  ExpectBreakEnding(run);
}

}  // namespace
}  // namespace quorv::test
