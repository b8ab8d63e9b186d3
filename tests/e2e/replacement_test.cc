// A file that takes the place of another, end to end: OVERWRITE on an area whose disk is full,
// and a Replaces or an OVERWRITE of a file whose sends the mailer has not made yet.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "e2e/e2e_util.h"

namespace quorv::test {
namespace {

namespace fsys = std::filesystem;

// A BBS with the area UTIL (files in util/) and the pass-through area PASS, both sent to two
// downlinks, by netmail attaches in mail/ or, with `flow`, by binkd's flow files in out/.
class ReplacementTest : public ::testing::Test {
 protected:
  ReplacementTest() { UseTree("bbs"); }

  // A fresh tree below the test's folder, for each case of a table.
  void UseTree(const std::string& name) {
    base_ = dir_ / name;
    root_ = base_.string();
    for (const char* sub : {"in", "prog", "util", "mail", "out"}) {
      fsys::create_directories(base_ / sub);
    }
  }

  void Configure(bool flow) {
    WriteFile(base_ / "QUORV.CFG",
              CrLf({"ADDRESS 1:2/3", "TICDIR " + root_ + "/in", "QUORV " + root_ + "/prog",
                    flow ? "OUTBOUND " + root_ + "/out" : "MAILDIR " + root_ + "/mail", "OVERWRITE",
                    "AREA UTIL", "SENDTO 1:2/4 1:2/5", "PATH " + root_ + "/util", "PASSWORD SECRET",
                    "AREA PASS", "SENDTO 1:2/4 1:2/5", "PASSTHRU", "PASSWORD SECRET"}));
  }

  void Received(const std::string& area, const std::string& file, const std::string& bytes,
                const std::vector<std::string>& more = {}) {
    WriteFile(base_ / "in" / file, bytes);
    std::vector<std::string> lines = {"Area " + area, "File " + file, "Desc A test file",
                                      "From 1:2/9", "Pw SECRET"};
    lines.insert(lines.end(), more.begin(), more.end());
    WriteFile(base_ / "in" / (fsys::path(file).stem().string() + ".TIC"), CrLf(lines));
  }

  std::vector<std::string> Toss() {
    QuorvRun run = RunQuorv(base_, {}, {}, {"QUORV_BUSY_WAIT=0"});
    EXPECT_EQ(0, run.status);
    return WithoutTimes(LastRun(run.log));
  }

  // The outbound TICs waiting in TICS.
  std::vector<fsys::path> WaitingTics() {
    std::vector<fsys::path> tics;
    for (const auto& entry : fsys::directory_iterator(base_ / "prog/TICS")) {
      if (entry.path().extension() == ".TIC") tics.push_back(entry.path());
    }
    return tics;
  }

  // What the mailer would send: the paths of the attaches in mail/ and of the unsent lines of
  // the flow files in out/ ("~" marks a line as sent; "^" asks for the file to be deleted).
  std::vector<std::string> QueuedPaths() {
    std::vector<std::string> paths;
    for (const auto& entry : fsys::directory_iterator(base_ / "mail")) {
      paths.push_back(ReadStoredMessage(entry.path()).subject);
    }
    for (const auto& entry : fsys::directory_iterator(base_ / "out")) {
      for (const std::string& line : FlowLines(entry.path())) {
        if (!line.starts_with('~')) paths.push_back(line.substr(line.starts_with('^') ? 1 : 0));
      }
    }
    return paths;
  }

  // Nothing that waits to be sent names a file that is gone, and every waiting TIC's file (in
  // `directory`) has the CRC that the TIC gives.
  void ExpectSoundQueue(const std::string& directory) {
    for (const std::string& path : QueuedPaths()) EXPECT_TRUE(Exists(path)) << path;
    for (const fsys::path& tic : WaitingTics()) {
      std::string file;
      std::string crc;
      for (const std::string& line : SplitCrLf(ReadFile(tic))) {
        if (line.starts_with("File ")) file = line.substr(5);
        if (line.starts_with("CRC ")) crc = line.substr(4);
      }
      ASSERT_TRUE(Exists(base_ / directory / file)) << tic;
      EXPECT_EQ(CrcText(ReadFile(base_ / directory / file)), crc) << tic;
    }
  }

