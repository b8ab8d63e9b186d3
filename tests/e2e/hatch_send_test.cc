// Hatching end to end: a scripted dialogue releases a real archive into an area, and the outbound
// TICs, the messages and the log are read back. The file stays where it was typed.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "e2e/e2e_util.h"

namespace quorv::test {
namespace {

namespace fsys = std::filesystem;

class HatchSendTest : public ::testing::Test {
 protected:
  HatchSendTest() : root_(dir_.str()) {
    for (const char* sub : {"in", "prog", "mail", "new"}) fsys::create_directories(dir_ / sub);
  }

  void Configure(const std::string& areaLines) {
    std::vector<std::string> lines = {
        "ADDRESS 1:234/1@fidonet",
        "TICDIR " + root_ + "/in",
        "QUORV " + root_ + "/prog",
        "MAILDIR " + root_ + "/mail",
        "ZIP /usr/bin/unzip -o -j -C -P x !1! !2!",
        "NODE 1:234/57 HOLD nodepw",
    };
    std::string rest = areaLines;
    for (size_t end; (end = rest.find('\n')) != std::string::npos; rest.erase(0, end + 1)) {
      lines.push_back(rest.substr(0, end));
    }
    WriteFile(dir_ / "QUORV.CFG", CrLf(lines));
  }

  // A real ZIP archive carrying a FILE_ID.DIZ of three lines.
  void MakeArchive() {
    WriteFile(dir_ / "FILE_ID.DIZ", "Tool 1.0 - a useful tool\r\nfor everyone\r\nFreeware\r\n");
    RunResult zip =
        test::Run("/usr/bin/zip",
                  {"-X", "-j", "-q", root_ + "/new/tool.zip", root_ + "/FILE_ID.DIZ"}, dir_.path());
    ASSERT_EQ(0, zip.status) << zip.output;
    fsys::remove(dir_ / "FILE_ID.DIZ");
  }

  // The answers: file, area, confirmation (one key), description, author, comments.
  QuorvRun Hatch(const std::string& area, const std::vector<std::string>& comments) {
    std::string input =
        root_ + "/new/tool.zip\n" + area + "\ny" + "A useful tool\n" + "J. Doe, 1:2/3\n";
    for (const std::string& line : comments) input += line + "\n";
    return RunQuorv(dir_.path(), {"HATCH"}, input, {"TZ=UTC"});
  }

  std::vector<std::string> Tic(const std::string& name) const {
    return SplitCrLf(ReadFile(dir_ / "prog" / "TICS" / name));
  }

