// A file that takes the place of another, end to end: OVERWRITE on an area whose disk is full.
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

std::string Upper(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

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
    QuorvRun run = RunQuorv(base_);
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

  ScopedTempDir dir_;
  fsys::path base_;
  std::string root_;
};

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
  EXPECT_TRUE(Contains(
      log, "! hh:mm:ss  Unable to move FOO.ZIP to " + Upper(root_ + "/util") + " (Error 101)"))
      << ::testing::PrintToString(log);
  EXPECT_TRUE(Exists(base_ / "in/FOO.TIC"));
  EXPECT_TRUE(Exists(base_ / "in/FOO.ZIP"));
  EXPECT_TRUE(WaitingTics().empty());

  fsys::remove(base_ / "util/FILLER");
  log = Toss();
  EXPECT_EQ(std::string(32 * 1024, 'n'), ReadFile(base_ / "util/FOO.ZIP"));
  EXPECT_TRUE(
      Contains(log, "+ hh:mm:ss  Replaced " + Upper(root_ + "/util") + "/FOO.ZIP with FOO.ZIP"));
  EXPECT_FALSE(Exists(base_ / "in/FOO.TIC"));
}

}  // namespace
}  // namespace quorv::test
