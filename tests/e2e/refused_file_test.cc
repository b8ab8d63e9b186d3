// A run that ends on a refused file (a run-time error 5) names the file and its directory after
// the error's number: on standard error when the console is no terminal, as from cron or a
// mailer's exec, where a run started in a directory it cannot write has no log to look in; and in
// the log when there is one. The runs are made as an ordinary user (nobody, when the tests run as
// root, who may write anywhere).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "e2e/e2e_util.h"

namespace quorv::test {
namespace {

namespace fsys = std::filesystem;

constexpr uid_t kNobody = 65534;

// The command line that runs quorv as an ordinary user, keeping only its standard error.
std::vector<std::string> ErrorsOnly(const std::vector<std::string>& args) {
  std::vector<std::string> line = {"-c", "exec \"$@\" 2>&1 >/dev/null", "sh"};
  if (geteuid() == 0) {
    line.insert(line.end(), {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"});
  }
  line.push_back(QUORV_BINARY);
  line.insert(line.end(), args.begin(), args.end());
  return line;
}

TEST(RefusedFileTest, TheFileAndItsDirectoryAreNamed) {
  if (geteuid() == 0 && test::Run("/bin/sh", ErrorsOnly({"--version"}), "/").status != 0) {
    GTEST_SKIP() << "cannot run the program as nobody";
  }
  if (geteuid() != 0 && access("/", W_OK) == 0) GTEST_SKIP() << "/ is writable";
  ScopedTempDir dir;
  const std::string root = dir.str();
  for (const char* sub : {"in", "prog", "files", "ro"}) fsys::create_directories(dir / sub);
  WriteFile(dir / "QUORV.CFG",
            CrLf({"ADDRESS 1:2/3", "TICDIR " + root + "/in", "QUORV " + root + "/prog", "AREA UTIL",
                  "PATH " + root + "/files", "PASSWORD SECRET"}));
  if (geteuid() == 0) {
    ASSERT_EQ(0, chown(root.c_str(), kNobody, kNobody));
    for (const auto& entry : fsys::recursive_directory_iterator(dir.path())) {
      ASSERT_EQ(0, chown(entry.path().c_str(), kNobody, kNobody));
    }
  }
  ASSERT_EQ(0, chmod((dir / "ro").c_str(), 0555));
  ASSERT_EQ(0, chmod((dir / "prog").c_str(), 0555));

  struct Case {
    const char* name;
    fsys::path start;     // where the run is started
    std::string refused;  // the line that names what was refused
    bool logged;          // the log in `start` holds the line too
  };
  const Case kCases[] = {
      {"started from /", "/", "Unable to open QUORV.LOG in the directory /: Permission denied",
       false},
      {"a log directory that cannot be written", dir / "ro",
       "Unable to open QUORV.LOG in the directory " + root + "/ro: Permission denied", false},
      {"a program directory that cannot be written", dir.path(),
       "Unable to open QUORV.LCK in the directory " + root + "/prog: Permission denied", true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const bool logBefore = Exists(c.start / "QUORV.LOG");
    RunResult run = test::Run("/bin/sh", ErrorsOnly({root + "/QUORV.CFG"}), c.start);
    EXPECT_EQ(5, run.status);
    EXPECT_EQ(c.refused + "\n", run.output);
    if (c.logged) {
      const std::vector<std::string> log =
          WithoutTimes(LastRun(SplitCrLf(ReadFile(c.start / "QUORV.LOG"))));
      EXPECT_TRUE(ContainsRun(
          log, {"* hh:mm:ss  Quorvex encountered run-time error 5.", "            " + c.refused}))
          << ::testing::PrintToString(log);
    } else {
      EXPECT_EQ(logBefore, Exists(c.start / "QUORV.LOG"));
    }
  }
}

}  // namespace
}  // namespace quorv::test
