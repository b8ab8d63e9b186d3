// Faults in what a toss writes besides its own moves: a full disk, a read-only area directory, a
// mail directory that is gone, a log that cannot be written. Each run must end with its level or
// a run-time error, lose no received file, and leave no half-written message, TIC or file list
// where a mailer or the BBS would read it; once the fault is gone, the next run finishes the work,
// each file listed once and sent once.
//
// Running as root, permission bits do not stop writes: a read-only bind mount stands in for them,
// and a small tmpfs for a full disk. Cases that need root skip when the test is not root.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <future>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "e2e/e2e_util.h"

namespace quorv::test {
namespace {

namespace fsys = std::filesystem;

constexpr int kFiles = 20;

std::string FileName(int i) {
  std::string name = "F";
  name += std::to_string(10 + i);
  return name + ".ZIP";
}

class WriteFaultsTest : public ::testing::Test {
 protected:
  ~WriteFaultsTest() override {
    for (auto it = mounts_.rbegin(); it != mounts_.rend(); ++it) umount2(it->c_str(), MNT_DETACH);
  }

  // The tree under `root`: an inbound of kFiles files for an area with two downlinks.
  void MakeTree(const fsys::path& root) {
    root_ = root;
    const std::string r = root.string();
    for (const char* sub : {"in", "prog", "util", "mail"}) fsys::create_directories(root / sub);
    WriteFile(root / "QUORV.CFG",
              CrLf({"ADDRESS 1:2/3", "TICDIR " + r + "/in", "QUORV " + r + "/prog",
                    "MAILDIR " + r + "/mail", "AREA UTIL", "SENDTO 1:2/4 1:2/5",
                    "PATH " + r + "/util", "PASSWORD pw"}));
    for (int i = 0; i < kFiles; ++i) {
      const std::string file = FileName(i);
      WriteFile(root / "in" / file, std::string(2000, 'a' + i % 26));
      WriteFile(
          root / "in" / (file.substr(0, 3) + ".TIC"),
          CrLf({"Area UTIL", "From 1:1/1", "File " + file, "Desc The file " + file, "Pw PW"}));
    }
  }

  bool MountTmpfs(const fsys::path& at, const std::string& options) {
    fsys::create_directories(at);
    if (mount("tmpfs", at.c_str(), "tmpfs", 0, options.c_str()) != 0) return false;
    mounts_.push_back(at);
    return true;
  }

