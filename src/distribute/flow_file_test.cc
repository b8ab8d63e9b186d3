#include "distribute/flow_file.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "context_test_bed.h"
#include "distribute/netmail.h"
#include "platform/breaks.h"
#include "platform/dos_error.h"
#include "platform/error_levels.h"
#include "platform/file_system.h"
#include "test_util.h"

namespace quorv {
namespace {

namespace stdfs = std::filesystem;

// The id of a process that has ended: a child that exited at once, reaped.
int64_t EndedProcessId() {
  const pid_t pid = fork();
  if (pid == 0) _exit(0);
  waitpid(pid, nullptr, 0);
  return pid;
}

std::string HostName() {
  char name[256] = {};
  gethostname(name, sizeof name - 1);
  return name;
}

TEST(FlowBasePathTest, ZoneDirectoryNetNodeAndPointInLowerCaseHex) {
  struct Case {
    const char* outbound;
    FidoAddress to;
    const char* base;
  };
  const Case kCases[] = {
      {"/ftn/outb", {2, 250, 12, 0}, "/ftn/outb/00fa000c"},
      {"/ftn/outb/", {2, 0xABCD, 0x1F, 0}, "/ftn/outb/abcd001f"},
      // Another zone has a directory of its own beside the outbound of this system's zone.
      {"/ftn/outb", {1, 234, 5, 0}, "/ftn/outb.001/00ea0005"},
      {"/ftn/outb/", {0x123, 1, 1, 0}, "/ftn/outb.123/00010001"},
      {"/ftn/outb", {0xFFFF, 1, 1, 0}, "/ftn/outb.ffff/00010001"},
      {"/ftn/outb", {2, 250, 12, 7}, "/ftn/outb/00fa000c.pnt/00000007"},
      {"/ftn/outb", {21, 250, 12, 0x1A}, "/ftn/outb.015/00fa000c.pnt/0000001a"},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(c.base, FlowBasePath(c.outbound, 2, c.to)) << c.base;
  }
}

TEST(FlowLinesTest, TheFileAsItIsThenTheTicToDelete) {
  std::string lines = "/srv/files/util/BAR.ZIP\r\n^/srv/quorv/TICS/QV012000.TIC\r\n";
  AppendFlowLines("/srv/files/util/FOO.ZIP", "/srv/quorv/TICS/QV012001.TIC", &lines);
  EXPECT_EQ(
      "/srv/files/util/BAR.ZIP\r\n^/srv/quorv/TICS/QV012000.TIC\r\n"
      "/srv/files/util/FOO.ZIP\r\n^/srv/quorv/TICS/QV012001.TIC\r\n",
      lines);
}

class FlowOutboundTest : public testing::Test {
 protected:
  FlowOutboundTest() {
    outb_ = bed_.MakeDir("outb");
    pending_ = bed_.dir.str() + "/OUTBOUND.PND";
    tics_ = bed_.MakeDir("tics");
  }

  // The "^" line of an outbound TIC that waits in TICS to be sent.
  std::string Tic(const std::string& name) const {
    test::WriteFile(tics_ + "/" + name, "Area UTILS\r\n");
    return "^" + tics_ + "/" + name;
  }

  FlowEntry Entry(const std::string& lines) const {
    return {"2:250/12", outb_ + "/00fa000c.flo", lines};
  }
  std::string Busy() const { return outb_ + "/00fa000c.bsy"; }

