// Distribution end to end: the real binary tosses received files to an area with downlinks, and
// the outbound TICs in prog/TICS, the messages in mail/ and prog/DOWNLINK.DAT are read back.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "e2e/e2e_util.h"

namespace quorv::test {
namespace {

namespace fsys = std::filesystem;

// One DOWNLINK.DAT record.
std::string Record(const std::string& address, uint16_t counter) {
  std::string record(258, '\0');
  record[0] = static_cast<char>(address.size());
  record.replace(1, address.size(), address);
  record[256] = static_cast<char>(counter & 0xFF);
  record[257] = static_cast<char>(counter >> 8);
  return record;
}

std::vector<std::string> Names(const fsys::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fsys::directory_iterator(dir)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
    return a.size() != b.size() ? a.size() < b.size() : a < b;  // 2.msg before 10.msg
  });
  return names;
}

// 1 June 1995, 12:30:17 UTC; the runs have TZ=UTC.
constexpr int64_t kFileTime = 802009817;
const std::vector<std::string> kUtc = {"TZ=UTC"};

class DistributeTest : public ::testing::Test {
 protected:
  DistributeTest() : root_(dir_.str()) {
    for (const char* sub : {"in", "prog/TICS", "files", "mail"})
      fsys::create_directories(dir_ / sub);
  }

  void Configure(const std::string& sendTo, std::vector<std::string> more = {}) {
    std::vector<std::string> lines = {
        "ADDRESS 1:234/1@fidonet",    "TICDIR " + root_ + "/in",  "QUORV " + root_ + "/prog",
        "MAILDIR " + root_ + "/mail", "MAILSTATUS CRASH",         "AREA UTILS",
        "SENDTO " + sendTo,           "PATH " + root_ + "/files", "PASSWORD areapw",
        "NODE 1:234/57 HOLD nodepw",
    };
    lines.insert(lines.end(), more.begin(), more.end());
    WriteFile(dir_ / "QUORV.CFG", CrLf(lines));
  }

  void Received(const std::string& file, const std::string& ticName = "IN.TIC") {
    WriteFile(dir_ / "in" / file, "the contents of " + file);
    fsys::last_write_time(dir_ / "in" / file,
                          std::chrono::file_clock::from_sys(
                              std::chrono::sys_seconds(std::chrono::seconds(kFileTime))));
    WriteFile(
        dir_ / "in" / ticName,
        CrLf({"Area UTILS", "Origin 1:1/1", "From 1:1/1", "File " + file, "Desc A useful tool",
              "Created by the hub", "Path 1:1/1 802000000 x", "Seenby 1:1/1", "Pw AREAPW"}));
  }

  QuorvRun Toss(int status = 0) {
    QuorvRun run = RunQuorv(dir_.path(), {}, {}, kUtc);
    EXPECT_EQ(status, run.status);
    return run;
  }

  std::string Tics() const { return root_ + "/prog/TICS/"; }
  std::vector<std::string> TicLines(const std::string& name) {
    return SplitCrLf(ReadFile(Tics() + name));
  }

  ScopedTempDir dir_;
  std::string root_;
};

