// The program's start and end as a sysop meets them: the usage screens, the missing
// configuration, and the log and exit status of each.
#include <gtest/gtest.h>

#include "e2e/e2e_util.h"

namespace quorv::test {
namespace {

const std::vector<std::string>& kFrame = kUsageFrame;
const std::vector<std::string>& kUsageLines = kUsageText;

// Help asked for ends with level 0; a first parameter that names neither a file nor a keyword
// tosses nothing and ends with level 2, so that cron or a mailer's exec sees it, and the console
// and the log name what was given.
TEST(StartupTest, UsageScreenOnRequestOrForAMissingFile) {
  struct Case {
    std::vector<std::string> args;
    bool invalid;
  };
  const Case kCases[] = {{{"?"}, false},      {{"/?"}, false},        {{"help"}, false},
                         {{"--help"}, false}, {{"NOSUCH.CFG"}, true}, {{"nosuch.cfg", "-h"}, true}};
  for (const Case& c : kCases) {
    ScopedTempDir dir;
    QuorvRun run = RunQuorv(dir.path(), c.args);
    SCOPED_TRACE(c.args[0]);
    EXPECT_EQ(run.status, c.invalid ? 2 : 0);
    // The usage screen starts again at the top of the screen, below the title box and its empty
    // line: the screen shows two empty rows above the frame.
    ASSERT_GE(run.console.size(), 8u);
    EXPECT_EQ(std::vector<std::string>(run.console.begin() + 3, run.console.begin() + 8),
              (std::vector<std::string>{"", "", kFrame[0], kFrame[1], kFrame[2]}));
    EXPECT_TRUE(ContainsRun(run.console, kUsageLines));
    const std::string named = "Neither a configuration file nor a keyword: " + c.args[0];
    EXPECT_EQ(ContainsRun(run.console, {"Invalid Parameter!", named, ""}), c.invalid);
    EXPECT_EQ(Contains(run.console, "Invalid Parameter!"), c.invalid);
    EXPECT_FALSE(Contains(run.console, "■ Opening the configuration file..."));
    EXPECT_EQ(Contains(run.console, "Quorvex halted with an errorlevel of 2."), c.invalid);
    for (const auto& line : run.console) {
      EXPECT_EQ(line.find("DOWNLINK.DAT"), std::string::npos) << line;
      EXPECT_EQ(line.find('\a'), std::string::npos) << "a bell reached the teletype";
    }
    EXPECT_FALSE(std::filesystem::exists(dir / "DOWNLINK.DAT"));
    // The log holds the header and the help entry; help asked for writes no statistics, a stop
    // writes its level's lines, the name given and the statistics of any stop.
    std::vector<std::string> log = WithoutTimes(run.log);
    std::vector<std::string> tail = {"? hh:mm:ss  Got command line help."};
    if (c.invalid) {
      tail.insert(tail.end(), {"* hh:mm:ss  Quorvex halted with an errorlevel of 2.",
                               "* hh:mm:ss  Invalid parameter - Configuration file not found!",
                               "            " + named,
                               "\xF7 hh:mm:ss  Orphans:        0  Unknown Areas:         0",
                               "            Total Files:    0  Total Bytes:           0"});
    }
    ASSERT_EQ(log.size(), 2 + tail.size()) << ::testing::PrintToString(log);
    EXPECT_EQ(log[0], "");
    EXPECT_TRUE(log[1].starts_with("----------  ")) << log[1];
    EXPECT_TRUE(log[1].ends_with(" Quorvex For TriBBS v1.11")) << log[1];
    EXPECT_EQ(std::vector<std::string>(log.begin() + 2, log.end()), tail);
  }
}

// The version is one line on standard output, and the run leaves nothing behind: no log, no lock,
// no WORK or TICS, even where a configuration is there to be read.
TEST(StartupTest, VersionPrintsOneLineAndTouchesNothing) {
  ScopedTempDir dir;
  WriteFile(dir / "QUORV.CFG",
            CrLf({"TICDIR " + dir.path().string(), "QUORV " + dir.path().string()}));
  QuorvRun run = RunQuorv(dir.path(), {"--version"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.console, (std::vector<std::string>{"Quorvex For TriBBS v1.11"}));
  std::vector<std::string> entries;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    entries.push_back(entry.path().filename().string());
  }
  EXPECT_EQ(entries, (std::vector<std::string>{"QUORV.CFG"}));
}

TEST(StartupTest, MissingConfigurationStopsWithLevelTwo) {
  struct Case {
    std::vector<std::string> args;
  };
  // No parameter looks for QUORV.CFG; HATCH does too.
  const Case kCases[] = {{{}}, {{"hatch"}}};
  for (const Case& c : kCases) {
    ScopedTempDir dir;
    WriteFile(dir / "DOWNLINK.DAT", "untouched");
    QuorvRun run = RunQuorv(dir.path(), c.args);
    EXPECT_EQ(run.status, 2);
    // As on the screen: two empty rows between the finished progress line and the halted line.
    EXPECT_TRUE(
        ContainsRun(run.console, {"■ Opening the configuration file...Error!! File not found!!", "",
                                  "", "Quorvex halted with an errorlevel of 2."}))
        << ::testing::PrintToString(run.console);
    EXPECT_FALSE(Contains(run.console, "■ No more TIC files to process!"));
    EXPECT_EQ(WithoutTimes(LastRun(run.log)),
              (std::vector<std::string>{
                  "----------  " + LastRun(run.log)[0].substr(12),
                  "* hh:mm:ss  Quorvex halted with an errorlevel of 2.",
                  "* hh:mm:ss  Invalid parameter - Configuration file not found!",
                  "\xF7 hh:mm:ss  Orphans:        0  Unknown Areas:         0",
                  "            Total Files:    0  Total Bytes:           0",
              }));
    EXPECT_EQ(ReadFile(dir / "DOWNLINK.DAT"), "untouched");
  }
}

TEST(StartupTest, ADirectoryNamedAsConfigurationFailsToOpen) {
  ScopedTempDir dir;
  std::filesystem::create_directory(dir / "SYSTEM.CFG");
  QuorvRun run = RunQuorv(dir.path(), {"system.cfg"});
  EXPECT_EQ(run.status, 2);
  EXPECT_TRUE(Contains(run.console, "Quorvex halted with an errorlevel of 2."));
}

// The smallest working system: nothing to toss, so the run ends with the closing lines, one empty
// row above them as on the screen, and the statistics of a toss run.
TEST(StartupTest, ARunWithNothingToTossEndsWithTheClosingLines) {
  ScopedTempDir dir;
  std::filesystem::create_directories(dir / "in");
  std::filesystem::create_directories(dir / "quorv");
  WriteFile(dir / "QUORV.CFG",
            CrLf({"TICDIR " + (dir / "in").string(), "QUORV " + (dir / "quorv").string()}));
  QuorvRun run = RunQuorv(dir.path());
  EXPECT_EQ(run.status, 0);
  ASSERT_GE(run.console.size(), 5u);
  EXPECT_EQ(std::vector<std::string>(run.console.end() - 5, run.console.end()),
            (std::vector<std::string>{"Created TICS directory!", "", "",
                                      "■ Rewriting DOWNLINK.DAT...Success!",
                                      "■ No more TIC files to process!"}));
  std::vector<std::string> log = WithoutTimes(LastRun(run.log));
  ASSERT_GE(log.size(), 2u);
  EXPECT_EQ(std::vector<std::string>(log.end() - 2, log.end()),
            (std::vector<std::string>{"\xF7 hh:mm:ss  Orphans:        0  Unknown Areas:         0",
                                      "            Total Files:    0  Total Bytes:           0"}));
}

TEST(StartupTest, SecondRunAppendsToTheLog) {
  ScopedTempDir dir;
  RunQuorv(dir.path(), {"?"});
  QuorvRun run = RunQuorv(dir.path(), {"?"});
  std::vector<std::string> log = WithoutTimes(run.log);
  ASSERT_EQ(log.size(), 7u);
  EXPECT_EQ(log[3], "");
  EXPECT_EQ(log[4], "");
  EXPECT_TRUE(log[5].starts_with("----------  "));
  EXPECT_EQ(log[6], "? hh:mm:ss  Got command line help.");
}

}  // namespace
}  // namespace quorv::test