  test::TestBed bed_;
  FlowOutbound flow_;
  std::string outb_;
  std::string pending_;
  std::string tics_;
};

TEST_F(FlowOutboundTest, AppendsToTheFlowFileAndFreesTheFlag) {
  test::WriteFile(outb_ + "/00fa000c.flo", "~/sent/before.zip\r\n/waiting.zip\r\n");
  EXPECT_EQ(FlowOutbound::Result::kAppended,
            flow_.Send(pending_, Entry("a\r\n^b\r\n"), bed_.clock, bed_.log));
  EXPECT_EQ("~/sent/before.zip\r\n/waiting.zip\r\na\r\n^b\r\n",
            test::ReadFile(outb_ + "/00fa000c.flo"));
  EXPECT_FALSE(test::Exists(Busy()));
  EXPECT_FALSE(test::Exists(pending_));
  EXPECT_EQ(0, bed_.clock.delayed());

  // The directories of another zone and of a point are made as binkd would.
  FlowEntry point{"1:234/5.7", outb_ + ".001/00ea0005.pnt/00000007.clo", "c\r\n^d\r\n"};
  flow_.Send(pending_, point, bed_.clock, bed_.log);
  EXPECT_EQ("c\r\n^d\r\n", test::ReadFile(point.flowPath));
  EXPECT_FALSE(test::Exists(outb_ + ".001/00ea0005.pnt/00000007.bsy"));
  EXPECT_TRUE(bed_.LogLines().empty());
}

TEST_F(FlowOutboundTest, AHeldFlagKeepsTheLinesPendingUntilItIsFree) {
  test::WriteFile(Busy(), "");
  const std::string b = Tic("b"), d = Tic("d");
  flow_.Send(pending_, Entry("a\r\n" + b + "\r\n"), bed_.clock, bed_.log);
  EXPECT_EQ(kDefaultBusyWaitSeconds * 1000, bed_.clock.delayed());
  // Further lines of the run for that destination follow without another wait, in order.
  flow_.Send(pending_, Entry("c\r\n" + d + "\r\n"), bed_.clock, bed_.log);
  EXPECT_EQ(kDefaultBusyWaitSeconds * 1000, bed_.clock.delayed());
  EXPECT_FALSE(test::Exists(outb_ + "/00fa000c.flo"));
  const std::string pending = "2:250/12\r\n" + outb_ + "/00fa000c.flo\r\na\r\n" + b +
                              "\r\n2:250/12\r\n" + outb_ + "/00fa000c.flo\r\nc\r\n" + d + "\r\n";
  EXPECT_EQ(pending, test::ReadFile(pending_));
  EXPECT_TRUE(test::Exists(Busy()));  // someone else's flag stays
  EXPECT_EQ(std::vector<std::string>{"! 09:05:03  Busy flag " + Busy() +
                                     " is held, lines for 2:250/12 kept pending"},
            bed_.LogLines());

  // The next run, the flag still held: nothing is appended and nothing is lost.
  FlowOutbound held;
  held.SetBusyWait(0);
  int kept = -1;
  EXPECT_TRUE(held.DeliverPending(pending_, bed_.clock, bed_.log, &kept));
  EXPECT_EQ(2, kept);
  EXPECT_FALSE(test::Exists(outb_ + "/00fa000c.flo"));
  EXPECT_EQ(pending, test::ReadFile(pending_));

  // And the one after, the flag gone: appended once, in one piece, and the pending file gone.
  stdfs::remove(Busy());
  test::WriteFile(outb_ + "/00fa000c.flo", "/waiting.zip\r\n");
  FlowOutbound next;
  EXPECT_TRUE(next.DeliverPending(pending_, bed_.clock, bed_.log, &kept));
  EXPECT_EQ(0, kept);
  EXPECT_EQ("/waiting.zip\r\na\r\n" + b + "\r\nc\r\n" + d + "\r\n",
            test::ReadFile(outb_ + "/00fa000c.flo"));
  EXPECT_FALSE(test::Exists(pending_));
  EXPECT_FALSE(test::Exists(Busy()));
  EXPECT_EQ("+ 09:05:03  Pending lines for 2:250/12 appended to " + outb_ + "/00fa000c.flo",
            bed_.LogLines().back());
  EXPECT_FALSE(next.DeliverPending(pending_, bed_.clock, bed_.log, &kept));
}

TEST_F(FlowOutboundTest, OnlyTheBusyDestinationWaitsAndAnEntryCutShortIsDropped) {
  const std::string other = outb_ + "/00fa000d.flo";
  const std::string b = Tic("b"), f = Tic("f");
  const std::string text = "2:250/12\r\n" + outb_ + "/00fa000c.flo\r\na\r\n" + b +
                           "\r\n2:250/13\r\n" + other + "\r\ne\r\n" + f + "\r\n";
  // A write that failed part-way left half an entry; its last line has no end.
  test::WriteFile(pending_, text + "2:250/13\r\n" + other + "\r\ng\r\n^/tics/QV01");
  test::WriteFile(Busy(), "");
  flow_.SetBusyWait(0);
  int kept = -1;
  EXPECT_TRUE(flow_.DeliverPending(pending_, bed_.clock, bed_.log, &kept));
  EXPECT_EQ(1, kept);
  EXPECT_EQ("e\r\n" + f + "\r\n", test::ReadFile(other));
  EXPECT_EQ("2:250/12\r\n" + outb_ + "/00fa000c.flo\r\na\r\n" + b + "\r\n",
            test::ReadFile(pending_));
  EXPECT_EQ(0, bed_.clock.delayed());
}

// A crash in the middle of a write can leave part of an entry with entries written after it. No
// line of the torn part is taken for a flow file: the distributed file after it stays as it is,
// and the whole entries go where they belong.
TEST_F(FlowOutboundTest, APendingFileTornByACrashAppendsOnlyWholeEntries) {
  const std::string distributed = bed_.dir.str() + "/files/FOO.ZIP";
  test::WriteFile(distributed, "PK");
  const std::string b = Tic("b"), d = Tic("d");
  const std::string whole12 =
      "2:250/12\r\n" + outb_ + "/00fa000c.flo\r\n" + distributed + "\r\n" + b + "\r\n";
  const std::string whole13 =
      "2:250/13\r\n" + outb_ + "/00fa000d.flo\r\n" + distributed + "\r\n" + d + "\r\n";
  struct Case {
    const char* name;
    std::string torn;  // what the crash left of an entry, before the whole ones
  };
  const Case kCases[] = {
      {"the address alone", "2:250/14\r\n"},
      {"address and flow file", "2:250/14\r\n" + outb_ + "/00fa000e.flo\r\n"},
      {"all but the TIC", "2:250/14\r\n" + outb_ + "/00fa000e.flo\r\n/files/BAR.ZIP\r\n"},
      {"a line cut in the middle", "2:250/14\r\n" + outb_ + "/00fa"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    stdfs::remove(outb_ + "/00fa000c.flo");
    stdfs::remove(outb_ + "/00fa000d.flo");
    test::WriteFile(pending_, c.torn + whole12 + whole13);
    FlowOutbound flow;
    int kept = -1;
    EXPECT_TRUE(flow.DeliverPending(pending_, bed_.clock, bed_.log, &kept));
    EXPECT_EQ(0, kept);
    EXPECT_EQ("PK", test::ReadFile(distributed));
    EXPECT_FALSE(test::Exists(outb_ + "/00fa000e.flo"));
    EXPECT_EQ(distributed + "\r\n" + d + "\r\n", test::ReadFile(outb_ + "/00fa000d.flo"));
    // A line cut in the middle joins the address of the entry after it: that entry is lost with
    // the torn one, and the log names its lines.
    if (c.torn.ends_with("\n")) {
      EXPECT_EQ(distributed + "\r\n" + b + "\r\n", test::ReadFile(outb_ + "/00fa000c.flo"));
    }
    EXPECT_FALSE(test::Exists(pending_));
    const std::vector<std::string> log = bed_.LogLines();
    EXPECT_EQ(&c - kCases + 1, std::count(log.begin(), log.end(),
                                          "! 09:05:03  Line of " + pending_ +
                                              " that begins no entry, dropped: 2:250/14"))
        << testing::PrintToString(log);
  }
}

TEST_F(FlowOutboundTest, ABreakWaitsUntilTheFlagIsFreeAndThePendingFileRewritten) {
  const std::string b = Tic("b");
  test::WriteFile(pending_, "2:250/12\r\n" + outb_ + "/00fa000c.flo\r\na\r\n" + b + "\r\n");
  // The break arrives while the lines are written, with the flag taken.
  fs::SetFaultHook([](IoOp op, const std::string& hostPath) {
    if (op == IoOp::kWrite && hostPath.ends_with(".flo")) RaiseBreakForTest();
    return 0;
  });
  int kept = -1;
  flow_.DeliverPending(pending_, bed_.clock, bed_.log, &kept);
  fs::SetFaultHook({});
  EXPECT_EQ("a\r\n" + b + "\r\n", test::ReadFile(outb_ + "/00fa000c.flo"));
  EXPECT_FALSE(test::Exists(Busy()));
  EXPECT_FALSE(test::Exists(pending_));
  EXPECT_EQ(kBreakLevel, test::StopLevel([] { CheckBreak(); }));
}

TEST_F(FlowOutboundTest, AStaleFlagIsReportedNotBroken) {
  test::WriteFile(Busy(), "");
  stdfs::last_write_time(Busy(), stdfs::file_time_type::clock::now() - std::chrono::hours(13));
  flow_.SetBusyWait(0);
  flow_.Send(pending_, Entry("a\r\n^b\r\n"), bed_.clock, bed_.log);
  EXPECT_TRUE(test::Exists(Busy()));
  EXPECT_EQ((std::vector<std::string>{
                "! 09:05:03  Busy flag " + Busy() + " is held, lines for 2:250/12 kept pending",
                "            The flag is 13 hours old: a mailer may have left it behind; remove "
                "it if no session runs"}),
            bed_.LogLines());
}

TEST_F(FlowOutboundTest, AFlowFileThatCannotBeWrittenKeepsItsLinesPending) {
  stdfs::create_directory(outb_ + "/00fa000c.flo");  // not a file
  flow_.Send(pending_, Entry("a\r\n^b\r\n"), bed_.clock, bed_.log);
  EXPECT_FALSE(test::Exists(Busy()));
  EXPECT_TRUE(test::Exists(pending_));
  const std::vector<std::string> log = bed_.LogLines();
  ASSERT_EQ(2u, log.size());
  EXPECT_EQ("! 09:05:03  Unable to write flow file for 2:250/12!!", log[0]);
  EXPECT_EQ("            " + outb_ + "/00fa000c.flo (Error 5), lines kept pending", log[1]);
}

// A write that the host takes only in part (here at a file size limit, as at a full disk): the
// part is cut off again, and the lines wait whole in the pending file.
TEST_F(FlowOutboundTest, AFlowFileWrittenOnlyInPartIsCutBackToWhatItWas) {
  std::string before;
  while (before.size() < 900) before += "/waiting.zip\r\n";
  test::WriteFile(outb_ + "/00fa000c.flo", before);
  struct rlimit limit;
  ASSERT_EQ(0, getrlimit(RLIMIT_FSIZE, &limit));
  const struct rlimit saved = limit;
  limit.rlim_cur = before.size() + 5;  // room for part of the first line only
  void (*oldHandler)(int) = signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(0, setrlimit(RLIMIT_FSIZE, &limit));
  const FlowOutbound::Result result = flow_.Send(
      pending_, Entry("/files/UTIL.ZIP\r\n^/tics/QV012001.TIC\r\n"), bed_.clock, bed_.log);
  setrlimit(RLIMIT_FSIZE, &saved);
  signal(SIGXFSZ, oldHandler);
  EXPECT_EQ(FlowOutbound::Result::kPending, result);
  EXPECT_EQ(before, test::ReadFile(outb_ + "/00fa000c.flo"));
  EXPECT_EQ("2:250/12\r\n" + outb_ + "/00fa000c.flo\r\n/files/UTIL.ZIP\r\n^/tics/QV012001.TIC\r\n",
            test::ReadFile(pending_));
  EXPECT_FALSE(test::Exists(Busy()));
  const std::vector<std::string> log = bed_.LogLines();
  ASSERT_EQ(2u, log.size());
  EXPECT_EQ("! 09:05:03  Unable to write flow file for 2:250/12!!", log[0]);
}

TEST_F(FlowOutboundTest, OurFlagNamesThisProcessAndHost) {
  EXPECT_EQ("4711 quorv " + HostName() + "\n", BusyFlagText(4711));
  // The flag as it stands while the lines are written.
  std::string flag;
  const std::string busy = Busy();
  fs::SetFaultHook([&](IoOp op, const std::string& hostPath) {
    if (op == IoOp::kWrite && hostPath.ends_with(".flo")) flag = test::ReadFile(busy);
    return 0;
  });
  flow_.Send(pending_, Entry("a\r\n^b\r\n"), bed_.clock, bed_.log);
  fs::SetFaultHook({});
  EXPECT_EQ(BusyFlagText(getpid()), flag);
  EXPECT_FALSE(test::Exists(Busy()));
}

// Every flag of a run is a name of one file of the run's flag text in the program's directory:
// one that a killed run left is replaced, the run's own is made anew once a minute (a flag never
// looks old to a mailer), and it is gone when the run ends.
TEST_F(FlowOutboundTest, FlagsAreNamesOfTheRunsFlagTextRenewedAndRemovedAtTheEnd) {
  const std::string text = bed_.dir.str() + "/" + std::string(kFlagTextName);
  test::WriteFile(text, BusyFlagText(EndedProcessId()));  // a killed run's
  const std::string busy = Busy();
  std::string flag;
  stdfs::file_time_type flagTime;
  fs::SetFaultHook([&](IoOp op, const std::string& hostPath) {
    if (op == IoOp::kWrite && hostPath.ends_with(".flo")) {
      flag = test::ReadFile(busy);
      flagTime = stdfs::last_write_time(busy);
    }
    return 0;
  });
  {
    FlowOutbound run;
    run.Send(pending_, Entry("a\r\n^b\r\n"), bed_.clock, bed_.log);
    EXPECT_EQ(BusyFlagText(getpid()), flag);
    EXPECT_EQ(BusyFlagText(getpid()), test::ReadFile(text));

    // A minute on, the text file is made anew, so the flag is as fresh as one made now.
    stdfs::last_write_time(text, stdfs::file_time_type::clock::now() - std::chrono::hours(13));
    LocalTime later = bed_.clock.Now();
    later.minute += 1;
    bed_.clock.Set(later);
    flag.clear();
    run.Send(pending_, Entry("c\r\n^d\r\n"), bed_.clock, bed_.log);
    EXPECT_EQ(BusyFlagText(getpid()), flag);
    EXPECT_LT(stdfs::file_time_type::clock::now() - flagTime, std::chrono::minutes(1));
  }
  fs::SetFaultHook({});
  EXPECT_EQ("a\r\n^b\r\nc\r\n^d\r\n", test::ReadFile(outb_ + "/00fa000c.flo"));
  EXPECT_FALSE(test::Exists(busy));
  EXPECT_FALSE(test::Exists(text));
  EXPECT_TRUE(bed_.LogLines().empty());
}

// An outbound on another file system than the program's directory cannot link the flag text
// there: each flag is then a file of its own, as whole when it appears.
TEST_F(FlowOutboundTest, AnOutboundOnAnotherFileSystemGetsFlagsOfTheirOwn) {
  char pattern[] = "/dev/shm/quorv-flow-XXXXXX";
  if (!stdfs::is_directory("/dev/shm") || mkdtemp(pattern) == nullptr) {
    GTEST_SKIP() << "no /dev/shm to put an outbound on";
  }
  const std::string outb = pattern;
  struct stat there;
  struct stat here;
  if (stat(outb.c_str(), &there) != 0 || stat(bed_.dir.str().c_str(), &here) != 0 ||
      there.st_dev == here.st_dev) {
    stdfs::remove_all(outb);
    GTEST_SKIP() << "/dev/shm is on the file system of the test's directory";
  }
  const FlowEntry entry{"2:250/12", outb + "/00fa000c.flo", "a\r\n^b\r\n"};
  std::string flag;
  fs::SetFaultHook([&](IoOp op, const std::string& hostPath) {
    if (op == IoOp::kWrite && hostPath.ends_with(".flo")) {
      flag = test::ReadFile(outb + "/00fa000c.bsy");
    }
    return 0;
  });
  for (int send = 0; send < 2; ++send) {
    flag.clear();
    EXPECT_EQ(FlowOutbound::Result::kAppended, flow_.Send(pending_, entry, bed_.clock, bed_.log));
    EXPECT_EQ(BusyFlagText(getpid()), flag);
  }
  fs::SetFaultHook({});
  EXPECT_EQ("a\r\n^b\r\na\r\n^b\r\n", test::ReadFile(entry.flowPath));
  EXPECT_FALSE(test::Exists(outb + "/00fa000c.bsy"));
  EXPECT_FALSE(test::Exists(pending_));
  EXPECT_TRUE(bed_.LogLines().empty());
  stdfs::remove_all(outb);
}

TEST_F(FlowOutboundTest, AFlagLeftByAStoppedRunIsRemovedAndTheLinesAppended) {
  const int64_t ended = EndedProcessId();
  test::WriteFile(Busy(), BusyFlagText(ended));
  // Old enough for the hint, which a flag known to be ours does not need.
  stdfs::last_write_time(Busy(), stdfs::file_time_type::clock::now() - std::chrono::hours(13));
  flow_.SetBusyWait(0);
  EXPECT_EQ(FlowOutbound::Result::kAppended,
            flow_.Send(pending_, Entry("a\r\n^b\r\n"), bed_.clock, bed_.log));
  EXPECT_EQ("a\r\n^b\r\n", test::ReadFile(outb_ + "/00fa000c.flo"));
  EXPECT_FALSE(test::Exists(Busy()));
  EXPECT_FALSE(test::Exists(pending_));
  EXPECT_EQ(
      std::vector<std::string>{"- 09:05:03  Removed busy flag " + Busy() +
                               " left by a stopped run (process " + std::to_string(ended) + ")"},
      bed_.LogLines());
}

TEST_F(FlowOutboundTest, AFlagNotProvablyLeftByAStoppedRunIsKept) {
  const std::string ended = std::to_string(EndedProcessId());
  struct Case {
    const char* what;
    std::string text;
  };
  const Case kCases[] = {
      {"ours, its process living", BusyFlagText(getpid())},
      {"a mailer's", ended + "\n"},
      {"empty", ""},
      {"another host's", ended + " quorv elsewhere.invalid\n"},
      {"ours with more", BusyFlagText(std::stoll(ended)) + "x"},
      {"a number written otherwise", std::string("0").append(BusyFlagText(std::stoll(ended)))},
  };
  for (const Case& c : kCases) {
    test::WriteFile(Busy(), c.text);
    stdfs::remove(pending_);
    const size_t logged = bed_.LogLines().size();
    FlowOutbound flow;
    flow.SetBusyWait(0);
    EXPECT_EQ(FlowOutbound::Result::kPending,
              flow.Send(pending_, Entry("a\r\n^b\r\n"), bed_.clock, bed_.log))
        << c.what;
    EXPECT_EQ(c.text, test::ReadFile(Busy())) << c.what;
    EXPECT_FALSE(test::Exists(outb_ + "/00fa000c.flo")) << c.what;
    const std::vector<std::string> log = bed_.LogLines();
    EXPECT_EQ(std::vector<std::string>{"! 09:05:03  Busy flag " + Busy() +
                                       " is held, lines for 2:250/12 kept pending"},
              std::vector<std::string>(log.begin() + logged, log.end()))
        << c.what;
  }
}

TEST_F(FlowOutboundTest, PendingLinesAlreadyInTheFlowFileOrSentAreNotAppendedAgain) {
  // A run stopped after it had appended the pending lines and before it rewrote the pending
  // file: the first flow file holds its first entry, the second one all of its entries. The
  // mailer has since sent T4 from the first flow file and deleted its TIC.
  const std::string first = outb_ + "/00fa000c.flo";
  const std::string second = outb_ + "/00fa000d.flo";
  std::string ticLine[5];
  for (int k = 1; k <= 3; ++k) ticLine[k] = Tic("T" + std::to_string(k) + ".TIC");
  ticLine[4] = "^" + tics_ + "/T4.TIC";
  auto pair = [&](int k) {
    return "/files/T" + std::to_string(k) + ".ZIP\r\n" + ticLine[k] + "\r\n";
  };
  auto entry = [&](const std::string& to, const std::string& flow, int k) {
    return to + "\r\n" + flow + "\r\n" + pair(k);
  };
  test::WriteFile(first, "/before.zip\r\n" + pair(1));
  test::WriteFile(second, pair(3));
  test::WriteFile(pending_, entry("2:250/12", first, 1) + entry("2:250/13", second, 3) +
                                entry("2:250/12", first, 4) + entry("2:250/12", first, 2) +
                                entry("2:250/12", first, 2));
  int kept = -1;
  EXPECT_TRUE(flow_.DeliverPending(pending_, bed_.clock, bed_.log, &kept));
  EXPECT_EQ(0, kept);
  EXPECT_EQ("/before.zip\r\n" + pair(1) + pair(2), test::ReadFile(first));
  EXPECT_EQ(pair(3), test::ReadFile(second));
  EXPECT_FALSE(test::Exists(pending_));
  EXPECT_EQ((std::vector<std::string>{"- 09:05:03  Pending lines for 2:250/12 already in " + first +
                                          " or sent, not appended again",
                                      "+ 09:05:03  Pending lines for 2:250/12 appended to " + first,
                                      "- 09:05:03  Pending lines for 2:250/13 already in " +
                                          second + " or sent, not appended again"}),
            bed_.LogLines());
}

}  // namespace
}  // namespace quorv