TEST_F(DistributeTest, ThreeDownlinksGetATicAndTwoAttachesEach) {
  Configure("1:234/57 1:234/58 2:250/101.7@fidonet");
  WriteFile(dir_ / "prog/DOWNLINK.DAT", Record("1:234/58", 41) + Record("2:250/101.7", 3));
  WriteFile(dir_ / "prog/TICS/QV101010.TIC", "Area OTHER\r\nFile OTHER.ZIP\r\n");
  Received("foo.zip");
  QuorvRun run = Toss();
  EXPECT_TRUE(Contains(run.console, "Sending to: 1:234/57 1:234/58 2:250/101.7"));

  struct Downlink {
    const char* address;
    const char* tic;
    const char* pw;
    uint16_t attributes;  // of the file's message; the TIC's has 0x4000 as well
    const char* point;
  };
  const Downlink kDownlinks[] = {
      {"1:234/57", "QV057001.TIC", "Pw NODEPW", 0x0391, "0"},     // HOLD from its NODE line
      {"1:234/58", "QV058042.TIC", "Pw AREAPW", 0x0193, "0"},     // 41 then 42
      {"2:250/101.7", "QV101011.TIC", "Pw AREAPW", 0x0193, "7"},  // after QV101010.TIC
  };
  const std::regex ownPath(R"(Path 1:234/1 \d+ \w{3} \w{3} \d+ \d\d:\d\d:\d\d \d{4} GMT)");
  int message = 2;
  for (const Downlink& d : kDownlinks) {
    SCOPED_TRACE(d.address);
    std::vector<std::string> lines = TicLines(d.tic);
    ASSERT_EQ(18u, lines.size()) << ::testing::PrintToString(lines);
    EXPECT_EQ(
        (std::vector<std::string>{
            "Area UTILS", "Origin 1:1/1", "From 1:234/1@fidonet", std::string("To ") + d.address,
            "File foo.zip", "Size 23", d.pw, "Desc A useful tool",
            // The long description as the file list shapes it: filled to 42 columns.
            "LDesc A useful tool" + std::string(42 - 13, ' '), "CRC 0333808B", "Created by the hub",
            "Date 802009817", "Path 1:1/1 802000000 x"}),
        std::vector<std::string>(lines.begin(), lines.begin() + 13));
    EXPECT_TRUE(std::regex_match(lines[13], ownPath)) << lines[13];
    EXPECT_EQ((std::vector<std::string>{"Seenby 1:1/1", "Seenby 1:234/57", "Seenby 1:234/58",
                                        "Seenby 2:250/101.7"}),
              std::vector<std::string>(lines.begin() + 14, lines.end()));

    const std::vector<std::string> kludges = {std::string("\x01INTL ") + d.address + " 1:234/1",
                                              std::string("\x01TOPT ") + d.point,
                                              "\x01PID Quorvex For TriBBS v1.11"};
    StoredMessage file = ReadStoredMessage(dir_ / "mail" / (std::to_string(message++) + ".msg"));
    StoredMessage tic = ReadStoredMessage(dir_ / "mail" / (std::to_string(message++) + ".msg"));
    EXPECT_EQ(root_ + "/files/foo.zip", file.subject);
    EXPECT_EQ(Tics() + d.tic, tic.subject);
    EXPECT_EQ(d.attributes, file.attributes);
    EXPECT_EQ(d.attributes | 0x4000, tic.attributes);
    for (const StoredMessage* m : {&file, &tic}) {
      EXPECT_EQ("Quorvex For TriBBS v1.11", m->fromName);
      EXPECT_EQ("SysOp", m->toName);
      EXPECT_EQ("1:234/1.0", m->from);
      EXPECT_TRUE(m->ended);
    }
    EXPECT_EQ(kludges, file.lines);
    std::vector<std::string> withKfs = kludges;
    withKfs.push_back(
        "\x01"
        "FLAGS KFS");
    EXPECT_EQ(withKfs, tic.lines);
  }
  EXPECT_EQ((std::vector<std::string>{"2.msg", "3.msg", "4.msg", "5.msg", "6.msg", "7.msg"}),
            Names(dir_ / "mail"));
  EXPECT_EQ(Record("1:234/58", 42) + Record("2:250/101.7", 11) + Record("1:234/57", 1),
            ReadFile(dir_ / "prog/DOWNLINK.DAT"));
  EXPECT_TRUE(Exists(dir_ / "files/foo.zip"));
  EXPECT_FALSE(Exists(dir_ / "in/IN.TIC"));
}

TEST_F(DistributeTest, APassThroughFileStaysWhileItsTicWaits) {
  Configure("1:234/57", {"AREA PASS", "SENDTO 1:234/58", "PASSTHRU", "PASSWORD areapw"});
  Received("pt.zip");
  WriteFile(dir_ / "in/IN.TIC",
            CrLf({"Area PASS", "From 1:1/1", "File pt.zip", "Desc x", "Pw AREAPW"}));
  Toss();
  EXPECT_EQ("File pt.zip", TicLines("QV058001.TIC")[4]);
  EXPECT_EQ(Tics() + "pt.zip", ReadStoredMessage(dir_ / "mail/2.msg").subject);
  // The next run's clean-up keeps the file: its TIC has not been sent.
  Toss();
  EXPECT_TRUE(Exists(dir_ / "prog/TICS/pt.zip"));
}

