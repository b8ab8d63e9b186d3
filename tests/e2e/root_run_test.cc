// A run as root in a BBS tree that belongs to the BBS's own user: whatever the run makes (log,
// lock, WORK and TICS, outbound TICs, flow files and busy flags, messages, FILES.LST,
// DOWNLINK.DAT, the pending flow lines) and the files it places in an area must be left to that
// user, or the mailer and the next run of that user cannot open them.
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

constexpr uid_t kOwner = 65534;  // nobody
constexpr gid_t kGroup = 65534;

// Every entry under `root`, itself included, whose owner or group is not kOwner/kGroup.
std::vector<std::string> EntriesNotOwned(const fsys::path& root) {
  std::vector<std::string> found;
  auto check = [&](const fsys::path& path) {
    struct stat info;
    if (lstat(path.c_str(), &info) != 0) return;
    if (info.st_uid != kOwner || info.st_gid != kGroup) {
      found.push_back(path.string() + " " + std::to_string(info.st_uid) + ":" +
                      std::to_string(info.st_gid));
    }
  };
  check(root);
  for (const auto& entry : fsys::recursive_directory_iterator(root)) check(entry.path());
  return found;
}

void OwnTree(const fsys::path& root) {
  ASSERT_EQ(0, lchown(root.c_str(), kOwner, kGroup));
  for (const auto& entry : fsys::recursive_directory_iterator(root)) {
    ASSERT_EQ(0, lchown(entry.path().c_str(), kOwner, kGroup)) << entry.path();
  }
}

int CountOf(const std::vector<std::string>& lines, const std::string& line) {
  return static_cast<int>(std::count(lines.begin(), lines.end(), line));
}

TEST(RootRunTest, EverythingTheRunMakesOrPlacesTakesItsDirectorysOwner) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root";
  ScopedTempDir dir;
  const std::string root = dir.str();
  for (const char* sub : {"in", "prog", "outb", "mail", "files"}) {
    fsys::create_directories(dir / sub);
  }
  // One downlink's busy flag is held by a living program (this test), so that its lines wait in
  // the pending file; the other's flow file is made under a flag of the run's own.
  WriteFile(dir / "outb/00ea003b.bsy", std::to_string(getpid()) + "\n");
  const std::vector<std::string> areas = {"AREA UTILS", "SENDTO 1:234/58 1:234/59",
                                          "PATH " + root + "/files", "PASSWORD utilpw"};
  auto configure = [&](const std::string& sending) {
    std::vector<std::string> lines = {"ADDRESS 1:234/1", "TICDIR " + root + "/in",
                                      "QUORV " + root + "/prog", sending};
    lines.insert(lines.end(), areas.begin(), areas.end());
    WriteFile(dir / "QUORV.CFG", CrLf(lines));
  };
  // The received files are root's, as a copy by hand would leave them.
  auto receive = [&](const std::string& name) {
    WriteFile(dir / "in" / (name + ".ZIP"), "archive " + name);
    WriteFile(dir / "in" / (name + ".TIC"), CrLf({"Area UTILS", "File " + name + ".ZIP",
                                                  "Desc A file", "From 1:234/5", "Pw utilpw"}));
  };

  configure("OUTBOUND " + root + "/outb");
  OwnTree(dir.path());
  receive("FIRST");
  QuorvRun run = RunQuorv(dir.path(), {}, {}, {"QUORV_BUSY_WAIT=0"});
  ASSERT_EQ(0, run.status);
  const std::vector<std::string> firstLog = WithoutTimes(LastRun(run.log));

  configure("MAILDIR " + root + "/mail");
  ASSERT_EQ(0, lchown((dir / "QUORV.CFG").c_str(), kOwner, kGroup));
  receive("SECOND");
  run = RunQuorv(dir.path(), {}, {}, {"QUORV_BUSY_WAIT=0"});
  ASSERT_EQ(0, run.status);

  // What the runs were to make is there.
  EXPECT_TRUE(Exists(dir / "files/FIRST.ZIP"));
  EXPECT_TRUE(Exists(dir / "files/SECOND.ZIP"));
  EXPECT_TRUE(Exists(dir / "files/FILES.LST"));
  EXPECT_TRUE(Exists(dir / "outb/00ea003a.flo"));
  EXPECT_TRUE(Exists(dir / "prog/OUTBOUND.PND"));
  EXPECT_TRUE(Exists(dir / "prog/DOWNLINK.DAT"));
  EXPECT_TRUE(Exists(dir / "prog/QUORV.LCK"));
  EXPECT_TRUE(Exists(dir / "prog/TICS"));
  EXPECT_TRUE(Exists(dir / "mail/2.msg"));
  fsys::remove(dir / "outb/00ea003b.bsy");
  EXPECT_EQ(EntriesNotOwned(dir.path()), std::vector<std::string>{});

  const std::string said =
      "* hh:mm:ss  Running as root: new files and directories take their directory's owner";
  EXPECT_EQ(1, CountOf(firstLog, said));
  EXPECT_EQ(1, CountOf(WithoutTimes(LastRun(run.log)), said));
}

}  // namespace
}  // namespace quorv::test
