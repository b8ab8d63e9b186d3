// A hub with OUTBOUND and the real binkd: the runs list what they send in binkd's flow files, a
// binkd for the hub serves two downlinks (a point of the hub, and a node sent crash by its node
// definition) that each poll it with a binkd of their own, and the pass-through clean-up of the
// next runs deletes a shared file once both have it. Without binkd, the flow files alone: a busy
// flag held keeps a destination's lines pending until a later run, and so does a flow file that is
// a link.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "e2e/e2e_util.h"

namespace quorv::test {
namespace {

namespace fsys = std::filesystem;

constexpr const char* kPoint = "1:234/1.5";
constexpr const char* kCrashNode = "1:234/58";

// Bytes of every value, so that a transfer that changed any of them shows.
std::string FileBytes(int size, int seed) {
  std::string bytes;
  for (int i = 0; i < size; ++i) bytes.push_back(static_cast<char>((i * 131 + seed * 7) % 256));
  return bytes;
}

class OutboundHubTest : public ::testing::Test {
 protected:
  OutboundHubTest() : root_(dir_.str()) {
    for (const char* sub : {"hub/in", "hub/prog", "hub/outb", "hub/files/utils"}) {
      fsys::create_directories(dir_ / sub);
    }
    WriteFile(
        dir_ / "hub/QUORV.CFG",
        CrLf({"ADDRESS 1:234/1", "TICDIR " + Hub("in"), "QUORV " + Hub("prog"),
              "OUTBOUND " + Hub("outb"), "AREA UTILS", "SENDTO 1:234/1.5 1:234/58",
              "PATH " + Hub("files/utils"), "PASSWORD utilpw", "AREA NEWS",
              "SENDTO 1:234/1.5 1:234/58", "PASSTHRU", "PASSWORD newspw", "NODE 1:234/58 CRASH"}));
  }

  std::string Hub(const std::string& relative) const { return root_ + "/hub/" + relative; }

  // A file and its TIC, received by the hub.
  void Received(const std::string& ticName, const std::string& area, const std::string& file,
                const std::string& bytes) {
    WriteFile(dir_ / "hub/in" / file, bytes);
    WriteFile(dir_ / "hub/in" / ticName,
              CrLf({"Area " + area, "File " + file, "Desc From the TIC", "From 1:1/1",
                    "Origin 1:1/1", "Pw " + std::string(area == "UTILS" ? "utilpw" : "newspw")}));
  }

  QuorvRun Toss(const std::vector<std::string>& env = {}) {
    QuorvRun run = RunQuorv(dir_ / "hub", {}, {}, env);
    EXPECT_EQ(0, run.status) << ::testing::PrintToString(run.console);
    return run;
  }

  std::vector<std::string> Names(const std::string& relative) const {
    std::vector<std::string> names;
    for (const auto& entry : fsys::directory_iterator(dir_ / relative)) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  std::string PointFlow() const { return Hub("outb/00ea0001.pnt/00000005.flo"); }
  std::string CrashFlow() const { return Hub("outb/00ea003a.clo"); }

  ScopedTempDir dir_;
  std::string root_;
};

class BinkdHubTest : public OutboundHubTest {
 protected:
  void SetUp() override {
    binkd_ = FindBinkd();
    if (binkd_.empty()) GTEST_SKIP() << "binkd is not installed (scripts/deps.sh installs it)";
    port_ = FreeLocalPort();
    // The hub answers calls only: it never calls a downlink itself, whatever the flavour.
    WriteBinkdConfig("hub", "1:234/1", Hub("outb"),
                     {"iport " + std::to_string(port_), "node 1:234/1.5@fidonet - pw5",
                      "node 1:234/58@fidonet - pw58"});
    WriteBinkdConfig("point", kPoint, root_ + "/point/outb",
                     {"node 1:234/1@fidonet 127.0.0.1:" + std::to_string(port_) + " pw5"});
    WriteBinkdConfig("node", kCrashNode, root_ + "/node/outb",
                     {"node 1:234/1@fidonet 127.0.0.1:" + std::to_string(port_) + " pw58"});
  }

