// A day on a small hub, played with the real binary: three mail sessions bring files, a real
// tosser (crashmail) takes the netmail after each toss, the mailer's sending is played by deleting
// the outbound TICs it would have sent, a new file replaces an old one, and the sysop hatches a
// file in the evening. Afterwards every file the runs should have written is checked.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "e2e/e2e_util.h"

namespace quorv::test {
namespace {

namespace fsys = std::filesystem;

class HubDayTest : public ::testing::Test {
 protected:
  HubDayTest() : root_(dir_.str()) {
    for (const char* sub : {"in", "prog", "mail", "files/utils", "new"}) {
      fsys::create_directories(dir_ / sub);
    }
    WriteFile(
        dir_ / "QUORV.CFG",
        CrLf({"ADDRESS 1:234/1", "TICDIR " + root_ + "/in", "QUORV " + root_ + "/prog",
              "MAILDIR " + root_ + "/mail", "MAILSTATUS CRASH",
              "ZIP /usr/bin/unzip -o -j -C -P x !1! !2!", "AREA UTILS", "SENDTO 1:234/57 1:234/58",
              "PATH " + root_ + "/files/utils", "PASSWORD utilpw", "AREA NEWS", "SENDTO 1:234/57",
              "PASSTHRU", "PASSWORD newspw", "NODE 1:234/58 HOLD"}));
  }

  // A real ZIP archive in `dir` carrying a FILE_ID.DIZ of one line.
  void Archive(const fsys::path& dir, const std::string& name, const std::string& diz) {
    WriteFile(dir_ / "FILE_ID.DIZ", diz + "\r\n");
    RunResult zip = test::Run(
        "/usr/bin/zip", {"-X", "-j", "-q", (dir / name).string(), (dir_ / "FILE_ID.DIZ").string()},
        dir_.path());
    ASSERT_EQ(0, zip.status) << zip.output;
    fsys::remove(dir_ / "FILE_ID.DIZ");
  }

  void Received(const std::string& ticName, const std::string& area, const std::string& file,
                const std::string& password, std::vector<std::string> more = {}) {
    std::vector<std::string> lines = {"Area " + area, "File " + file, "Desc From the TIC",
                                      "From 1:1/1",   "Origin 1:1/1", "Pw " + password};
    lines.insert(lines.end(), more.begin(), more.end());
    WriteFile(dir_ / "in" / ticName, CrLf(lines));
  }

  QuorvRun Toss() {
    QuorvRun run = RunQuorv(dir_.path());
    EXPECT_EQ(0, run.status) << ::testing::PrintToString(run.console);
    return run;
  }

  // crashmail takes every message; all of them are exported and, being kill/sent, removed.
  void TosserScan(int messages) {
    RunResult scan = RunCrashmailScan(crashmail_, dir_.path(), "1:234/1", root_ + "/mail");
    ASSERT_EQ(0, scan.status) << scan.output;
    const std::string log = ReadFile(dir_ / "crashmail.log");
    EXPECT_NE(std::string::npos, log.find(std::to_string(messages) + " messages exported")) << log;
    EXPECT_TRUE(fsys::is_empty(dir_ / "mail"));
    fsys::remove(dir_ / "crashmail.log");
  }

  // The mailer sends and, as FLAGS KFS asks, deletes the outbound TICs.
  void MailerSendsTheTics() {
    for (const auto& entry : fsys::directory_iterator(dir_ / "prog/TICS")) {
      if (entry.path().extension() == ".TIC") fsys::remove(entry.path());
    }
  }

