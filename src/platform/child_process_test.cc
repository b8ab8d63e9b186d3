#include "platform/child_process.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "platform/breaks.h"
#include "platform/dos_error.h"
#include "platform/stop.h"
#include "test_util.h"

namespace quorv {
namespace {

namespace stdfs = std::filesystem;

class ChildProcessTest : public ::testing::Test {
 protected:
  // A shell script of `body`, executable, in the temporary directory.
  std::string Script(const std::string& name, const std::string& body) {
    stdfs::path path = dir_ / name;
    test::WriteFile(path, "#!/bin/sh\n" + body + "\n");
    stdfs::permissions(path, stdfs::perms::owner_all);
    return path.string();
  }

  ChildResult Run(const std::string& program, const std::vector<std::string>& arguments,
                  const ChildLimits& limits = {}) {
    output_.clear();
    return RunChild(
        program, arguments, [&](std::string_view bytes) { output_ += bytes; }, limits);
  }

  // True while a process of that number is alive (a zombie counts as gone). A killed process
  // takes a moment to go, so it is given a few seconds.
  static bool Alive(const std::string& pidText) {
    if (pidText.empty()) return false;
    for (int i = 0; i < 300; ++i) {
      std::string status;
      if (test::Exists("/proc/" + pidText + "/stat")) {
        status = test::ReadFile("/proc/" + pidText + "/stat");
      }
      size_t close = status.rfind(')');
      if (close == std::string::npos || close + 2 >= status.size() || status[close + 2] == 'Z') {
        return false;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
  }

  test::ScopedTempDir dir_;
  test::ScopedCurrentDir cwd_{dir_.path()};
  std::string output_;
};

TEST_F(ChildProcessTest, WordsArriveAsArgumentsAndBothOutputsComeBack) {
  std::string program = Script("args", R"(for a in "$@"; do echo "[$a]"; done; echo err >&2)");
  ChildResult result = Run(program, {"-o", "/in/my tool.zip", "*", "$HOME;ls"});
  EXPECT_EQ(ChildEnd::kExited, result.end);
  EXPECT_EQ("[-o]\n[/in/my tool.zip]\n[*]\n[$HOME;ls]\nerr\n", output_);
}

TEST_F(ChildProcessTest, TheChildHasNoTerminalAndNoInput) {
  std::string program = Script("probe",
                               "if (exec 3</dev/tty) 2>/dev/null; then echo tty; else echo no-tty; "
                               "fi; cat; echo end; pwd");
  EXPECT_EQ(ChildEnd::kExited, Run(program, {}).end);
  EXPECT_EQ("no-tty\nend\n" + stdfs::current_path().string() + "\n", output_);
}

TEST_F(ChildProcessTest, AProgramThatCannotStartGivesItsDosCode) {
  test::WriteFile(dir_ / "plain", "no interpreter line\n");
  stdfs::permissions(dir_ / "plain", stdfs::perms::owner_all);
  stdfs::create_directory(dir_ / "dir");
  struct Case {
    std::string program;
    int code;
  };
  const Case kCases[] = {
      {(dir_ / "missing").string(), kDosFileNotFound},
      {(dir_ / "nodir" / "missing").string(), kDosPathNotFound},
      {(dir_ / "dir").string(), kDosAccessDenied},
      {(dir_ / "plain").string(), kDosInvalidFormat},  // no shell is asked to run it
  };
  for (const Case& c : kCases) {
    ChildResult result = Run(c.program, {});
    EXPECT_EQ(ChildEnd::kNotStarted, result.end) << c.program;
    EXPECT_EQ(c.code, result.startError) << c.program;
  }
}

TEST_F(ChildProcessTest, TheProgramWordIsFoundWithoutRegardToCase) {
  std::string program = Script("lower", "echo ran");
  EXPECT_EQ(ChildEnd::kExited, Run((dir_ / "LOWER").string(), {}).end);
  EXPECT_EQ("ran\n", output_);
}

TEST_F(ChildProcessTest, NoFileGrowsPastTheSizeLimit) {
  std::string program = Script("bomb", "head -c 3000000 /dev/zero > big; echo done");
  ChildLimits limits;
  limits.fileSizeBytes = 1 << 20;
  EXPECT_EQ(ChildEnd::kExited, Run(program, {}, limits).end);
  EXPECT_LE(stdfs::file_size(dir_ / "big"), static_cast<uintmax_t>(1 << 20));
  EXPECT_NE(std::string::npos, output_.find("done"));
}

// The child starts with no signal held off, SIGPIPE at its default and no core file; the run's
// own limits and held signals are as they were before it.
TEST_F(ChildProcessTest, TheChildStartsFreshAndTheRunKeepsItsOwnLimits) {
  rlimit sizeBefore = {};
  ASSERT_EQ(0, getrlimit(RLIMIT_FSIZE, &sizeBefore));
  rlimit coreBefore = {};
  ASSERT_EQ(0, getrlimit(RLIMIT_CORE, &coreBefore));
  sigset_t held;
  sigemptyset(&held);
  sigaddset(&held, SIGPIPE);
  sigset_t before;
  ASSERT_EQ(0, sigprocmask(SIG_BLOCK, &held, &before));
  // The shell reads its own mask with builtins only: while it forks a command, a shell may hold
  // every signal off for a moment, and a command reading the shell's status could see that.
  std::string program = Script(
      "fresh",
      "while read -r key value; do [ \"$key\" = SigBlk: ] && echo \"$key $value\"; done "
      "</proc/$$/status; ulimit -c; yes | head -c 3 >/dev/null; echo piped");
  EXPECT_EQ(ChildEnd::kExited, Run(program, {}).end);
  EXPECT_NE(std::string::npos, output_.find("SigBlk: 0000000000000000\n")) << output_;
  EXPECT_NE(std::string::npos, output_.find("\n0\npiped\n")) << output_;
  sigset_t after;
  ASSERT_EQ(0, sigprocmask(SIG_SETMASK, &before, &after));
  EXPECT_EQ(1, sigismember(&after, SIGPIPE));
  EXPECT_EQ(0, sigismember(&after, SIGTERM));
  rlimit sizeAfter = {};
  ASSERT_EQ(0, getrlimit(RLIMIT_FSIZE, &sizeAfter));
  EXPECT_EQ(sizeBefore.rlim_cur, sizeAfter.rlim_cur);
  EXPECT_EQ(sizeBefore.rlim_max, sizeAfter.rlim_max);
  rlimit coreAfter = {};
  ASSERT_EQ(0, getrlimit(RLIMIT_CORE, &coreAfter));
  EXPECT_EQ(coreBefore.rlim_cur, coreAfter.rlim_cur);
}

TEST_F(ChildProcessTest, AChildPastTheTimeLimitIsKilledWithWhatItStarted) {
  std::string program = Script("hang", "sleep 300 & echo $! > helper; wait");
  ChildLimits limits;
  limits.seconds = 1;
  EXPECT_EQ(ChildEnd::kTimedOut, Run(program, {}, limits).end);
  std::string helper = test::ReadFile(dir_ / "helper");
  while (!helper.empty() && helper.back() == '\n') helper.pop_back();
  EXPECT_FALSE(Alive(helper)) << helper;
}

TEST_F(ChildProcessTest, ABreakKillsTheChildBeforeTheStopIsRaised) {
  ClearBreak();
  std::string program = Script("wait", "sleep 300 & echo $! > helper; echo go; wait");
  int level = 0;
  try {
    RunChild(program, {}, [](std::string_view) { RaiseBreakForTest(); });
  } catch (const ErrorLevelStop& stop) {
    level = stop.level();
  }
  EXPECT_EQ(kBreakLevel, level);
  std::string helper = test::ReadFile(dir_ / "helper");
  while (!helper.empty() && helper.back() == '\n') helper.pop_back();
  EXPECT_FALSE(Alive(helper)) << helper;

  // Inside a group of steps that must not be cut, the break stays pending for the group's end.
  {
    BreakDeferral group;
    ChildResult result = RunChild(program, {}, [](std::string_view) { RaiseBreakForTest(); });
    EXPECT_EQ(ChildEnd::kInterrupted, result.end);
    EXPECT_TRUE(BreakPending());
  }
  ClearBreak();
}

}  // namespace
}  // namespace quorv