// The CRC that the outbound TICs carry is the one of the file placed in the area, even when the
// archiver that looked for its description wrote the archive anew under its name.
TEST_F(DistributeTest, TheTicsCarryTheCrcOfTheFileAsPlaced) {
  Configure("1:234/57");
  fsys::create_directories(dir_ / "bin");
  WriteFile(dir_ / "bin/rewrite",
            "#!/bin/sh\nprintf 'PK written anew' > \"$1.new\" && mv \"$1.new\" \"$1\"\n");
  fsys::permissions(dir_ / "bin/rewrite", fsys::perms::owner_all);
  WriteFile(dir_ / "QUORV.CFG",
            "ZIP " + root_ + "/bin/rewrite !1! !2!\r\n" + ReadFile(dir_ / "QUORV.CFG"));
  struct Case {
    const char* name;
    bool archiver;    // the file is an archive that the archiver rewrites
    const char* crc;  // of the file's bytes as placed
  };
  const Case kCases[] = {
      {"a file of no archive kind", false, "CRC 684467E9"},  // "pk as received"
      {"an archive written anew", true, "CRC 8707EE21"},     // "PK written anew"
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    fsys::remove_all(dir_ / "prog/TICS");
    fsys::create_directories(dir_ / "prog/TICS");
    fsys::remove(dir_ / "files/foo.zip");
    fsys::remove(dir_ / "prog/DOWNLINK.DAT");
    Received("foo.zip");
    // Without an archiver for its kind (no "PK" at its start) nothing is run for it.
    WriteFile(dir_ / "in/foo.zip", c.archiver ? "PK as received" : "pk as received");
    Toss();
    EXPECT_EQ(c.archiver ? "PK written anew" : "pk as received", ReadFile(dir_ / "files/foo.zip"));
    std::vector<std::string> lines = TicLines("QV057001.TIC");
    EXPECT_NE(lines.end(), std::find(lines.begin(), lines.end(), c.crc))
        << ::testing::PrintToString(lines);
  }
}

// Every name "QV" + node3 + three characters of 0-9 and A-Z but "000": the 46,655 that one node
// part of the outbound TIC names has.
std::vector<std::string> AllTicNames(const std::string& node3) {
  const std::string digits = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  std::vector<std::string> names;
  for (char a : digits)
    for (char b : digits)
      for (char c : digits)
        if (a != '0' || b != '0' || c != '0') names.push_back("QV" + node3 + a + b + c + ".TIC");
  return names;
}

TEST_F(DistributeTest, CountersGoOnPast999WithLettersAndRestartAfterTheLast) {
  Configure("1:234/57 1:234/58");
  WriteFile(dir_ / "prog/DOWNLINK.DAT", Record("1:234/57", 999) + Record("1:234/58", 46655));
  Received("foo.zip");
  Toss();
  EXPECT_TRUE(Exists(dir_ / "prog/TICS/QV05700A.TIC"));
  EXPECT_TRUE(Exists(dir_ / "prog/TICS/QV058001.TIC"));
  // Only grown counters are written back.
  EXPECT_EQ(Record("1:234/57", 1000) + Record("1:234/58", 46655),
            ReadFile(dir_ / "prog/DOWNLINK.DAT"));
}

