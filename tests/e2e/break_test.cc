// An operator break while the program waits for a key (Ctrl-C, Ctrl-\, SIGTERM, SIGHUP, or the end
// of a scripted input): the run ends with level 255 through the exit procedure, with the halted
// line and the statistics and nothing else.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>

#include "e2e/e2e_util.h"

namespace quorv::test {
namespace {

void WriteMinimalSystem(const ScopedTempDir& dir) {
  std::filesystem::create_directories(dir / "in");
  std::filesystem::create_directories(dir / "quorv");
  std::filesystem::create_directories(dir / "mail");
  WriteFile(dir / "QUORV.CFG",
            CrLf({"ADDRESS 1:2/3", "MAILDIR " + (dir / "mail").string(),
                  "TICDIR " + (dir / "in").string(), "QUORV " + (dir / "quorv").string(),
                  "AREA UTILS", "PASSTHRU", "PASSWORD X"}));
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
  for (int signalNumber : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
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

// A script that ends before the dialogue does: the run stops at the question it could not answer,
// whichever it is, and does not wait on for keys that never come.
TEST(BreakTest, EndOfKeyInputStopsLikeABreak) {
  ScopedTempDir dir;
  WriteMinimalSystem(dir);
  WriteFile(dir / "in" / "TOOL.ZIP", "data");
  const std::string tool = (dir / "in" / "TOOL.ZIP").string();
  struct Case {
    const char* name;
    std::string input;
    const char* lastLine;  // before the halted line
  };
  const Case kCases[] = {
      {"in the file path", "C:\\NO", "C:\\NO"},
      {"at the description", tool + "\nUTILS\ny\n", "Desc: "},
      {"in the comments", tool + "\nUTILS\nyA tool\n\none\n", "Line #2: "},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    QuorvRun run = RunQuorv(dir.path(), {"HATCH"}, c.input);
    ExpectBreakEnding(run);
    auto halted = std::find(run.console.begin(), run.console.end(),
                            "Quorvex halted with an errorlevel of 255.");
    ASSERT_NE(halted, run.console.end());
    auto last = std::find_if(std::make_reverse_iterator(halted), run.console.rend(),
                             [](const std::string& line) { return !line.empty(); });
    ASSERT_NE(last, run.console.rend());
    EXPECT_EQ(*last, c.lastLine) << "nothing asked after it";
  }
}

}  // namespace
}  // namespace quorv::test