  void WriteBinkdConfig(const std::string& system, const std::string& address,
                        const std::string& outbound, const std::vector<std::string>& more) {
    const std::string home = root_ + "/" + system;
    fsys::create_directories(outbound);
    fsys::create_directories(home + "/inb");
    std::vector<std::string> lines = {
        "domain fidonet " + outbound + " 1",
        "address " + address + "@fidonet",
        "sysname \"" + system + "\"",
        "sysop \"SysOp\"",
        "location \"Test\"",
        "nodeinfo 115200,TCP,BINKP",
        "log " + home + "/binkd.log",
        "loglevel 4",
        "inbound " + home + "/inb",
        "inbound-nonsecure " + home + "/inb",
        "rescan-delay 1",
        "call-delay 1",
        "kill-old-bsy 12h",
    };
    lines.insert(lines.end(), more.begin(), more.end());
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    WriteFile(home + "/binkd.cfg", text);
  }

  // The downlink `system` polls the hub once, as a cron job would: binkd -p ends once its queue
  // is empty; the time limit bounds a session that hangs.
  void Poll(const std::string& system) {
    RunResult poll =
        test::Run(binkd_, {"-p", "-q", "-P", "1:234/1", root_ + "/" + system + "/binkd.cfg"},
                  dir_ / system, {}, {}, 60);
    ASSERT_EQ(0, poll.status) << poll.output << ReadFile(root_ + "/" + system + "/binkd.log")
                              << ReadFile(root_ + "/hub/binkd.log");
  }

  // What the downlink `system` received, each file's bytes by name.
  void ExpectReceived(const std::string& system, const std::string& address,
                      const std::vector<std::string>& tics, const std::string& utils,
                      const std::string& news) {
    const std::string inbound = system + "/inb";
    std::vector<std::string> names = tics;
    names.insert(names.end(), {"NEWS.ZIP", "UTIL.ZIP"});
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, Names(inbound)) << ReadFile(root_ + "/hub/binkd.log");
    EXPECT_EQ(utils, ReadFile(dir_ / inbound / "UTIL.ZIP"));
    EXPECT_EQ(news, ReadFile(dir_ / inbound / "NEWS.ZIP"));
    for (const std::string& tic : tics) {
      EXPECT_TRUE(Contains(SplitCrLf(ReadFile(dir_ / inbound / tic)), "To " + address)) << tic;
    }
  }