// A downlink that has stopped polling has a thousand TICs waiting, more than the decimal names:
// its next TIC takes a name with a letter, and the run goes on with the next file, for another
// area, in the same run.
TEST_F(DistributeTest, AThousandWaitingTicsForOneDownlinkStopNothing) {
  Configure("1:234/56 1:234/57",
            {"AREA OTHER", "SENDTO 1:234/58", "PATH " + root_ + "/other", "PASSWORD areapw"});
  fsys::create_directories(dir_ / "other");
  WriteFile(dir_ / "prog/DOWNLINK.DAT", Record("1:234/56", 1000));
  std::vector<std::string> waiting = {"QV05600A.TIC"};  // 001 to 999, then 00A
  for (int n = 1; n <= 999; ++n)
    waiting.push_back("QV056" + std::to_string(1000 + n).substr(1) + ".TIC");
  for (const std::string& name : waiting)
    WriteFile(Tics() + name, "Area UTILS\r\nFile OLD.ZIP\r\n");
  Received("foo.zip");
  WriteFile(dir_ / "in/bar.zip", "the contents of bar.zip");
  WriteFile(dir_ / "in/IN2.TIC", CrLf({"Area OTHER", "Origin 1:1/1", "From 1:1/1", "File bar.zip",
                                       "Desc Another", "Pw AREAPW"}));
  QuorvRun run = Toss();
  EXPECT_EQ("To 1:234/56", TicLines("QV05600B.TIC")[3]);
  EXPECT_EQ("To 1:234/57", TicLines("QV057001.TIC")[3]);
  EXPECT_EQ("To 1:234/58", TicLines("QV058001.TIC")[3]);
  EXPECT_TRUE(Exists(dir_ / "files/foo.zip"));
  EXPECT_TRUE(Exists(dir_ / "other/bar.zip"));
  EXPECT_TRUE(Names(dir_ / "in").empty());
  EXPECT_EQ(Record("1:234/56", 1001) + Record("1:234/57", 1) + Record("1:234/58", 1),
            ReadFile(dir_ / "prog/DOWNLINK.DAT"));
}

// With every name of a node part waiting, only the sending to that destination stops: the file
// is placed, listed and sent to the others, the run ends well, and the TIC is held for a later
// run, which sends it once the mailer has sent a waiting one. Names a run used stay used.
TEST_F(DistributeTest, EveryNameTakenHoldsOnlyThatDestinationsTic) {
  Configure("1:234/57 1:234/56");
  WriteFile(dir_ / "prog/DOWNLINK.DAT", Record("1:234/57", 5) + Record("1:234/56", 500));
  for (const std::string& name : AllTicNames("056")) WriteFile(Tics() + name, "");
  Received("foo.zip");
  QuorvRun run = Toss();
  EXPECT_TRUE(Exists(dir_ / "files/foo.zip"));
  EXPECT_NE(std::string::npos, ReadFile(dir_ / "files/FILES.LST").find("FOO.ZIP"));
  EXPECT_EQ("To 1:234/57", TicLines("QV057006.TIC")[3]);
  EXPECT_FALSE(Exists(dir_ / "in/IN.TIC"));
  EXPECT_EQ(Record("1:234/57", 6) + Record("1:234/56", 500), ReadFile(dir_ / "prog/DOWNLINK.DAT"));
  EXPECT_EQ((std::vector<std::string>{"H0000001.TIC"}), Names(dir_ / "prog/HELDTICS"));
  EXPECT_EQ(2u, Names(dir_ / "mail").size());  // 1:234/57's two messages
  const std::vector<std::string> log = WithoutTimes(run.log);
  EXPECT_TRUE(ContainsRun(log, {"! hh:mm:ss  Not sent: the TIC of foo.zip to 1:234/56, every name "
                                "QV056???.TIC is taken in " +
                                    root_ + "/prog/TICS",
                                "            Kept in " + root_ +
                                    "/prog/HELDTICS for a later run "
                                    "to send it once a name is free"}))
      << ::testing::PrintToString(log);

  // The mailer sends every waiting TIC and deletes it; another file arrives.
  for (const auto& entry : fsys::directory_iterator(dir_ / "prog/TICS")) fsys::remove(entry);
  for (const auto& entry : fsys::directory_iterator(dir_ / "mail")) fsys::remove(entry);
  Received("bar.zip", "IN2.TIC");
  run = Toss();
  EXPECT_TRUE(Exists(dir_ / "prog/TICS/QV057007.TIC"));
  EXPECT_TRUE(Names(dir_ / "prog/HELDTICS").empty());
  // bar.zip's TIC to 1:234/56 first, then the held one of foo.zip.
  EXPECT_EQ("File bar.zip", TicLines("QV056501.TIC")[4]);
  EXPECT_EQ("File foo.zip", TicLines("QV056502.TIC")[4]);
  EXPECT_EQ(6u, Names(dir_ / "mail").size());
  EXPECT_TRUE(Contains(WithoutTimes(run.log),
                       "+ hh:mm:ss  Sent the held TIC of foo.zip to 1:234/56 as QV056502.TIC"))
      << ::testing::PrintToString(run.log);
}

