// What a hub that runs unattended relies on, end to end with the real binary in a temporary BBS
// tree: links that sign TICs with their own NODE password (LINKPW), the store of tossed files
// that keeps a file coming back by a second way from being placed and sent round again
// (DUPEDAYS), and the reports of new files that callers read (ANNOUNCE).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "e2e/e2e_util.h"

namespace quorv::test {
namespace {

namespace fsys = std::filesystem;

// A BBS tree with the area UTILS (uplink 2:250/1, downlink 1:234/6) in a temporary folder.
class Tree {
 public:
  Tree() : root_(dir_.str()) {
    for (const char* sub : {"in", "prog", "files", "bad", "mail", "bbs"}) {
      fsys::create_directories(dir_ / sub);
    }
  }

  // `more` are global lines; `areaLines` the lines of the area block after AREA UTILS.
  void Configure(const std::vector<std::string>& more, std::vector<std::string> areaLines = {}) {
    std::vector<std::string> lines = {"ADDRESS 1:234/1@fidonet", "TICDIR " + root_ + "/in",
                                      "QUORV " + root_ + "/prog", "MAILDIR " + root_ + "/mail"};
    lines.insert(lines.end(), more.begin(), more.end());
    if (areaLines.empty()) {
      areaLines = {"UPLINK 2:250/1", "SENDTO 1:234/6", "PATH " + root_ + "/files",
                   "PASSWORD areapw"};
    }
    lines.push_back("AREA UTILS");
    lines.insert(lines.end(), areaLines.begin(), areaLines.end());
    lines.insert(lines.end(), extraAreas_.begin(), extraAreas_.end());
    WriteFile(dir_ / "QUORV.CFG", CrLf(lines));
  }
  // Area blocks after UTILS.
  void AddAreaLines(const std::vector<std::string>& lines) {
    extraAreas_.insert(extraAreas_.end(), lines.begin(), lines.end());
  }
  std::string BadDirLine() const { return "BADDIR " + root_ + "/bad"; }

  // A TIC `name` of `area` announcing `file` (with `contents` in the inbound, unless empty) from
  // 2:250/1 with the area's password, and `more` lines.
  void Receive(const std::string& name, const std::string& file, const std::string& contents,
               const std::vector<std::string>& more = {}, const std::string& area = "UTILS") {
    std::vector<std::string> lines = {"Area " + area, "File " + file, "Desc About " + file,
                                      "From 2:250/1", "Pw AREAPW"};
    lines.insert(lines.end(), more.begin(), more.end());
    WriteFile(dir_ / "in" / name, CrLf(lines));
    if (!contents.empty()) WriteFile(dir_ / "in" / file, contents);
  }

  QuorvRun Toss() {
    QuorvRun run = RunQuorv(dir_.path(), {}, {}, {"TZ=UTC"});
    EXPECT_EQ(0, run.status) << ::testing::PrintToString(run.console);
    run.log = WithoutTimes(LastRun(run.log));
    return run;
  }

  const std::string& root() const { return root_; }
  fsys::path operator/(const std::string& relative) const { return dir_ / relative; }