  bool MountReadOnly(const fsys::path& at) {
    if (mount(at.c_str(), at.c_str(), nullptr, MS_BIND, nullptr) != 0) return false;
    mounts_.push_back(at);
    return mount(nullptr, at.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0;
  }

  void Unmount(const fsys::path& at) {
    umount2(at.c_str(), MNT_DETACH);
    std::erase(mounts_, at);
  }

  // No received file is lost and nothing a peer reads is torn.
  void ExpectNothingLostOrTorn() {
    for (int i = 0; i < kFiles; ++i) {
      const std::string file = FileName(i);
      const bool waiting =
          Exists(root_ / "in" / file) && Exists(root_ / "in" / (file.substr(0, 3) + ".TIC"));
      EXPECT_TRUE(waiting || Exists(root_ / "util" / file)) << file;
    }
    if (Exists(root_ / "mail")) {
      for (const auto& entry : fsys::directory_iterator(root_ / "mail")) {
        const std::string name = entry.path().filename().string();
        if (name.starts_with(".")) continue;
        ASSERT_TRUE(std::regex_match(name, std::regex(R"(\d+\.msg)"))) << name;
        StoredMessage m = ReadStoredMessage(entry.path());
        EXPECT_TRUE(m.ended) << name;
      }
    }
    if (Exists(root_ / "prog/TICS")) {
      for (const auto& entry : fsys::directory_iterator(root_ / "prog/TICS")) {
        std::vector<std::string> lines = SplitCrLf(ReadFile(entry.path()));
        ASSERT_FALSE(lines.empty()) << entry.path();
        // A whole TIC ends with the Seenby line of the area's last downlink.
        EXPECT_EQ("Seenby 1:2/5", lines.back()) << entry.path();
      }
    }
    if (Exists(root_ / "util/FILES.LST")) {
      const std::string list = ReadFile(root_ / "util/FILES.LST");
      EXPECT_TRUE(list.empty() || list.ends_with("\r\n"));
    }
  }

  // Runs to the end once the fault is gone: every file placed, listed once and sent once.
  void ExpectTheNextRunFinishes() {
    QuorvRun run = RunQuorv(root_);
    EXPECT_EQ(0, run.status);
    ExpectNothingLostOrTorn();
    const std::string list = ReadFile(root_ / "util/FILES.LST");
    int tics = 0;
    for (const auto& entry : fsys::directory_iterator(root_ / "prog/TICS")) {
      tics += entry.path().filename().string().starts_with("QV");
    }
    int messages = 0;
    for (const auto& entry : fsys::directory_iterator(root_ / "mail")) {
      messages += !entry.path().filename().string().starts_with(".");
    }
    for (int i = 0; i < kFiles; ++i) {
      const std::string file = FileName(i);
      EXPECT_TRUE(Exists(root_ / "util" / file)) << file;
      size_t first = list.find("\r\n" + file);
      if (list.starts_with(file)) first = 0;
      EXPECT_NE(std::string::npos, first) << file;
      EXPECT_EQ(std::string::npos, list.find("\r\n" + file, first + 1)) << file;
    }
    EXPECT_EQ(2 * kFiles, tics);
    EXPECT_EQ(4 * kFiles, messages);
  }

  ScopedTempDir dir_;
  fsys::path root_;
  std::vector<fsys::path> mounts_;
};

// A run-time failure reports its number and the statistics on the console.
void ExpectRunTimeError(const QuorvRun& run) {
  std::string console;
  for (const std::string& line : run.console) console += line + "\n";
  EXPECT_NE(std::string::npos,
            console.find("Quorvex encountered run-time error " + std::to_string(run.status) + "."))
      << console;
}

TEST_F(WriteFaultsTest, AFullDiskAtAnyPointLosesNothingAndTheNextRunFinishes) {
  if (geteuid() != 0) GTEST_SKIP() << "a small file system needs root";
  // From no room at all to room for a part of the run's writes (tmpfs takes a page a file).
  for (int freeKb : {0, 16, 64, 200, 400}) {
    SCOPED_TRACE(freeKb);
    const fsys::path disk = dir_ / ("disk" + std::to_string(freeKb));
    if (!MountTmpfs(disk, "size=2m")) GTEST_SKIP() << "cannot mount a tmpfs: " << strerror(errno);
    MakeTree(disk);
    // Filled up to `freeKb` kilobytes.
    {
      std::string block(1024, 'f');
      FILE* filler = fopen((disk / "filler").c_str(), "w");
      while (fwrite(block.data(), 1, block.size(), filler) == block.size() && fflush(filler) == 0) {
      }
      fclose(filler);
      const auto size = fsys::file_size(disk / "filler");
      fsys::resize_file(disk / "filler", size > freeKb * 1024u ? size - freeKb * 1024u : 0);
    }
    QuorvRun run = RunQuorv(disk);
    std::printf("full disk, %d KB free: exit status %d\n", freeKb, run.status);
    if (run.status != 0) {
      EXPECT_EQ(101, run.status);
      ExpectRunTimeError(run);
    }
    ExpectNothingLostOrTorn();
    fsys::remove(disk / "filler");
    ExpectTheNextRunFinishes();
    Unmount(disk);
  }
}

TEST_F(WriteFaultsTest, AReadOnlyAreaKeepsEveryFileInTheInbound) {
  MakeTree(dir_.path());
  const bool root = geteuid() == 0;
  if (root ? !MountReadOnly(root_ / "util") : chmod((root_ / "util").c_str(), 0555) != 0)
    GTEST_SKIP() << "cannot make the area read-only: " << strerror(errno);
  QuorvRun run = RunQuorv(root_);
  EXPECT_EQ(0, run.status);
  // Area paths are upper-cased when read, and shown as they are spelled on disk.
  const std::string area = root_.string() + "/util";
  EXPECT_TRUE(Contains(run.console,
                       "Error 5 moving " + root_.string() + "/in/" + FileName(0) + " to " + area));
  for (int i = 0; i < kFiles; ++i) EXPECT_TRUE(Exists(root_ / "in" / FileName(i))) << i;
  ExpectNothingLostOrTorn();
  if (root) {
    Unmount(root_ / "util");
  } else {
    chmod((root_ / "util").c_str(), 0755);
  }
  ExpectTheNextRunFinishes();
}

TEST_F(WriteFaultsTest, AMailDirectoryThatGoesAwayLosesNoFile) {
  MakeTree(dir_.path());
  // Gone before the run: the configuration is refused and nothing is touched.
  fsys::rename(root_ / "mail", root_ / "mail.away");
  QuorvRun refused = RunQuorv(root_);
  EXPECT_EQ(3, refused.status);
  for (int i = 0; i < kFiles; ++i) EXPECT_TRUE(Exists(root_ / "in" / FileName(i))) << i;

  // Gone while the run writes its messages: each message not made is logged, and the run ends
  // normally or with its run-time error.
  fsys::rename(root_ / "mail.away", root_ / "mail");
  std::future<QuorvRun> running = std::async(std::launch::async, [&] { return RunQuorv(root_); });
  for (int i = 0; i < 20000 && !fsys::exists(root_ / "mail/4.msg"); ++i) {
    std::this_thread::sleep_for(std::chrono::microseconds(50));
  }
  fsys::rename(root_ / "mail", root_ / "mail.away");
  QuorvRun run = running.get();
  std::printf("mail directory gone while running: exit status %d\n", run.status);
  if (run.status != 0) ExpectRunTimeError(run);
  ExpectNothingLostOrTorn();
  int failures = 0;
  for (const std::string& line : LastRun(run.log)) {
    failures += line.find("Unable to create .MSG file for 1:2/") != std::string::npos;
  }
  int made = 0;
  for (const auto& entry : fsys::directory_iterator(root_ / "mail.away")) {
    made += !entry.path().filename().string().starts_with(".");
  }
  // Every message is made or logged as not made.
  if (run.status == 0) {
    EXPECT_EQ(4 * kFiles, made + failures);
  }
  EXPECT_GT(made, 0);
}

TEST_F(WriteFaultsTest, ALogThatCannotBeWrittenEndsTheRunWithItsNumber) {
  MakeTree(dir_.path());
  WriteFile(root_ / "QUORV.LOG", "");
  const bool root = geteuid() == 0;
  if (root ? !MountReadOnly(root_ / "QUORV.LOG") : chmod((root_ / "QUORV.LOG").c_str(), 0444) != 0)
    GTEST_SKIP() << "cannot make the log read-only: " << strerror(errno);
  QuorvRun run = RunQuorv(root_);
  std::printf("log that cannot be written: exit status %d\n", run.status);
  EXPECT_NE(0, run.status);
  ExpectRunTimeError(run);
  ExpectNothingLostOrTorn();
  if (root) {
    Unmount(root_ / "QUORV.LOG");
  } else {
    chmod((root_ / "QUORV.LOG").c_str(), 0644);
  }
  ExpectTheNextRunFinishes();
}

}  // namespace
}  // namespace quorv::test
