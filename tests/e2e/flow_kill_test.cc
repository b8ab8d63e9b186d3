// A run killed with SIGKILL while it holds a downlink's busy flag: the flag it leaves names the
// run, and the next run removes it, logs it and appends the lines, once.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "e2e/e2e_util.h"

namespace quorv::test {
namespace {

namespace fsys = std::filesystem;

TEST(FlowKillTest, AFlagLeftByAKilledRunIsRemovedByTheNext) {
  ScopedTempDir dir;
  const std::string root = dir.str();
  for (const char* sub : {"in", "prog", "outb", "files"}) fsys::create_directories(dir / sub);
  WriteFile(dir / "QUORV.CFG",
            CrLf({"ADDRESS 1:234/1", "TICDIR " + root + "/in", "QUORV " + root + "/prog",
                  "OUTBOUND " + root + "/outb", "AREA UTILS", "SENDTO 1:234/58",
                  "PATH " + root + "/files", "PASSWORD utilpw"}));
  const std::string flow = root + "/outb/00ea003a.flo";
  const std::string busy = root + "/outb/00ea003a.bsy";
  const std::string lines = root + "/files/FOO.ZIP\r\n^" + root + "/prog/TICS/QV058001.TIC\r\n";
  // The lines name a file and a TIC that wait to be sent.
  fsys::create_directories(dir / "prog/TICS");
  WriteFile(dir / "prog/TICS/QV058001.TIC", "Area UTILS\r\n");
  WriteFile(dir / "files/FOO.ZIP", "archive");
  WriteFile(dir / "prog/OUTBOUND.PND", "1:234/58\r\n" + flow + "\r\n" + lines);
  // A flow file that no one reads yet: the run that opens it to append waits there, with the
  // downlink's flag taken.
  ASSERT_EQ(0, mkfifo(flow.c_str(), 0644));

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addchdir_np(&actions, dir.str().c_str());
  char* argv[] = {const_cast<char*>(QUORV_BINARY), nullptr};
  pid_t pid = -1;
  ASSERT_EQ(0, posix_spawn(&pid, QUORV_BINARY, &actions, nullptr, argv, environ));
  posix_spawn_file_actions_destroy(&actions);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!fsys::exists(busy) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  kill(pid, SIGKILL);
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFSIGNALED(status));

  char host[256] = {};
  gethostname(host, sizeof host - 1);
  ASSERT_TRUE(fsys::exists(busy));
  EXPECT_EQ(std::to_string(pid) + " quorv " + host + "\n", ReadFile(busy));
  EXPECT_TRUE(fsys::exists(dir / "prog/OUTBOUND.PND"));
  // The flag's text, of which the flag is a link: left too, and replaced by the next run.
  EXPECT_EQ(ReadFile(busy), ReadFile(dir / "prog/QUORV.BSY"));

  fsys::remove(flow);
  const QuorvRun run = RunQuorv(dir.path(), {}, {}, {"QUORV_BUSY_WAIT=0"});
  EXPECT_EQ(0, run.status);
  const std::vector<std::string> log = WithoutTimes(LastRun(run.log));
  EXPECT_TRUE(ContainsRun(log, {"- hh:mm:ss  Removed busy flag " + busy +
                                    " left by a stopped run (process " + std::to_string(pid) + ")",
                                "+ hh:mm:ss  Pending lines for 1:234/58 appended to " + flow}))
      << ::testing::PrintToString(log);
  EXPECT_EQ(lines, ReadFile(flow));
  EXPECT_FALSE(fsys::exists(busy));
  EXPECT_FALSE(fsys::exists(dir / "prog/OUTBOUND.PND"));
  EXPECT_FALSE(fsys::exists(dir / "prog/QUORV.BSY"));
}

}  // namespace
}  // namespace quorv::test
