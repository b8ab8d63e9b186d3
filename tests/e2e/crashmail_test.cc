// A real tosser reads what a toss writes: Debian's crashmail scans the mail directory as its
// NETMAIL area and exports every file attach into flow files of the Binkley-style outbound, one
// per downlink and flavour. One downlink per file, since crashmail copies an attached file into
// its packet directory once and lists that copy for every flow file that attaches it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "e2e/e2e_util.h"

namespace quorv::test {
namespace {

namespace fsys = std::filesystem;

TEST(CrashmailTest, ExportsEveryAttachIntoTheFlowFileOfItsDownlinkAndFlavour) {
  const std::string crashmail = FindCrashmail();
  if (crashmail.empty()) GTEST_SKIP() << "crashmail is not installed (Debian package crashmail)";

  ScopedTempDir dir;
  const std::string root = dir.str();
  for (const char* sub : {"in", "prog", "files", "mail", "cm/in", "cm/out", "cm/tmp", "cm/pkt"})
    fsys::create_directories(dir / sub);
  struct Downlink {
    const char* area;
    const char* address;
    const char* file;
    const char* tic;
    const char* flowFile;  // under the outbound
  };
  const Downlink kDownlinks[] = {
      {"CRASHED", "1:234/57", "a.zip", "QV057001.TIC", "00ea0039.clo"},  // MAILSTATUS
      {"HELD", "1:234/58", "b.zip", "QV058001.TIC", "00ea003a.hlo"},     // NODE ... HOLD
      {"POINT", "1:234/5.3", "c.zip", "QV005001.TIC", "00ea0005.pnt/00000003.hlo"},
  };
  std::vector<std::string> config = {
      "ADDRESS 1:234/1",           "TICDIR " + root + "/in", "QUORV " + root + "/prog",
      "MAILDIR " + root + "/mail", "MAILSTATUS CRASH",
  };
  for (const Downlink& d : kDownlinks) {
    for (std::string line : {"AREA " + std::string(d.area), "SENDTO " + std::string(d.address),
                             "PATH " + root + "/files", std::string("PASSWORD pw")}) {
      config.push_back(line);
    }
    WriteFile(dir / "in" / d.file, std::string("contents of ") + d.file);
    WriteFile(dir / "in" / (std::string(d.file) + ".tic"),
              CrLf({"Area " + std::string(d.area), "File " + std::string(d.file), "Desc x",
                    "From 1:1/1", "Pw PW"}));
  }
  config.push_back("NODE 1:234/58 HOLD");
  config.push_back("NODE 1:234/5.3 HOLD");
  WriteFile(dir / "QUORV.CFG", CrLf(config));
  ASSERT_EQ(0, RunQuorv(dir.path()).status);

  RunResult scan = RunCrashmailScan(crashmail, dir.path(), "1:234/1", root + "/mail");
  ASSERT_EQ(0, scan.status) << scan.output;
  const std::string log = ReadFile(dir / "crashmail.log");
  EXPECT_NE(std::string::npos, log.find("6 messages exported")) << log;

  for (const Downlink& d : kDownlinks) {
    SCOPED_TRACE(d.address);
    const fsys::path flow = dir / "cm/out" / d.flowFile;
    ASSERT_TRUE(Exists(flow)) << log;
    // crashmail lists the copies it made in its packet directory, to be deleted once sent.
    const std::string copies = "^" + root + "/cm/pkt/";
    EXPECT_EQ((std::vector<std::string>{copies + d.file, copies + d.tic}), FlowLines(flow));
    EXPECT_EQ(std::string("contents of ") + d.file, ReadFile(dir / "cm/pkt" / d.file));
    EXPECT_EQ(ReadFile(dir / "prog/TICS" / d.tic), ReadFile(dir / "cm/pkt" / d.tic));
  }
  // Every message was exported and, being kill/sent, removed.
  EXPECT_TRUE(fsys::is_empty(dir / "mail"));
}

}  // namespace
}  // namespace quorv::test