  std::vector<std::string> Names(const std::string& sub) const {
    std::vector<std::string> names;
    for (const auto& entry : fsys::directory_iterator(dir_ / sub)) {
      if (entry.is_regular_file()) names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }
  // The outbound TICs waiting in TICS that send `file`.
  int OutboundTicsOf(const std::string& file) const {
    int count = 0;
    for (const std::string& name : Names("prog/TICS")) {
      if (name.size() > 4 && name.substr(name.size() - 4) == ".TIC" &&
          ReadFile(dir_ / "prog/TICS" / name).find("\r\nFile " + file + "\r\n") !=
              std::string::npos) {
        ++count;
      }
    }
    return count;
  }

 private:
  ScopedTempDir dir_;
  std::string root_;
  std::vector<std::string> extraAreas_;
};

bool LogHas(const QuorvRun& run, const std::string& start) {
  return std::any_of(run.log.begin(), run.log.end(),
                     [&](const std::string& line) { return line.rfind(start, 0) == 0; });
}

// A TIC is taken with the area's password, and with LINKPW also with the password of the NODE
// line of the system its From line names; any other password is refused as ever.
TEST(UnattendedHubTest, LinkPasswordSignsTicsOfItsOwnSystemOnly) {
  struct Case {
    std::string name;
    bool linkPw;
    std::string from;
    std::string pw;  // the TIC's Pw value; empty for no Pw line
    bool accepted;
  };
  const Case kCases[] = {
      {"area password, LINKPW on", true, "2:250/1", "AREAPW", true},
      {"link password", true, "2:250/1", "LINKSECRET", true},
      {"link password in lower case", true, "2:250/1", "linksecret", true},
      {"link password, From with point and domain", true, "2:250/1.0@fidonet", "LINKSECRET", true},
      {"link password without LINKPW", false, "2:250/1", "LINKSECRET", false},
      {"another link's password", true, "2:250/1", "OTHERPW", false},
      {"link password from a system without a NODE line", true, "2:250/9", "LINKSECRET", false},
      {"no Pw, NODE line without a password", true, "1:234/7", "", false},
      {"a wrong password", true, "2:250/1", "WRONG", false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Tree tree;
    std::vector<std::string> global = {"NODE 2:250/1 HOLD linksecret", "NODE 1:234/6 CRASH otherpw",
                                       "NODE 1:234/7 CRASH"};
    if (c.linkPw) global.insert(global.begin(), "LINKPW");
    tree.Configure(global);
    std::vector<std::string> lines = {"Area UTILS", "File FOO.ZIP", "Desc A tool",
                                      "From " + c.from};
    if (!c.pw.empty()) lines.push_back("Pw " + c.pw);
    WriteFile(tree / "in/0001.TIC", CrLf(lines));
    WriteFile(tree / "in/FOO.ZIP", "the tool");
    QuorvRun run = tree.Toss();
    EXPECT_EQ(c.accepted, Exists(tree / "files/FOO.ZIP"));
    EXPECT_EQ(!c.accepted, Exists(tree / "in/0001.TIC"));
    EXPECT_EQ(c.accepted ? 1 : 0, tree.OutboundTicsOf("FOO.ZIP"));
    EXPECT_EQ(!c.accepted, LogHas(run, "\xAF hh:mm:ss  Passwords in 0001.TIC (A=UTILS)"))
        << ::testing::PrintToString(run.log);
  }
}

std::string Today() {
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  char text[16];
  std::strftime(text, sizeof text, "%Y-%m-%d", &utc);
  return text;
}

// The heading's date of a report written today (the runs' time zone is UTC).
std::string ReportDate() {
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  char text[32];
  std::strftime(text, sizeof text, "%A, ", &utc);
  std::string date = text;
  std::strftime(text, sizeof text, " %b %Y", &utc);
  return date + std::to_string(utc.tm_mday) + text;
}

// The lines of FILES.LST that list `file`.
int ListedTimes(const Tree& tree, const std::string& file) {
  int count = 0;
  for (const std::string& line : SplitCrLf(ReadFile(tree / "files/FILES.LST"))) {
    count += line.rfind(file + " ", 0) == 0;
  }
  return count;
}

// With DUPEDAYS a file that comes back to its area is a dupe: set aside (or deleted) with its
// TIC, neither placed, listed nor sent on again, while a file of the name with another CRC, the
// same file in another area and any file once its entry has expired are tossed as ever.
TEST(UnattendedHubTest, AFileThatComesBackIsADupeAndGoesNoFurther) {
  for (bool badDir : {true, false}) {
    SCOPED_TRACE(badDir ? "BADDIR" : "no BADDIR");
    Tree tree;
    tree.AddAreaLines({"AREA GAMES", "SENDTO 1:234/6", "PASSTHRU", "PASSWORD areapw"});
    std::vector<std::string> global = {"DUPEDAYS 30", "OVERWRITE"};
    if (badDir) global.push_back(tree.BadDirLine());
    tree.Configure(global);
    const std::string crc = CrcText("version one");
    tree.Receive("0001.TIC", "FOO.ZIP", "version one");
    tree.Toss();
    ASSERT_TRUE(Exists(tree / "files/FOO.ZIP"));
    EXPECT_EQ(Today() + " " + crc + " 11 FOO.ZIP UTILS\r\n", ReadFile(tree / "prog/QUORV.DUP"));
    EXPECT_EQ(1, tree.OutboundTicsOf("FOO.ZIP"));

    // The same file by a second way, and again in the same run by a third, under another case.
    tree.Receive("0002.TIC", "FOO.ZIP", "version one", {"Origin 1:234/99", "CRC " + crc});
    QuorvRun run = tree.Toss();
    tree.Receive("0003.TIC", "foo.zip", "version one");
    QuorvRun again = tree.Toss();
    EXPECT_EQ(1, tree.OutboundTicsOf("FOO.ZIP"));
    EXPECT_EQ(1, ListedTimes(tree, "FOO.ZIP"));
    EXPECT_EQ((std::vector<std::string>{"FILES.LST", "FOO.ZIP"}), tree.Names("files"));
    EXPECT_FALSE(Contains(run.console, "Sending to: 1:234/6"));
    EXPECT_FALSE(Contains(again.console, "Sending to: 1:234/6"));
    EXPECT_FALSE(Exists(tree / "in/0002.TIC"));
    EXPECT_FALSE(Exists(tree / "in/FOO.ZIP"));
    EXPECT_TRUE(Contains(run.log, "- hh:mm:ss  Dupe FOO.ZIP of 0002.TIC (A=UTILS): tossed " +
                                      Today() + " with the same size and CRC"))
        << ::testing::PrintToString(run.log);
    EXPECT_TRUE(Contains(run.console, "Dupe of a file tossed " + Today() + "!"));
    if (badDir) {
      EXPECT_TRUE(Contains(
          run.log, "            Moved dupe FOO.ZIP and 0002.TIC to " + tree.root() + "/bad/"));
      EXPECT_EQ(4u, tree.Names("bad").size());
      EXPECT_EQ("version one", ReadFile(tree / "bad/FOO.ZIP"));
    } else {
      EXPECT_TRUE(Contains(run.log, "            Deleted dupe FOO.ZIP and 0002.TIC"));
      EXPECT_TRUE(tree.Names("bad").empty());
    }
    EXPECT_TRUE(Contains(again.log, "- hh:mm:ss  Dupe foo.zip of 0003.TIC (A=UTILS): tossed " +
                                        Today() + " with the same size and CRC"));
    EXPECT_EQ(1u, SplitCrLf(ReadFile(tree / "prog/QUORV.DUP")).size());

    // A new version of the name, and the old one in another area: tossed and sent on.
    tree.Receive("0004.TIC", "FOO.ZIP", "version two");
    EXPECT_TRUE(Contains(tree.Toss().console, "Sending to: 1:234/6"));
    EXPECT_EQ("version two", ReadFile(tree / "files/FOO.ZIP"));
    tree.Receive("0005.TIC", "FOO.ZIP", "version one", {}, "GAMES");
    EXPECT_TRUE(Contains(tree.Toss().console, "Sending to: 1:234/6"));
    EXPECT_EQ("version one", ReadFile(tree / "prog/TICS/FOO.ZIP"));
    EXPECT_EQ(3u, SplitCrLf(ReadFile(tree / "prog/QUORV.DUP")).size());
  }
}

// An entry older than the days kept is dropped when the run begins: the file it named is tossed
// again. Without DUPEDAYS nothing is remembered and a file that comes back is tossed as ever.
TEST(UnattendedHubTest, AnExpiredEntryOrNoDupeDaysTossesTheFileAgain) {
  for (bool dupeDays : {true, false}) {
    SCOPED_TRACE(dupeDays ? "expired" : "no DUPEDAYS");
    Tree tree;
    tree.Configure(dupeDays ? std::vector<std::string>{"DUPEDAYS 30", "OVERWRITE"}
                            : std::vector<std::string>{"OVERWRITE"});
    const std::string old = "2001-01-01 " + CrcText("version one") + " 11 FOO.ZIP UTILS\r\n";
    WriteFile(tree / "prog/QUORV.DUP", old);
    WriteFile(tree / "files/FOO.ZIP", "version one");
    tree.Receive("0001.TIC", "FOO.ZIP", "version one");
    tree.Toss();
    EXPECT_FALSE(Exists(tree / "in/0001.TIC"));
    EXPECT_EQ(1, tree.OutboundTicsOf("FOO.ZIP"));
    EXPECT_EQ(dupeDays ? Today() + " " + CrcText("version one") + " 11 FOO.ZIP UTILS\r\n" : old,
              ReadFile(tree / "prog/QUORV.DUP"));
  }
}

// The toss of a file with DUPEDAYS and ANNOUNCE killed at every write in turn (strace stops it
// with SIGKILL as its Nth write begins), then run to its end: the file is placed, listed and sent
// on once, never taken for a dupe of itself, however far the store had got, and remembered once;
// received once more afterwards, it is a dupe. The bulletin is, after the kill and after the run
// that follows, the old text or the old text with the one whole report.
TEST(UnattendedHubTest, AKilledTossNeverTakesItsOwnFileForADupe) {
  const std::string strace = "/usr/bin/strace";
  if (!Exists(strace) || std::system("strace -f -qq -o /dev/null true >/dev/null 2>&1") != 0) {
    GTEST_SKIP() << "strace is missing or may not trace here";
  }
  // The leak check at the end of a sanitizer build's run cannot trace a process under strace.
  const char* asan = std::getenv("ASAN_OPTIONS");
  ScopedEnv noLeakCheck("ASAN_OPTIONS",
                        std::string(asan != nullptr ? asan : "") + ":detect_leaks=0");
  auto prepare = [](Tree& tree) {
    tree.Configure({"DUPEDAYS 30", tree.BadDirLine()},
                   {"ANNOUNCE " + tree.root() + "/bbs/NEW.TXT", "SENDTO 1:234/6",
                    "PATH " + tree.root() + "/files", "PASSWORD areapw"});
    tree.Receive("0001.TIC", "FOO.ZIP", "the tool");
    WriteFile(tree / "bbs/NEW.TXT", "Old news\r\n");
  };
  int writes = 0;
  {
    Tree tree;
    prepare(tree);
    const std::string trace = (tree / "writes.txt").string();
    ASSERT_EQ(0, test::Run(strace, {"-f", "-qq", "-o", trace, "-e", "trace=write", QUORV_BINARY},
                           tree / "", {}, {"TZ=UTC"})
                     .status);
    const std::string traced = ReadFile(trace);
    for (size_t at = traced.find("write("); at != std::string::npos;
         at = traced.find("write(", at + 1)) {
      ++writes;
    }
    ASSERT_GT(writes, 5);
  }
  const std::string heading = "New files in UTILS - " + ReportDate();
  const std::string announced = "Old news\r\n\r\n" + heading + "\r\n" +
                                std::string(heading.size(), '\xC4') +
                                "\r\nFOO.ZIP               8  About FOO.ZIP\r\n\r\n";
  auto expectWholeBulletin = [&](const Tree& tree) {
    const std::string now = ReadFile(tree / "bbs/NEW.TXT");
    EXPECT_TRUE(now == "Old news\r\n" || now == announced) << now;
    EXPECT_EQ(std::vector<std::string>{"NEW.TXT"}, tree.Names("bbs"));
  };
  int resumed = 0;
  int reported = 0;
  for (int n = 1; n <= writes && !HasFailure(); ++n) {
    SCOPED_TRACE("killed at write " + std::to_string(n));
    Tree tree;
    prepare(tree);
    ASSERT_EQ(128 + 9,
              test::Run(strace,
                        {"-f", "-qq", "-o", "/dev/null", "-e", "trace=write", "-e",
                         "inject=write:signal=SIGKILL:when=" + std::to_string(n), QUORV_BINARY},
                        tree / "", {}, {"TZ=UTC"})
                  .status);
    expectWholeBulletin(tree);
    QuorvRun run = tree.Toss();
    resumed += LogHas(run, "+ hh:mm:ss  Resuming FOO.ZIP");
    expectWholeBulletin(tree);
    reported += ReadFile(tree / "bbs/NEW.TXT") == announced;
    EXPECT_EQ("the tool", ReadFile(tree / "files/FOO.ZIP"));
    EXPECT_TRUE(tree.Names("bad").empty());
    EXPECT_TRUE(tree.Names("in").empty());
    EXPECT_EQ(1, ListedTimes(tree, "FOO.ZIP"));
    EXPECT_EQ(1, tree.OutboundTicsOf("FOO.ZIP"));
    EXPECT_EQ(Today() + " " + CrcText("the tool") + " 8 FOO.ZIP UTILS\r\n",
              ReadFile(tree / "prog/QUORV.DUP"));
    tree.Receive("0002.TIC", "FOO.ZIP", "the tool");
    tree.Toss();
    EXPECT_EQ((std::vector<std::string>{"0002.TIC", "FOO.ZIP"}), tree.Names("bad"));
    expectWholeBulletin(tree);
  }
  EXPECT_GT(resumed, 0) << "no kill fell inside the file's work";
  std::printf("%d kill points, %d runs resumed the file, %d bulletins with the report\n", writes,
              resumed, reported);
}

// ANNOUNCE: after a run that placed files, each area's report is appended to the text file its
// line names, in code page 437 with CR LF as a BBS shows a bulletin, before the Ctrl-Z that ends
// the old text; two areas may share a file. An area with no new file writes nothing, and a run
// that placed nothing leaves every file as it was.
TEST(UnattendedHubTest, AnnounceReportsTheNewFilesOfEachArea) {
  Tree tree;
  // The path holds the letters UPLINK: GAMES's line is an ANNOUNCE line all the same.
  const std::string bulletin = tree.root() + "/bbs/uplinks/NEWFILES.TXT";
  tree.AddAreaLines({"AREA GAMES", "ANNOUNCE " + bulletin, "SENDTO 1:234/6", "PASSTHRU",
                     "PASSWORD areapw", "AREA DOCS", "ANNOUNCE " + tree.root() + "/bbs/docs.txt",
                     "PATH " + tree.root() + "/bbs", "PASSWORD areapw",
                     // A relative path lies in the program directory; a directory that does not
                     // exist holds no report, and the run goes on.
                     "AREA NEWS", "ANNOUNCE NEWS.TXT", "PASSTHRU", "PASSWORD areapw", "AREA LOST",
                     "ANNOUNCE " + tree.root() + "/nowhere/LOST.TXT", "PASSTHRU",
                     "PASSWORD areapw"});
  tree.Configure({}, {"UPLINK 2:250/1", "ANNOUNCE " + bulletin, "SENDTO 1:234/6",
                      "PATH " + tree.root() + "/files", "PASSWORD areapw"});
  WriteFile(tree / "bbs/uplinks/NEWFILES.TXT", "Yesterday's news\r\n\x1A");
  // A description longer than a line of the file list, with letters of code page 437.
  WriteFile(tree / "in/0001.TIC",
            CrLf({"Area UTILS", "File FOO.ZIP",
                  "Desc A tool for sysops that tosses files into their areas, Gr\x81\xE1"
                  "e",
                  "From 2:250/1", "Pw AREAPW"}));
  WriteFile(tree / "in/FOO.ZIP", "the tool");
  tree.Receive("0002.TIC", "GAME.ZIP", "a game", {}, "GAMES");
  tree.Receive("0003.TIC", "LONGNAME_2026.ZIP", "twelve bytes");
  tree.Receive("0005.TIC", "NEWS.ZIP", "news", {}, "NEWS");
  tree.Receive("0006.TIC", "LOST.ZIP", "lost", {}, "LOST");
  QuorvRun run = tree.Toss();
  const std::string heading = "New files in UTILS - " + ReportDate();
  const std::string games = "New files in GAMES - " + ReportDate();
  const std::string expected =
      "Yesterday's news\r\n"
      "\r\n" +
      heading + "\r\n" + std::string(heading.size(), '\xC4') +
      "\r\n"
      "FOO.ZIP               8  A tool for sysops that tosses files\r\n"
      "                         into their areas, Gr\x81\xE1"
      "e\r\n"
      "LONGNAME_2026.ZIP         12  About LONGNAME_2026.ZIP\r\n"
      "\r\n"
      "\r\n" +
      games + "\r\n" + std::string(games.size(), '\xC4') +
      "\r\n"
      "GAME.ZIP              6  About GAME.ZIP\r\n"
      "\r\n"
      "\x1A";
  EXPECT_EQ(expected, ReadFile(tree / "bbs/uplinks/NEWFILES.TXT"));
  EXPECT_FALSE(Exists(tree / "bbs/docs.txt"));
  EXPECT_TRUE(LogHas(run, "+ hh:mm:ss  Announced 2 new files of UTILS in " + bulletin));
  EXPECT_TRUE(LogHas(run, "+ hh:mm:ss  Announced 1 new file of GAMES in " + bulletin));
  const std::string news = "New files in NEWS - " + ReportDate();
  EXPECT_EQ("\r\n" + news + "\r\n" + std::string(news.size(), '\xC4') +
                "\r\nNEWS.ZIP              4  About NEWS.ZIP\r\n\r\n",
            ReadFile(tree / "prog/NEWS.TXT"));
  EXPECT_TRUE(LogHas(run, "! hh:mm:ss  Unable to announce the new files of LOST in " +
                              tree.root() + "/nowhere/LOST.TXT (Error 3)"))
      << ::testing::PrintToString(run.log);
  EXPECT_TRUE(Exists(tree / "prog/TICS/LOST.ZIP"));
  // No hidden file of the rewrite is left beside it.
  EXPECT_EQ(std::vector<std::string>{"NEWFILES.TXT"}, tree.Names("bbs/uplinks"));

  // A run that places nothing (a TIC refused, none at all) writes nothing.
  WriteFile(tree / "in/0004.TIC",
            CrLf({"Area UTILS", "File BAR.ZIP", "Desc Refused", "From 2:250/1", "Pw WRONG"}));
  WriteFile(tree / "in/BAR.ZIP", "refused");
  tree.Toss();
  tree.Toss();
  EXPECT_EQ(expected, ReadFile(tree / "bbs/uplinks/NEWFILES.TXT"));
  EXPECT_FALSE(Exists(tree / "bbs/docs.txt"));
}

}  // namespace
}  // namespace quorv::test