TEST_F(DistributeTest, AnAttachPathTooLongForTheSubjectIsLoggedNotCut) {
  const std::string deep = root_ + "/" + std::string(45, 'd');
  fsys::create_directories(deep);
  std::vector<std::string> lines = {"AREA DEEP", "SENDTO 1:234/58", "PATH " + deep,
                                    "PASSWORD areapw"};
  Configure("1:234/57", lines);
  Received("foo.zip");
  WriteFile(dir_ / "in/IN.TIC",
            CrLf({"Area DEEP", "From 1:1/1", "File foo.zip", "Desc x", "Pw AREAPW"}));
  QuorvRun run = Toss();
  std::vector<std::string> log = WithoutTimes(LastRun(run.log));
  EXPECT_TRUE(ContainsRun(log, {"! hh:mm:ss  Unable to create .MSG file for 1:234/58!!",
                                "            Path too long for a file attach (71 characters "
                                "at most): " +
                                    deep + "/foo.zip"}));
  // The TIC's own message still goes out.
  EXPECT_EQ(std::vector<std::string>{"2.msg"}, Names(dir_ / "mail"));
  EXPECT_EQ(Tics() + "QV058001.TIC", ReadStoredMessage(dir_ / "mail/2.msg").subject);
}

// Many files to several downlinks, stopped at different moments: by SIGKILL, nothing that a
// mailer or tosser would take is half-written; by a break, no TIC is left without its messages.
TEST_F(DistributeTest, AStoppedTossLeavesNoHalfWrittenTicOrMessage) {
  Configure("1:234/57 1:234/58 1:234/59");
  for (int i = 0; i < 300; ++i)
    Received("F" + std::to_string(i) + ".ZIP", "T" + std::to_string(i) + ".TIC");
  struct Stop {
    const char* waitFor;
    int signalNumber;
  };
  // Each stop is met at the first file that its run sends, so that a slow start of a run under
  // load can never let an earlier run toss the file a later stop waits for.
  const Stop kStops[] = {{"Sending to: 1:234/57", SIGTERM},
                         {"Sending to: 1:234/57 1:234/58", SIGKILL},
                         {"Sending to: 1:234/57 1:234/58 1:234/59", SIGKILL},
                         {"Sending to: 1:234/57", SIGKILL}};
  // A kill between a file's TICs and their messages can leave its three TICs without them (the
  // record names them, and the next run makes the messages), never half a message.
  int kills = 0;
  for (const Stop& stop : kStops) {
    SCOPED_TRACE(stop.waitFor);
    RunResult result = RunAndSignal(QUORV_BINARY, {}, dir_.path(), stop.waitFor, stop.signalNumber);
    EXPECT_EQ(stop.signalNumber == SIGKILL ? 128 + SIGKILL : 255, result.status);
    if (stop.signalNumber == SIGKILL) ++kills;
    int messages = 0;
    for (const std::string& name : Names(dir_ / "mail")) {
      ASSERT_TRUE(std::regex_match(name, std::regex(R"(\d+\.msg)"))) << name;
      ExpectWholeMessage(dir_ / "mail" / name);
      ++messages;
    }
    int tics = 0;
    for (const std::string& name : Names(dir_ / "prog/TICS")) {
      if (!name.starts_with("QV")) continue;
      ASSERT_TRUE(std::regex_match(name, std::regex(R"(QV05[789]\d{3}\.TIC)"))) << name;
      std::vector<std::string> lines = TicLines(name);
      ASSERT_FALSE(lines.empty()) << name;
      EXPECT_EQ(name.starts_with("QV057") ? "Pw NODEPW" : "Pw AREAPW", lines[6]) << name;
      EXPECT_EQ("Seenby 1:234/59", lines.back()) << name;  // whole
      ++tics;
    }
    EXPECT_GT(tics, 0);
    EXPECT_LE(messages, 2 * tics);
    EXPECT_GE(messages, 2 * tics - 2 * 3 * kills);
  }
}

}  // namespace
}  // namespace quorv::test