  std::string binkd_;
  int port_ = 0;
};

TEST_F(BinkdHubTest, EachDownlinkPollsAndGetsTheFilesAndItsTics) {
  const std::string utils = FileBytes(70000, 1);
  const std::string news = FileBytes(12345, 2);
  Received("A.TIC", "UTILS", "UTIL.ZIP", utils);
  Received("B.TIC", "NEWS", "NEWS.ZIP", news);
  Toss();

  // The file as it lies, then its TIC for binkd to delete once sent; nothing else in the outbound.
  EXPECT_EQ(
      (std::vector<std::string>{Hub("files/utils/UTIL.ZIP"), "^" + Hub("prog/TICS/QV001001.TIC"),
                                Hub("prog/TICS/NEWS.ZIP"), "^" + Hub("prog/TICS/QV001002.TIC")}),
      FlowLines(PointFlow()));
  EXPECT_EQ(
      (std::vector<std::string>{Hub("files/utils/UTIL.ZIP"), "^" + Hub("prog/TICS/QV058001.TIC"),
                                Hub("prog/TICS/NEWS.ZIP"), "^" + Hub("prog/TICS/QV058002.TIC")}),
      FlowLines(CrashFlow()));
  EXPECT_EQ((std::vector<std::string>{"00ea0001.pnt", "00ea003a.clo"}), Names("hub/outb"));
  EXPECT_EQ(std::vector<std::string>{"00000005.flo"}, Names("hub/outb/00ea0001.pnt"));

  BackgroundChild hub(binkd_, {"-s", "-q", Hub("binkd.cfg")}, dir_ / "hub", dir_ / "hub/binkd.out");
  ASSERT_TRUE(WaitForLocalPort(port_, 10)) << ReadFile(dir_ / "hub/binkd.out");

  Poll("point");
  ExpectReceived("point", kPoint, {"QV001001.TIC", "QV001002.TIC"}, utils, news);
  EXPECT_EQ((std::vector<std::string>{"NEWS.ZIP", "QV058001.TIC", "QV058002.TIC"}),
            Names("hub/prog/TICS"));
  // The other downlink's TIC still names the pass-through file: the next run keeps it.
  QuorvRun between = Toss();
  EXPECT_FALSE(Contains(between.log, "- hh:mm:ss  Deleted sent passthru NEWS.ZIP"));
  EXPECT_TRUE(Exists(dir_ / "hub/prog/TICS/NEWS.ZIP"));

  Poll("node");
  ExpectReceived("node", kCrashNode, {"QV058001.TIC", "QV058002.TIC"}, utils, news);
  EXPECT_EQ(std::vector<std::string>{"NEWS.ZIP"}, Names("hub/prog/TICS"));
  EXPECT_EQ(utils, ReadFile(dir_ / "hub/files/utils/UTIL.ZIP"));  // the BBS's copy stays

  QuorvRun after = Toss();
  EXPECT_TRUE(
      Contains(WithoutTimes(LastRun(after.log)), "- hh:mm:ss  Deleted sent passthru NEWS.ZIP"));
  EXPECT_TRUE(Names("hub/prog/TICS").empty());
}

TEST_F(OutboundHubTest, AHeldBusyFlagKeepsTheLinesPendingForTheNextRun) {
  const std::vector<std::string> fast = {"QUORV_BUSY_WAIT=0"};
  const std::string busy = Hub("outb/00ea003a.bsy");
  WriteFile(busy, "");
  Received("A.TIC", "UTILS", "UTIL.ZIP", "utils");
  QuorvRun held = Toss(fast);
  EXPECT_TRUE(Contains(WithoutTimes(held.log), "! hh:mm:ss  Busy flag " + busy +
                                                   " is held, lines for 1:234/58 kept pending"));
  EXPECT_FALSE(Exists(CrashFlow()));
  EXPECT_TRUE(Exists(busy));                     // the mailer's flag is left alone
  EXPECT_EQ(2u, FlowLines(PointFlow()).size());  // the other destination was not held up
  EXPECT_TRUE(Exists(dir_ / "hub/prog/OUTBOUND.PND"));

  // The flag gone: the start of the next run appends the kept lines, before this run's.
  fsys::remove(busy);
  Received("B.TIC", "UTILS", "MORE.ZIP", "more");
  QuorvRun freed = Toss(fast);
  EXPECT_TRUE(Contains(freed.console, "■ Appending pending flow file lines...Success!"))
      << ::testing::PrintToString(freed.console);
  EXPECT_TRUE(Contains(WithoutTimes(LastRun(freed.log)),
                       "+ hh:mm:ss  Pending lines for 1:234/58 appended to " + CrashFlow()));
  const std::vector<std::string> expected = {
      Hub("files/utils/UTIL.ZIP"), "^" + Hub("prog/TICS/QV058001.TIC"), Hub("files/utils/MORE.ZIP"),
      "^" + Hub("prog/TICS/QV058002.TIC")};
  EXPECT_EQ(expected, FlowLines(CrashFlow()));
  EXPECT_FALSE(Exists(dir_ / "hub/prog/OUTBOUND.PND"));
  EXPECT_FALSE(Exists(busy));

  // Once: a further run lists nothing again.
  QuorvRun later = Toss(fast);
  EXPECT_FALSE(Contains(later.console, "■ Appending pending flow file lines...Success!"));
  EXPECT_EQ(expected, FlowLines(CrashFlow()));
}

// A flow file that is a symbolic link is not written through: the file it points to stays as it
// was, and the lines wait in the pending file, logged, as for a flow file that cannot be written.
TEST_F(OutboundHubTest, AFlowFileThatIsALinkIsNotWrittenThrough) {
  const std::string victim = root_ + "/victim";
  WriteFile(victim, "not a flow file\r\n");
  fsys::create_symlink(victim, CrashFlow());
  Received("A.TIC", "UTILS", "UTIL.ZIP", "utils");
  QuorvRun run = Toss();
  EXPECT_EQ("not a flow file\r\n", ReadFile(victim));
  EXPECT_TRUE(fsys::is_symlink(CrashFlow()));
  EXPECT_TRUE(ContainsRun(WithoutTimes(LastRun(run.log)),
                          {"! hh:mm:ss  Unable to write flow file for 1:234/58!!",
                           "            " + CrashFlow() + " (Error 3), lines kept pending"}))
      << ::testing::PrintToString(run.log);
  const std::string pending = ReadFile(dir_ / "hub/prog/OUTBOUND.PND");
  EXPECT_NE(std::string::npos, pending.find(Hub("files/utils/UTIL.ZIP") + "\r\n^"));
  EXPECT_EQ(2u, FlowLines(PointFlow()).size());  // the other destination is served
}

}  // namespace
}  // namespace quorv::test