  std::vector<std::string> TicNames() const {
    std::vector<std::string> names;
    for (const auto& entry : fsys::directory_iterator(dir_ / "prog/TICS")) {
      if (entry.path().extension() == ".TIC") names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  uint16_t Counter(const std::string& address) const {
    const std::string data = ReadFile(dir_ / "prog/DOWNLINK.DAT");
    for (size_t at = 0; at + 258 <= data.size(); at += 258) {
      if (data.substr(at + 1, static_cast<unsigned char>(data[at])) == address) {
        return static_cast<uint16_t>(static_cast<unsigned char>(data[at + 256]) |
                                     static_cast<unsigned char>(data[at + 257]) << 8);
      }
    }
    return 0;
  }

  std::vector<std::string> FileList() const {
    return SplitCrLf(ReadFile(dir_ / "files/utils/FILES.LST"));
  }

  ScopedTempDir dir_;
  std::string root_;
  std::string crashmail_ = FindCrashmail();
};

TEST_F(HubDayTest, ThreeSessionsAReplacementAndAHatch) {
  if (crashmail_.empty()) GTEST_SKIP() << "crashmail is not installed (Debian package crashmail)";
  if (!Exists("/usr/bin/zip") || !Exists("/usr/bin/unzip")) GTEST_SKIP() << "zip/unzip missing";

  // Morning: a tool for UTILS and a newsletter passing through.
  Archive(dir_ / "in", "TOOL10.ZIP", "Tool 1.0");
  Received("T1.TIC", "UTILS", "TOOL10.ZIP", "UTILPW");
  WriteFile(dir_ / "in/NEWS.TXT", "the news");
  Received("N1.TIC", "NEWS", "NEWS.TXT", "NEWSPW");
  Toss();
  EXPECT_TRUE(Exists(dir_ / "files/utils/TOOL10.ZIP"));
  EXPECT_TRUE(Exists(dir_ / "prog/TICS/NEWS.TXT"));
  ASSERT_EQ(1u, FileList().size());
  EXPECT_EQ(0u, FileList()[0].rfind("TOOL10.ZIP  ", 0));
  EXPECT_NE(std::string::npos, FileList()[0].find("Tool 1.0"));
  // Inbound TICs are taken in name order: N1 (NEWS) before T1 (UTILS).
  EXPECT_EQ((std::vector<std::string>{"QV057001.TIC", "QV057002.TIC", "QV058001.TIC"}), TicNames());
  TosserScan(6);
  EXPECT_TRUE(Exists(dir_ / "cm/out/00ea0039.clo"));
  EXPECT_TRUE(Exists(dir_ / "cm/out/00ea003a.hlo"));

  // Noon: the newsletter has been sent; a new version of the tool replaces the old one.
  MailerSendsTheTics();
  Archive(dir_ / "in", "TOOL11.ZIP", "Tool 1.1");
  Received("T2.TIC", "UTILS", "TOOL11.ZIP", "UTILPW", {"Replaces TOOL10.ZIP"});
  QuorvRun noon = Toss();
  EXPECT_TRUE(
      Contains(WithoutTimes(LastRun(noon.log)), "- hh:mm:ss  Deleted sent passthru NEWS.TXT"));
  EXPECT_FALSE(Exists(dir_ / "prog/TICS/NEWS.TXT"));
  EXPECT_FALSE(Exists(dir_ / "files/utils/TOOL10.ZIP"));
  EXPECT_TRUE(Exists(dir_ / "files/utils/TOOL11.ZIP"));
  ASSERT_EQ(1u, FileList().size()) << ::testing::PrintToString(FileList());
  EXPECT_EQ(0u, FileList()[0].rfind("TOOL11.ZIP  ", 0));
  EXPECT_NE(std::string::npos, FileList()[0].find("Tool 1.1"));
  // The numbers go on from the morning's, as DOWNLINK.DAT kept them.
  EXPECT_EQ((std::vector<std::string>{"QV057003.TIC", "QV058002.TIC"}), TicNames());
  TosserScan(4);

  // Evening: the sysop hatches a file of his own into UTILS.
  MailerSendsTheTics();
  Archive(dir_ / "new", "MINE.ZIP", "My own tool");
  const std::string input = root_ + "/new/MINE.ZIP\nUTILS\nyMy own tool\n\n\n";
  QuorvRun hatch = RunQuorv(dir_.path(), {"HATCH"}, input);
  ASSERT_EQ(0, hatch.status) << ::testing::PrintToString(hatch.console);
  EXPECT_EQ((std::vector<std::string>{"QV057004.TIC", "QV058003.TIC"}), TicNames());
  EXPECT_TRUE(Contains(SplitCrLf(ReadFile(dir_ / "prog/TICS/QV057004.TIC")), "LDesc My own tool"));
  // A hatched file stays where it lies and is in no file list.
  EXPECT_TRUE(Exists(dir_ / "new/MINE.ZIP"));
  EXPECT_EQ(1u, FileList().size());
  TosserScan(4);

  EXPECT_EQ(4, Counter("1:234/57"));
  EXPECT_EQ(3, Counter("1:234/58"));

  // The log holds the three runs: the first after one empty line, each later one after two.
  const std::vector<std::string> log = SplitCrLf(ReadFile(dir_ / "QUORV.LOG"));
  std::vector<size_t> headers;
  for (size_t i = 0; i < log.size(); ++i) {
    if (log[i].rfind("----------  ", 0) == 0) headers.push_back(i);
  }
  ASSERT_EQ(3u, headers.size()) << ::testing::PrintToString(log);
  EXPECT_EQ(1u, headers[0]);
  EXPECT_EQ("", log[0]);
  for (size_t i = 1; i < headers.size(); ++i) {
    ASSERT_GE(headers[i], 2u);
    EXPECT_EQ("", log[headers[i] - 1]);
    EXPECT_EQ("", log[headers[i] - 2]);
    EXPECT_NE("", log[headers[i] - 3]);
  }
  EXPECT_TRUE(Contains(WithoutTimes(log),
                       "\xF0 hh:mm:ss  Hatched " + root_ + "/new/MINE.ZIP (A=UTILS) to 1:234/58"));
}

}  // namespace
}  // namespace quorv::test