  ScopedTempDir dir_;
  fsys::path base_;
  std::string root_;
};

// Week 1's file waits to be sent to both downlinks when week 2's takes its place: the waiting
// sends are taken back, each logged, and week 2's go out in their stead.
TEST_F(ReplacementTest, AFileStillToBeSentIsSupersededNotLeftDangling) {
  struct Case {
    const char* name;
    bool flow;
    const char* area;
    const char* directory;  // where the area's files lie
    const char* second;     // the name of week 2's file
    std::vector<std::string> more;
  };
  const Case kCases[] = {
      {"Replaces, netmail", false, "UTIL", "util", "NEW.ZIP", {"Replaces OLD.ZIP"}},
      {"Replaces, flow files", true, "UTIL", "util", "NEW.ZIP", {"Replaces OLD.ZIP"}},
      {"OVERWRITE of a pass-through file, netmail", false, "PASS", "prog/TICS", "OLD.ZIP", {}},
      {"OVERWRITE of a pass-through file, flow files", true, "PASS", "prog/TICS", "OLD.ZIP", {}},
  };
  int n = 0;
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    UseTree("case" + std::to_string(++n));
    Configure(c.flow);
    Received(c.area, "OLD.ZIP", "week 1");
    Toss();
    ASSERT_EQ(2u, WaitingTics().size());
    ASSERT_EQ(4u, QueuedPaths().size());

    Received(c.area, c.second, "week 2, a newer one", c.more);
    const std::vector<std::string> log = Toss();
    for (const char* to : {"1:2/4", "1:2/5"}) {
      const std::string tic = std::string(to) == "1:2/4" ? "QV004001.TIC" : "QV005001.TIC";
      EXPECT_TRUE(
          Contains(log, "- hh:mm:ss  Withdrew the unsent OLD.ZIP to " + std::string(to) + " (" +
                            tic + "), superseded by " +
                            (std::string(c.second) == "OLD.ZIP" ? "the new OLD.ZIP" : "NEW.ZIP")))
          << ::testing::PrintToString(log);
      EXPECT_FALSE(Exists(base_ / "prog/TICS" / tic));
    }
    EXPECT_EQ(2u, WaitingTics().size());
    EXPECT_EQ(4u, QueuedPaths().size());
    EXPECT_EQ("week 2, a newer one", ReadFile(base_ / c.directory / c.second));
    ExpectSoundQueue(c.directory);
  }
}

// A send that cannot be taken back, since the mailer holds the downlink's flow file: the file it
// names stays as it is, and so does what replaces it, until a later run can take the send back.
TEST_F(ReplacementTest, ASendThatCannotBeTakenBackKeepsTheFileItNames) {
  struct Case {
    const char* name;
    const char* area;
    const char* directory;
    const char* second;
    std::vector<std::string> more;
    const char* kept;  // the log entry that tells what was kept
  };
  const Case kCases[] = {
      {"Replaces",
       "UTIL",
       "util",
       "NEW.ZIP",
       {"Replaces OLD.ZIP"},
       "! hh:mm:ss  Kept OLD.ZIP, which NEW.ZIP replaces: it is still to be sent"},
      {"OVERWRITE", "PASS", "prog/TICS", "OLD.ZIP", {}, nullptr},
  };
  int n = 0;
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    UseTree("case" + std::to_string(++n));
    Configure(true);
    Received(c.area, "OLD.ZIP", "week 1");
    Toss();
    WriteFile(base_ / "out/00020004.bsy", "a session of the mailer");
    Received(c.area, c.second, "week 2, a newer one", c.more);
    const std::vector<std::string> log = Toss();
    EXPECT_TRUE(Contains(log,
                         "! hh:mm:ss  Unable to withdraw the unsent OLD.ZIP to 1:2/4 "
                         "(QV004001.TIC) (Error 80)"))
        << ::testing::PrintToString(log);
    EXPECT_EQ("week 1", ReadFile(base_ / c.directory / "OLD.ZIP"));
    EXPECT_TRUE(Exists(base_ / "prog/TICS/QV004001.TIC"));
    if (c.kept != nullptr) {
      EXPECT_TRUE(Contains(log, c.kept));
    } else {
      // The newcomer waits with its TIC.
      EXPECT_TRUE(Exists(base_ / "in/OLD.TIC"));
      EXPECT_EQ("week 2, a newer one", ReadFile(base_ / "in/OLD.ZIP"));
    }
    fsys::remove(base_ / "out/00020004.bsy");
    ExpectSoundQueue(c.directory);
  }
}

// Mounts a small file system of its own on a directory for the test's life; root only.
class SmallFileSystem {
 public:
  explicit SmallFileSystem(const fsys::path& at) : at_(at) {
    mounted_ = geteuid() == 0 && mount("tmpfs", at.c_str(), "tmpfs", 0, "size=64k") == 0;
  }
  ~SmallFileSystem() {
    if (mounted_) umount(at_.c_str());
  }
  bool mounted() const { return mounted_; }

 private:
  fsys::path at_;
  bool mounted_ = false;
};

// OVERWRITE on an area whose disk has no room for the new file: the area keeps its file and its
// list, the failure is logged, and the TIC waits with its file for a run that has room.
TEST_F(ReplacementTest, AnOverwriteThatDoesNotFitKeepsTheOldFile) {
  SmallFileSystem small(base_ / "util");
  if (!small.mounted()) GTEST_SKIP() << "mounting a small file system needs root";
  Configure(false);
  const std::string list = "FOO.ZIP           3  06-01-95  The file in the area\r\n";
  WriteFile(base_ / "util/FOO.ZIP", "old");
  WriteFile(base_ / "util/FILES.LST", list);
  WriteFile(base_ / "util/FILLER", std::string(40 * 1024, 'f'));
  Received("UTIL", "FOO.ZIP", std::string(32 * 1024, 'n'));

  std::vector<std::string> log = Toss();
  EXPECT_EQ("old", ReadFile(base_ / "util/FOO.ZIP"));
  EXPECT_EQ(list, ReadFile(base_ / "util/FILES.LST"));
  std::vector<std::string> area;
  for (const auto& entry : fsys::directory_iterator(base_ / "util")) {
    area.push_back(entry.path().filename().string());
  }
  std::sort(area.begin(), area.end());
  EXPECT_EQ((std::vector<std::string>{"FILES.LST", "FILLER", "FOO.ZIP"}), area);
  EXPECT_TRUE(Contains(log, "! hh:mm:ss  Unable to move FOO.ZIP to " + root_ + "/util (Error 101)"))
      << ::testing::PrintToString(log);
  EXPECT_TRUE(Exists(base_ / "in/FOO.TIC"));
  EXPECT_TRUE(Exists(base_ / "in/FOO.ZIP"));
  EXPECT_TRUE(WaitingTics().empty());

  fsys::remove(base_ / "util/FILLER");
  log = Toss();
  EXPECT_EQ(std::string(32 * 1024, 'n'), ReadFile(base_ / "util/FOO.ZIP"));
  EXPECT_TRUE(Contains(log, "+ hh:mm:ss  Replaced " + root_ + "/util/FOO.ZIP with FOO.ZIP"));
  EXPECT_FALSE(Exists(base_ / "in/FOO.TIC"));
}

}  // namespace
}  // namespace quorv::test
