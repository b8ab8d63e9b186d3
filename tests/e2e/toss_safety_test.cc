// The toss run on a sysop's worst day: copies killed half-way on a second file system, file-size
// limits, two runs at once, configuration mistakes, names taken in BADDIR, huge files and TICs.
// The real binary in a temporary BBS tree, as in the other end-to-end tests.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "e2e/e2e_util.h"

namespace quorv::test {
namespace {

namespace fsys = std::filesystem;

// A quorv started in the background, its output going to a file, its standard input held open.
struct Background {
  pid_t pid = -1;
  int input = -1;
  fsys::path output;
};

Background Start(const fsys::path& dir, const std::vector<std::string>& args,
                 const std::vector<std::string>& env = {}, long fileSizeLimit = -1) {
  Background child;
  child.output = dir / "console.out";
  int in[2];
  if (pipe(in) != 0) throw std::runtime_error("pipe");
  child.pid = fork();
  if (child.pid == 0) {
    dup2(in[0], 0);
    close(in[0]);
    close(in[1]);
    int out = open(child.output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(out, 1);
    dup2(out, 2);
    if (chdir(dir.c_str()) != 0) _exit(126);
    if (fileSizeLimit >= 0) {
      struct rlimit limit = {static_cast<rlim_t>(fileSizeLimit),
                             static_cast<rlim_t>(fileSizeLimit)};
      setrlimit(RLIMIT_FSIZE, &limit);
    }
    for (const auto& setting : env) putenv(const_cast<char*>(setting.c_str()));
    std::vector<char*> argv = {const_cast<char*>(QUORV_BINARY)};
    for (const auto& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    execv(QUORV_BINARY, argv.data());
    _exit(127);
  }
  close(in[0]);
  child.input = in[1];
  return child;
}

// Waits until `ready` holds (a bounded number of polls); false when it never did.
template <typename Ready>
bool WaitUntil(Ready ready) {
  for (int i = 0; i < 6000; ++i) {
    if (ready()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return false;
}

int Finish(Background& child) {
  close(child.input);
  int status = 0;
  waitpid(child.pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

// `prefix` and the number, appended (a literal joined to a temporary string makes GCC's
// -Wrestrict see a copy onto itself at -O3).
std::string Numbered(std::string prefix, int n) {
  prefix += std::to_string(n);
  return prefix;
}

int Count(const std::vector<std::string>& lines, const std::string& line) {
  return static_cast<int>(std::count(lines.begin(), lines.end(), line));
}

class TossSafetyTest : public ::testing::Test {
 protected:
  TossSafetyTest() : root_(dir_.str()) {
    for (const char* sub : {"in", "prog", "util", "bad"}) fsys::create_directories(dir_ / sub);
  }

  void Configure(const std::string& areaPath, std::vector<std::string> more = {}) {
    std::vector<std::string> lines = {"TICDIR " + root_ + "/in", "QUORV " + root_ + "/prog",
                                      "BADDIR " + root_ + "/bad"};
    lines.insert(lines.end(), more.begin(), more.end());
    for (const std::string& line :
         {std::string("AREA UTIL"), "PATH " + areaPath, std::string("PASSWORD")}) {
      lines.push_back(line);
    }
    WriteFile(dir_ / "QUORV.CFG", CrLf(lines));
  }

  void Tic(const std::string& name, const std::string& area, const std::string& file) {
    WriteFile(dir_ / "in" / name, CrLf({"Area " + area, "File " + file, "Desc x", "From 1:2/9"}));
  }

  std::vector<std::string> LogOfLastRun() {
    return WithoutTimes(LastRun(SplitCrLf(ReadFile(dir_ / "QUORV.LOG"))));
  }

  ScopedTempDir dir_;
  std::string root_;
};

// An interrupted copy never leaves a truncated file under the received file's name.
TEST_F(TossSafetyTest, AKilledCopyToAnotherFileSystemLeavesNoTruncatedFile) {
  if (mount("tmpfs", (dir_ / "util").c_str(), "tmpfs", 0, "size=256m") != 0) {
    GTEST_SKIP() << "cannot mount a tmpfs here (" << strerror(errno) << "): no second file system";
  }
  struct Unmount {
    fsys::path at;
    ~Unmount() { umount2(at.c_str(), MNT_DETACH); }
  } unmount{dir_ / "util"};
  Configure(root_ + "/util");
  const size_t size = 160u << 20;
  WriteFile(dir_ / "in/BIG.ZIP", std::string(size, 'b'));
  Tic("BIG.TIC", "UTIL", "BIG.ZIP");

  Background first = Start(dir_.path(), {});
  // Killed as soon as anything of the copy shows in the area.
  bool copying = WaitUntil([&] {
    for (const auto& entry : fsys::directory_iterator(dir_ / "util")) {
      if (entry.path().filename() != "FILES.LST") return true;
    }
    return false;
  });
  kill(first.pid, SIGKILL);
  Finish(first);
  ASSERT_TRUE(copying);
  EXPECT_FALSE(Exists(dir_ / "util/BIG.ZIP"));
  EXPECT_EQ(size, fsys::file_size(dir_ / "in/BIG.ZIP"));

  QuorvRun second = RunQuorv(dir_.path());
  EXPECT_EQ(0, second.status);
  ASSERT_TRUE(Exists(dir_ / "util/BIG.ZIP"));
  EXPECT_EQ(size, fsys::file_size(dir_ / "util/BIG.ZIP"));
  EXPECT_FALSE(Exists(dir_ / "in/BIG.ZIP"));
  EXPECT_FALSE(Exists(dir_ / "in/BIG.TIC"));
  for (const auto& entry : fsys::directory_iterator(dir_ / "util")) {
    EXPECT_TRUE(entry.path().filename() == "FILES.LST" || entry.path().filename() == "BIG.ZIP")
        << entry.path();
  }
}

// Under a file-size limit a copy fails as error 101 and the run ends normally; a log that
// cannot grow ends the run as run-time error 101, said once.
TEST_F(TossSafetyTest, AFileSizeLimitFailsTheWriteInsteadOfKillingTheRun) {
  // Two drives make the move a copy without a second file system.
  const std::vector<std::string> drives = {"QUORV_DRIVE_C=" + root_, "QUORV_DRIVE_D=" + root_};
  std::vector<std::string> lines = {"TICDIR C:\\IN", "QUORV " + root_ + "/prog", "AREA UTIL",
                                    "PATH D:\\UTIL", "PASSWORD"};
  WriteFile(dir_ / "QUORV.CFG", CrLf(lines));
  WriteFile(dir_ / "in/BIG.ZIP", std::string(3 << 20, 'b'));
  Tic("BIG.TIC", "UTIL", "BIG.ZIP");
  Background run = Start(dir_.path(), {}, drives, 1 << 20);
  int status = Finish(run);
  std::vector<std::string> console = Lines(ReadFile(run.output));
  EXPECT_EQ(0, status);
  EXPECT_TRUE(Contains(console, "Error 101 moving C:\\IN\\BIG.ZIP to D:\\UTIL"));
  EXPECT_TRUE(Exists(dir_ / "in/BIG.ZIP"));
  EXPECT_TRUE(Exists(dir_ / "in/BIG.TIC"));
  EXPECT_FALSE(Exists(dir_ / "util/BIG.ZIP"));
  EXPECT_FALSE(Exists(dir_ / "util/.BIG.ZIP.QVPART"));
  std::vector<std::string> log = LogOfLastRun();
  ASSERT_GE(log.size(), 2u);
  EXPECT_EQ(0u, log.back().rfind("            Total Files:    0", 0));

  // The log itself at the limit.
  std::string full = ReadFile(dir_ / "QUORV.LOG");
  full.resize((1 << 20) - 40, ' ');
  WriteFile(dir_ / "QUORV.LOG", full);
  Background second = Start(dir_.path(), {}, drives, 1 << 20);
  status = Finish(second);
  console = Lines(ReadFile(second.output));
  EXPECT_EQ(101, status);
  EXPECT_EQ(1, Count(console, "Quorvex encountered run-time error 101."));
}

// A placed file and its log entry are never torn apart; with sizes past 32 bits.
TEST_F(TossSafetyTest, SizesPast32BitsAreLoggedWhole) {
  Configure(root_ + "/util");
  { std::ofstream(dir_ / "in/HUGE.ZIP"); }
  fsys::resize_file(dir_ / "in/HUGE.ZIP", 3ULL << 30);  // sparse: no room taken
  Tic("HUGE.TIC", "UTIL", "HUGE.ZIP");
  QuorvRun run = RunQuorv(dir_.path());
  EXPECT_EQ(0, run.status);
  std::vector<std::string> log = LogOfLastRun();
  EXPECT_TRUE(Contains(log, "            Area: UTIL          Size: 3221225472"));
  EXPECT_EQ(log.back(), "            Total Files:    1  Total Bytes:  3221225472");
}

// A TIC larger than its block is refused without being read.
TEST_F(TossSafetyTest, AHugeTicIsRefusedUnread) {
  Configure(root_ + "/util");
  { std::ofstream(dir_ / "in/BIG.TIC"); }
  fsys::resize_file(dir_ / "in/BIG.TIC", 4ULL << 30);
  WriteFile(dir_ / "in/OK.ZIP", "ok");
  Tic("OK.TIC", "UTIL", "OK.ZIP");
  QuorvRun run = RunQuorv(dir_.path());
  EXPECT_EQ(0, run.status);
  EXPECT_TRUE(Contains(run.console, "Error reading TIC file BIG.TIC - too large!"));
  EXPECT_TRUE(Contains(LogOfLastRun(), "! hh:mm:ss  Ticfile BIG.TIC is larger than 64000 bytes"));
  EXPECT_TRUE(Exists(dir_ / "util/OK.ZIP"));
}

// An area whose PATH is empty or one of the program's own directories is refused.
TEST_F(TossSafetyTest, AnAreaPathThatIsTheProgramsOwnIsRefused) {
  struct Case {
    std::string path;
    std::string why;
  };
  fsys::create_directories(dir_ / "prog/TICS");
  fsys::create_directories(dir_ / "prog/WORK");
  fsys::create_directory_symlink(dir_ / "prog/WORK", dir_ / "work");
  const Case kCases[] = {
      {root_ + "/prog/tics", "is the program's TICS directory"},
      {root_ + "/prog/WORK/", "is the program's WORK directory"},
      {root_ + "/prog", "is the program directory"},
      // Compared where they lead, not as they are spelt.
      {root_ + "/prog/WORK/..", "is the program directory"},
      {root_ + "/prog/./TICS", "is the program's TICS directory"},
      {root_ + "/work", "is the program's WORK directory"},
      {"; nothing yet", "is empty"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.path);
    Configure(c.path);
    WriteFile(dir_ / "prog/TICS/WAITING.ZIP", "keep");
    QuorvRun run = RunQuorv(dir_.path());
    EXPECT_EQ(5, run.status);
    EXPECT_TRUE(Contains(run.console, "the PATH in the UTIL definition " + c.why + "."));
    EXPECT_TRUE(Exists(dir_ / "prog/TICS/WAITING.ZIP"));
    EXPECT_FALSE(Exists(dir_ / "prog/TICS/FILES.LST"));
  }
}

// Names taken in BADDIR get free ones, so an unknown area's TIC does not stay stuck.
TEST_F(TossSafetyTest, AnUnknownAreasNamesTakenInBadDirGetFreeOnes) {
  Configure(root_ + "/util");
  WriteFile(dir_ / "bad/X.ZIP", "earlier");
  WriteFile(dir_ / "bad/X.TIC", "earlier");
  WriteFile(dir_ / "in/X.ZIP", "new");
  Tic("X.TIC", "NOWHERE", "X.ZIP");
  QuorvRun run = RunQuorv(dir_.path());
  EXPECT_EQ(0, run.status);
  EXPECT_EQ("earlier", ReadFile(dir_ / "bad/X.ZIP"));
  EXPECT_EQ("new", ReadFile(dir_ / "bad/X.ZIP.1"));
  EXPECT_TRUE(Exists(dir_ / "bad/X.TIC.1"));
  EXPECT_FALSE(Exists(dir_ / "in/X.TIC"));
  EXPECT_TRUE(Contains(run.console, "  Moving bad/unknown archive....Success!"));
  EXPECT_TRUE(ContainsRun(LogOfLastRun(),
                          {"+ hh:mm:ss  Stored X.TIC in BadDir as X.TIC.1, its own name being "
                           "taken there",
                           "            Moved unknown X.ZIP and X.TIC to " + root_ + "/bad/"}));
}

// Two runs at once. One waits for the other (or gives up after its bounded wait with its own
// level, touching nothing); neither reads TICs that the other is moving.
TEST_F(TossSafetyTest, TwoRunsAtOnceTakeTurns) {
  fsys::create_directories(dir_ / "mail");
  Configure(root_ + "/util", {"ADDRESS 1:2/3", "MAILDIR " + root_ + "/mail"});
  // A hatch run at its first question holds the lock as long as the test likes.
  Background holder = Start(dir_.path(), {"HATCH"});
  ASSERT_TRUE(WaitUntil(
      [&] { return ReadFile(holder.output).find("Enter Q to quit") != std::string::npos; }));
  WriteFile(dir_ / "in/W.ZIP", "w");
  Tic("W.TIC", "UTIL", "W.ZIP");
  QuorvRun waiting = RunQuorv(dir_.path(), {}, {}, {"QUORV_LOCK_WAIT=1"});
  EXPECT_EQ(12, waiting.status);
  EXPECT_TRUE(Contains(waiting.console, "Another Quorvex run holds the program directory!"));
  EXPECT_TRUE(Contains(WithoutTimes(LastRun(waiting.log)),
                       "* hh:mm:ss  Another Quorvex run holds the program directory!"));
  EXPECT_TRUE(Exists(dir_ / "in/W.TIC"));
  EXPECT_TRUE(Exists(dir_ / "in/W.ZIP"));
  Finish(holder);  // the end of its key input stops it like a break

  constexpr int kTics = 300;
  for (int n = 0; n < kTics; ++n) {
    const std::string name = Numbered("F", n);
    WriteFile(dir_ / "in" / (name + ".ZIP"), "x");
    Tic(name + ".TIC", "UTIL", name + ".ZIP");
  }
  auto toss = [&] { return RunQuorv(dir_.path(), {}, {}, {"QUORV_LOCK_WAIT=120"}); };
  std::future<QuorvRun> one = std::async(std::launch::async, toss);
  std::future<QuorvRun> two = std::async(std::launch::async, toss);
  QuorvRun a = one.get();
  QuorvRun b = two.get();
  EXPECT_EQ(0, a.status);
  EXPECT_EQ(0, b.status);
  int placed = 0;
  for (const std::string& line : SplitCrLf(ReadFile(dir_ / "QUORV.LOG"))) {
    EXPECT_EQ(std::string::npos, line.find("Unable to read ticfile")) << line;
    EXPECT_EQ(std::string::npos, line.find("Unknown area")) << line;
    placed += line.find("Moved file") != std::string::npos;
  }
  EXPECT_EQ(kTics + 1, placed);
  for (int n = 0; n < kTics; ++n) {
    EXPECT_TRUE(Exists(dir_ / "util" / (Numbered("F", n) + ".ZIP"))) << n;
  }
}

}  // namespace
}  // namespace quorv::test