  ScopedTempDir dir_;
  std::string root_;
};

TEST_F(HatchSendTest, SendsToEveryDownlinkAndTheUplinkWithTheArchivesDescription) {
  if (!Exists("/usr/bin/zip") || !Exists("/usr/bin/unzip")) GTEST_SKIP() << "zip/unzip missing";
  Configure(
      "AREA NEW*\nUPLINK 1:1/1\nSENDTO 1:234/57 1:234/58@fidonet\nPASSTHRU\nPASSWORD hatchpw\n");
  MakeArchive();
  QuorvRun run = Hatch("NEWUTILS", {"First comment", "Second comment", ""});
  ASSERT_EQ(0, run.status) << ::testing::PrintToString(run.console);

  // The file as it is spelled on disk, though the hatch takes the typed path upper-cased.
  const std::string shownPath = root_ + "/new/tool.zip";
  // The answer follows the archiver's own lines (and wraps at the screen's edge): the LDesc lines
  // below show what was found.
  EXPECT_TRUE(Contains(run.console, "■ Extracting DIZ/SDI from " + shownPath + "..."))
      << ::testing::PrintToString(run.console);
  EXPECT_TRUE(ContainsRun(run.console, {"■ Hatching " + shownPath + " into NEW*...",
                                        "Sending to: 1:234/57 1:234/58 1:1/1 "}))
      << ::testing::PrintToString(run.console);

  // Hatched where it lies: neither moved nor listed.
  EXPECT_TRUE(Exists(dir_ / "new" / "tool.zip"));

  const std::vector<std::string> log = WithoutTimes(LastRun(run.log));
  for (const char* to : {"1:234/57", "1:234/58", "1:1/1"}) {
    EXPECT_TRUE(Contains(log, "\xF0 hh:mm:ss  Hatched " + shownPath + " (A=NEWUTILS) to " + to))
        << ::testing::PrintToString(log);
  }

  // The TIC of the node with a definition: its own password; every line in its order.
  std::vector<std::string> tic = Tic("QV057001.TIC");
  ASSERT_EQ(22u, tic.size()) << ::testing::PrintToString(tic);
  const std::vector<std::string> head = {
      "Area NEWUTILS",
      "Origin 1:234/1",
      "From 1:234/1@fidonet",
      "To 1:234/57",
      "File tool.zip",
      "Size " + std::to_string(fsys::file_size(dir_ / "new/tool.zip")),
      "Pw NODEPW",
      "Desc A useful tool",
      "LDesc Tool 1.0 - a useful tool",
      "LDesc for everyone",
      "LDesc Freeware",
      "CRC " + tic[11].substr(4),
      "Author J. Doe, 1:2/3",
      "Source 1:234/1@fidonet",
      "Log First comment",
      "Log Second comment"};
  EXPECT_EQ(head, std::vector<std::string>(tic.begin(), tic.begin() + 16));
  EXPECT_TRUE(std::regex_match(tic[11], std::regex("CRC [0-9A-F]{8}"))) << tic[11];
  EXPECT_EQ(0u, tic[16].rfind("Created by Quorvex For TriBBS v1.11", 0)) << tic[16];
  // Without a GMT line: the moment in UTC, the Date and the Path stamp of one reading.
  std::smatch date;
  ASSERT_TRUE(std::regex_match(tic[17], date, std::regex(R"(Date (\d+))"))) << tic[17];
  EXPECT_TRUE(std::regex_match(tic[18], std::regex("Path 1:234/1 " + date[1].str() +
                                                   R"( \w{3} \w{3} \d+ \d\d:\d\d:\d\d \d{4} GMT)")))
      << tic[18];
  // The area's downlinks, then this system, which has seen what it releases.
  EXPECT_EQ((std::vector<std::string>{"Seenby 1:234/57", "Seenby 1:234/58", "Seenby 1:234/1"}),
            std::vector<std::string>(tic.begin() + 19, tic.end()));
  // Without a node definition, the area's password.
  EXPECT_EQ("Pw HATCHPW", Tic("QV058001.TIC")[6]);
  EXPECT_EQ("To 1:1/1", Tic("QV001001.TIC")[3]);
  // Every destination's TIC carries the archive's three lines.
  for (const char* name : {"QV058001.TIC", "QV001001.TIC"}) {
    std::vector<std::string> other = Tic(name);
    ASSERT_GE(other.size(), 11u) << name;
    EXPECT_EQ(std::vector<std::string>(head.begin() + 7, head.begin() + 11),
              std::vector<std::string>(other.begin() + 7, other.begin() + 11))
        << name;
  }

  // Two attaches per destination; the first names the file where it lies.
  std::vector<std::string> subjects;
  for (const auto& entry : fsys::directory_iterator(dir_ / "mail")) {
    subjects.push_back(ReadStoredMessage(entry.path()).subject);
  }
  ASSERT_EQ(6u, subjects.size());
  EXPECT_EQ(3, std::count(subjects.begin(), subjects.end(), root_ + "/new/tool.zip"))
      << ::testing::PrintToString(subjects);
}

// The answer is taken as the shell that started the program takes it: relative to the directory
// it was started in, not to WORK (where a file of that name lies too); the TIC names the file as
// it is spelled on disk, the attaches name it whole, and a system that stands in SENDTO and as the
// uplink is sent the file once.
TEST_F(HatchSendTest, ARelativeAnswerIsTakenFromTheStartDirectoryAndSentOnceToEachSystem) {
  Configure(
      "AREA NEW\nUPLINK 1:1/1\nSENDTO 1:234/57 1:1/1@fidonet 1:234/57.0\nPASSTHRU\n"
      "PASSWORD hatchpw\n");
  WriteFile(dir_ / "new" / "lower-tool.zip", "the file to hatch");
  fsys::create_directories(dir_ / "prog" / "WORK" / "new");
  WriteFile(dir_ / "prog" / "WORK" / "new" / "lower-tool.zip", "a file of WORK");
  const std::string input = "new/lower-tool.zip\nNEW\nyA tool\n\n\n";
  QuorvRun run = RunQuorv(dir_.path(), {"HATCH"}, input, {"TZ=UTC"});
  ASSERT_EQ(0, run.status) << ::testing::PrintToString(run.console);
  EXPECT_TRUE(Contains(run.console, "Sending to: 1:234/57 1:1/1 "))
      << ::testing::PrintToString(run.console);

  std::vector<std::string> tics;
  for (const auto& entry : fsys::directory_iterator(dir_ / "prog" / "TICS")) {
    tics.push_back(entry.path().filename().string());
  }
  std::sort(tics.begin(), tics.end());
  EXPECT_EQ((std::vector<std::string>{"QV001001.TIC", "QV057001.TIC"}), tics);
  for (const char* name : {"QV001001.TIC", "QV057001.TIC"}) {
    EXPECT_EQ("File lower-tool.zip", Tic(name)[4]) << name;
  }

  std::vector<std::string> subjects;
  for (const auto& entry : fsys::directory_iterator(dir_ / "mail")) {
    subjects.push_back(ReadStoredMessage(entry.path()).subject);
  }
  std::sort(subjects.begin(), subjects.end());
  const std::string ticDir = root_ + "/prog/TICS/";
  EXPECT_EQ((std::vector<std::string>{root_ + "/new/lower-tool.zip", root_ + "/new/lower-tool.zip",
                                      ticDir + "QV001001.TIC", ticDir + "QV057001.TIC"}),
            subjects);
  const std::vector<std::string> log = LastRun(run.log);
  EXPECT_EQ(2, std::count_if(log.begin(), log.end(),
                             [](const std::string& line) {
                               return line.find("Hatched ") != std::string::npos;
                             }))
      << ::testing::PrintToString(log);
}

TEST_F(HatchSendTest, AnAreaWithNeitherDownlinksNorUplinkSendsNothing) {
  Configure("AREA UTILS\nPASSTHRU\nPASSWORD hatchpw\n");
  WriteFile(dir_ / "new" / "tool.zip", "not an archive");
  QuorvRun run = Hatch("UTILS", {""});
  ASSERT_EQ(0, run.status);
  EXPECT_TRUE(Contains(run.console, "Sending to: ")) << ::testing::PrintToString(run.console);
  EXPECT_FALSE(Exists(dir_ / "prog" / "TICS" / "QV000001.TIC"));
  EXPECT_TRUE(fsys::is_empty(dir_ / "mail"));
  for (const std::string& line : LastRun(run.log)) {
    EXPECT_EQ(std::string::npos, line.find("Hatched")) << line;
  }
}

}  // namespace
}  // namespace quorv::test
