// The checks of a careful hub end to end, each keyword on and off: the file check (by default, with
// CHECKCRC and with NOCRC) with good, damaged and mis-sized files and files a mailer renamed,
// SKIPSEEN with senders and Seenby systems written in every form an address takes, SECURE with the
// uplink, a downlink and a stranger as senders. The real binary tosses in a temporary BBS tree and
// the files, the outbound TICs, the console and the log are read back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "e2e/e2e_util.h"

namespace quorv::test {
namespace {

namespace fsys = std::filesystem;

std::string Hex(uint32_t n) {
  char text[9];
  std::snprintf(text, sizeof text, "%08X", n);
  return text;
}

std::string Lower(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

const std::string kContents = "the contents of FOO.ZIP";
// The same file with one byte changed on the way.
const std::string kDamaged = [] {
  std::string bytes = kContents;
  bytes[4] = 'T';
  return bytes;
}();
const std::string kCrc = Hex(Crc32(kContents));
const std::string kSize = std::to_string(kContents.size());

// A BBS tree with the area UTILS (uplink 2:250/1) in a temporary folder; one per run of a table.
class Hub {
 public:
  Hub() : root_(dir_.str()) {
    for (const char* sub : {"in", "prog", "files", "bad", "mail"}) {
      fsys::create_directories(dir_ / sub);
    }
  }

  // The area's downlinks are `sendTo`; `more` are global lines.
  void Configure(std::vector<std::string> more, const std::string& sendTo = "1:234/6",
                 const std::string& address = "1:234/1@fidonet") {
    std::vector<std::string> lines = {"ADDRESS " + address, "TICDIR " + root_ + "/in",
                                      "QUORV " + root_ + "/prog", "MAILDIR " + root_ + "/mail"};
    lines.insert(lines.end(), more.begin(), more.end());
    for (const std::string& line :
         {std::string("AREA UTILS"), std::string("UPLINK 2:250/1"), "SENDTO " + sendTo,
          "PATH " + root_ + "/files", std::string("PASSWORD areapw")}) {
      lines.push_back(line);
    }
    WriteFile(dir_ / "QUORV.CFG", CrLf(lines));
  }
  std::string BadDirLine() const { return "BADDIR " + root_ + "/bad"; }

  // A TIC announcing FOO.ZIP of UTILS with the right password, and `more` lines.
  void WriteTic(const std::string& name, const std::vector<std::string>& more) {
    std::vector<std::string> lines = {"Area UTILS", "File FOO.ZIP", "Desc A useful tool",
                                      "Pw AREAPW"};
    lines.insert(lines.end(), more.begin(), more.end());
    WriteFile(dir_ / "in" / name, CrLf(lines));
  }
  void WriteInbound(const std::string& name, const std::string& bytes) {
    WriteFile(dir_ / "in" / name, bytes);
  }

  QuorvRun Toss() {
    QuorvRun run = RunQuorv(dir_.path(), {}, {}, {"TZ=UTC"});
    EXPECT_EQ(0, run.status) << ::testing::PrintToString(run.console);
    run.log = WithoutTimes(LastRun(run.log));
    return run;
  }

  const std::string& root() const { return root_; }
  fsys::path operator/(const std::string& relative) const { return dir_ / relative; }

  // The names in a sub-directory, sorted; the outbound TICs of TICS alone.
  std::vector<std::string> Names(const std::string& sub) const {
    std::vector<std::string> names;
    for (const auto& entry : fsys::directory_iterator(dir_ / sub)) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }
  std::vector<std::string> OutboundTics() const {
    std::vector<std::string> tics;
    for (const std::string& name : Names("prog/TICS")) {
      if (name.size() > 4 && name.substr(name.size() - 4) == ".TIC") tics.push_back(name);
    }
    return tics;
  }
  std::vector<std::string> OutboundTic(const std::string& name) const {
    return SplitCrLf(ReadFile(dir_ / "prog" / "TICS" / name));
  }

 private:
  ScopedTempDir dir_;
  std::string root_;
};

bool HasLineStarting(const std::vector<std::string>& lines, const std::string& start) {
  for (const std::string& line : lines) {
    if (line.rfind(start, 0) == 0) return true;
  }
  return false;
}

// A TIC that gives a CRC has its file checked unless NOCRC is set; CHECKCRC checks every TIC.
TEST(HubChecksTest, AFileThatIsNotTheOneItsTicAnnouncedIsSetAside) {
  const std::string crcLine = "CRC " + kCrc;
  const std::string sizeLine = "Size " + kSize;
  const std::string damagedCrc = Hex(Crc32(kDamaged));
  const std::vector<std::string> checkCrc = {"CHECKCRC"};
  const std::vector<std::string> noCrc = {"NOCRC"};
  enum Where { kPlaced, kInBad, kInInbound };
  struct Case {
    std::string name;
    std::vector<std::string> keywords;
    bool badDir;
    std::string contents;
    std::vector<std::string> ticLines;
    Where where;
    std::string checkLine;  // the console line of the check; empty when none is made
    // A run of lines in the run's log, with "{ROOT}" for the tree's folder.
    std::vector<std::string> log;
    bool takenInBad = false;  // BADDIR already holds a FOO.ZIP and a 0001.TIC
  };
  const Case kCases[] = {
      {"good file",
       checkCrc,
       true,
       kContents,
       {crcLine, sizeLine},
       kPlaced,
       "Checking size and CRC...Success!",
       {}},
      {"good file, CRC in lower case, no Size",
       checkCrc,
       false,
       kContents,
       {Lower(crcLine)},
       kPlaced,
       "Checking size and CRC...Success!",
       {}},
      {"good file, no keyword",
       {},
       false,
       kContents,
       {crcLine},
       kPlaced,
       "Checking size and CRC...Success!",
       {}},
      {"damaged file with BADDIR",
       checkCrc,
       true,
       kDamaged,
       {crcLine, sizeLine},
       kInBad,
       "Checking size and CRC...CRC mismatch!",
       {"! hh:mm:ss  Bad file FOO.ZIP of 0001.TIC: CRC " + damagedCrc + ", TIC says " + kCrc,
        "            Moved bad FOO.ZIP and 0001.TIC to {ROOT}/bad/"}},
      {"damaged file, BADDIR holding its names",
       checkCrc,
       true,
       kDamaged,
       {crcLine, sizeLine},
       kInBad,
       "Checking size and CRC...CRC mismatch!",
       {"! hh:mm:ss  Bad file FOO.ZIP of 0001.TIC: CRC " + damagedCrc + ", TIC says " + kCrc,
        "+ hh:mm:ss  Stored FOO.ZIP in BadDir as FOO.ZIP.1, its own name being taken there",
        "+ hh:mm:ss  Stored 0001.TIC in BadDir as 0001.TIC.1, its own name being taken there",
        "            Moved bad FOO.ZIP and 0001.TIC to {ROOT}/bad/"},
       true},
      {"damaged file without BADDIR",
       checkCrc,
       false,
       kDamaged,
       {crcLine, sizeLine},
       kInInbound,
       "Checking size and CRC...CRC mismatch!",
       {"! hh:mm:ss  Bad file FOO.ZIP of 0001.TIC: CRC " + damagedCrc + ", TIC says " + kCrc,
        "            Left FOO.ZIP and 0001.TIC in {ROOT}/in/"}},
      {"damaged file, no keyword",
       {},
       true,
       kDamaged,
       {crcLine, sizeLine},
       kInBad,
       "Checking size and CRC...CRC mismatch!",
       {"! hh:mm:ss  Bad file FOO.ZIP of 0001.TIC: CRC " + damagedCrc + ", TIC says " + kCrc,
        "            Moved bad FOO.ZIP and 0001.TIC to {ROOT}/bad/"}},
      {"damaged file, NOCRC",
       noCrc,
       true,
       kDamaged,
       {crcLine, sizeLine},
       kPlaced,
       "Checking size and CRC...CRC mismatch! (NOCRC)",
       {"! hh:mm:ss  Bad file FOO.ZIP of 0001.TIC: CRC " + damagedCrc + ", TIC says " + kCrc,
        "            Tossed all the same, as NOCRC asks"}},
      {"damaged file, CHECKCRC beside NOCRC",
       {"NOCRC", "CHECKCRC"},
       true,
       kDamaged,
       {crcLine, sizeLine},
       kInBad,
       "Checking size and CRC...CRC mismatch!",
       {"! hh:mm:ss  Bad file FOO.ZIP of 0001.TIC: CRC " + damagedCrc + ", TIC says " + kCrc,
        "            Moved bad FOO.ZIP and 0001.TIC to {ROOT}/bad/"}},
      {"a Size that disagrees",
       checkCrc,
       true,
       kContents,
       {crcLine, "Size 24000"},
       kInBad,
       "Checking size and CRC...Size mismatch!",
       {"! hh:mm:ss  Bad file FOO.ZIP of 0001.TIC: size " + kSize + ", TIC says 24000",
        "            Moved bad FOO.ZIP and 0001.TIC to {ROOT}/bad/"}},
      {"a Size that disagrees, NOCRC",
       noCrc,
       false,
       kContents,
       {crcLine, "Size 24000"},
       kPlaced,
       "Checking size and CRC...Size mismatch! (NOCRC)",
       {"! hh:mm:ss  Bad file FOO.ZIP of 0001.TIC: size " + kSize + ", TIC says 24000",
        "            Tossed all the same, as NOCRC asks"}},
      {"a Size alone that disagrees, no keyword",
       {},
       false,
       kContents,
       {"Size 24000"},
       kPlaced,
       "",
       {}},
      {"a CRC that is no number",
       checkCrc,
       false,
       kContents,
       {"CRC 0333808G"},
       kInInbound,
       "Checking size and CRC...CRC mismatch!",
       {"! hh:mm:ss  Bad file FOO.ZIP of 0001.TIC: CRC " + kCrc + ", TIC says 0333808G"}},
      {"a TIC without CRC passes",
       checkCrc,
       true,
       kDamaged,
       {},
       kPlaced,
       "Checking size and CRC...No CRC in the TIC.",
       {}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Hub hub;
    std::vector<std::string> settings = c.keywords;
    if (c.badDir) settings.push_back(hub.BadDirLine());
    hub.Configure(settings);
    std::vector<std::string> ticLines = {"From 2:250/1"};
    ticLines.insert(ticLines.end(), c.ticLines.begin(), c.ticLines.end());
    hub.WriteTic("0001.TIC", ticLines);
    hub.WriteInbound("FOO.ZIP", c.contents);
    if (c.takenInBad) {
      WriteFile(hub / "bad/FOO.ZIP", "set aside before");
      WriteFile(hub / "bad/0001.TIC", "set aside before");
    }
    QuorvRun run = hub.Toss();

    if (c.checkLine.empty()) {
      EXPECT_FALSE(HasLineStarting(run.console, "Checking size and CRC"));
    } else {
      EXPECT_TRUE(Contains(run.console, c.checkLine)) << ::testing::PrintToString(run.console);
    }
    std::vector<std::string> log;
    for (std::string line : c.log) {
      if (size_t at = line.find("{ROOT}"); at != std::string::npos) line.replace(at, 6, hub.root());
      log.push_back(line);
    }
    EXPECT_TRUE(ContainsRun(run.log, log)) << ::testing::PrintToString(run.log);

    // Nothing of a bad file is described, placed, listed, forwarded or counted.
    const bool placed = c.where == kPlaced;
    EXPECT_EQ(placed, HasLineStarting(run.console, "Checking for FILE_ID.DIZ or DESC.SDI..."));
    EXPECT_EQ(placed, Exists(hub / "files/FOO.ZIP"));
    EXPECT_EQ(placed, ReadFile(hub / "files/FILES.LST").find("FOO.ZIP") != std::string::npos);
    EXPECT_EQ(placed ? std::vector<std::string>{"QV006001.TIC"} : std::vector<std::string>{},
              hub.OutboundTics());
    EXPECT_TRUE(HasLineStarting(
        run.log, placed ? "            Total Files:    1" : "            Total Files:    0"));
    if (placed) {
      EXPECT_TRUE(Contains(hub.OutboundTic("QV006001.TIC"), "CRC " + Hex(Crc32(c.contents))));
    }
    const std::vector<std::string> inbound = c.where == kInInbound
                                                 ? std::vector<std::string>{"0001.TIC", "FOO.ZIP"}
                                                 : std::vector<std::string>{};
    EXPECT_EQ(inbound, hub.Names("in"));
    std::vector<std::string> setAside;
    if (c.where == kInBad) setAside = {"0001.TIC", "FOO.ZIP"};
    if (c.takenInBad) setAside = {"0001.TIC", "0001.TIC.1", "FOO.ZIP", "FOO.ZIP.1"};
    EXPECT_EQ(setAside, hub.Names("bad"));
    if (c.where == kInBad) {
      EXPECT_EQ(kDamaged == c.contents ? kDamaged : kContents,
                ReadFile(hub / (c.takenInBad ? "bad/FOO.ZIP.1" : "bad/FOO.ZIP")));
    }
  }
}

TEST(HubChecksTest, TheFileCheckTakesAFileTheMailerRenamedWhenItIsTheTicsFile) {
  struct Case {
    const char* name;
    const char* keyword;   // empty for none
    const char* received;  // the name the file lies under in the inbound
    std::string contents;
    bool withCrc;
    bool taken;
  };
  const Case kCases[] = {
      {"FOO.ZI1", "CHECKCRC", "FOO.ZI1", kContents, true, true},
      {"foo.zip.1", "CHECKCRC", "foo.zip.1", kContents, true, true},
      {"FOO.Z01", "CHECKCRC", "FOO.Z01", kContents, true, true},
      {"FOO.ZI1, no keyword", "", "FOO.ZI1", kContents, true, true},
      {"FOO.ZI1, damaged", "CHECKCRC", "FOO.ZI1", kDamaged, true, false},
      {"foo.zip.1, longer", "CHECKCRC", "foo.zip.1", kContents + "x", true, false},
      {"FOO.ZI1, NOCRC", "NOCRC", "FOO.ZI1", kContents, true, false},
      {"FOO.ZI1, TIC without CRC", "CHECKCRC", "FOO.ZI1", kContents, false, false},
      {"FOO.Z1P is no such name", "CHECKCRC", "FOO.Z1P", kContents, true, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Hub hub;
    hub.Configure(*c.keyword ? std::vector<std::string>{c.keyword} : std::vector<std::string>{});
    std::vector<std::string> ticLines = {"From 2:250/1", "Size " + kSize};
    if (c.withCrc) ticLines.push_back("CRC " + kCrc);
    hub.WriteTic("0001.TIC", ticLines);
    hub.WriteInbound(c.received, c.contents);
    QuorvRun run = hub.Toss();

    std::string shown = c.received;
    for (char& ch : shown) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    if (c.taken) {
      // Placed, listed and forwarded under the TIC's name.
      EXPECT_TRUE(
          Contains(run.console, "Checking size and CRC...Success! (received as " + shown + ")"))
          << ::testing::PrintToString(run.console);
      EXPECT_TRUE(Contains(run.log, "+ hh:mm:ss  Received FOO.ZIP of 0001.TIC as " + shown +
                                        ", a name the mailer gave it"))
          << ::testing::PrintToString(run.log);
      EXPECT_TRUE(HasLineStarting(run.log, "+ hh:mm:ss  Moved file FOO.ZIP to "));
      EXPECT_EQ(kContents, ReadFile(hub / "files/FOO.ZIP"));
      EXPECT_NE(std::string::npos, ReadFile(hub / "files/FILES.LST").find("FOO.ZIP"));
      const std::vector<std::string> tic = hub.OutboundTic("QV006001.TIC");
      EXPECT_TRUE(Contains(tic, "File FOO.ZIP"));
      EXPECT_TRUE(Contains(tic, "CRC " + kCrc));
      EXPECT_TRUE(hub.Names("in").empty());
    } else {
      // An orphan, as without the check; the other file is left alone.
      EXPECT_TRUE(Contains(run.console, " AREA: UTILS               FILENAME: FOO.ZIP" +
                                            std::string(7, ' ') + " Orph"))
          << ::testing::PrintToString(run.console);
      EXPECT_EQ((std::vector<std::string>{"0001.TIC", c.received}), hub.Names("in"));
      EXPECT_EQ(c.contents, ReadFile(hub / "in" / c.received));
      EXPECT_FALSE(Exists(hub / "files/FOO.ZIP"));
      EXPECT_TRUE(hub.OutboundTics().empty());
    }
  }
}

// Two files of one name arrive before a run; the mailer keeps the first as FOO.ZIP and renames
// the second FOO.ZI1. Whichever TIC comes first, each takes its own file.
TEST(HubChecksTest, CheckCrcGivesEachOfTwoFilesOfOneNameToItsOwnTic) {
  const std::string second = "the second FOO.ZIP, a newer one";
  Hub hub;
  hub.Configure({"CHECKCRC", "OVERWRITE", hub.BadDirLine()});
  hub.WriteTic("0001.TIC", {"From 2:250/1", "CRC " + Hex(Crc32(second))});  // tossed first
  hub.WriteTic("0002.TIC", {"From 2:250/1", "CRC " + kCrc});
  hub.WriteInbound("FOO.ZIP", kContents);
  hub.WriteInbound("FOO.ZI1", second);
  QuorvRun run = hub.Toss();

  EXPECT_TRUE(Contains(run.log,
                       "+ hh:mm:ss  Received FOO.ZIP of 0001.TIC as FOO.ZI1, a name the "
                       "mailer gave it"))
      << ::testing::PrintToString(run.log);
  EXPECT_FALSE(HasLineStarting(run.log, "! hh:mm:ss  Bad file"));
  // Each forwarded with its own CRC, the later one replacing the earlier in the area; the send
  // of the earlier, not yet made, is taken back, as it would go out with the later bytes.
  EXPECT_TRUE(Contains(run.log,
                       "- hh:mm:ss  Withdrew the unsent FOO.ZIP to 1:234/6 (QV006001.TIC), "
                       "superseded by the new FOO.ZIP"))
      << ::testing::PrintToString(run.log);
  EXPECT_FALSE(Exists(hub / "prog/TICS/QV006001.TIC"));
  EXPECT_TRUE(Contains(hub.OutboundTic("QV006002.TIC"), "CRC " + kCrc));
  EXPECT_EQ(kContents, ReadFile(hub / "files/FOO.ZIP"));
  EXPECT_TRUE(hub.Names("in").empty());
  EXPECT_TRUE(hub.Names("bad").empty());
}

// Two TICs name one FOO.ZIP, and the first is set aside: its file goes with it only when no other
// waiting TIC of a carried area announces that very file (its File, and its Size and CRC where it
// gives them).
TEST(HubChecksTest, ATicSetAsideLeavesItsFileToAnotherTicThatAnnouncesIt) {
  const std::vector<std::string> good = {"Area UTILS", "CRC " + kCrc, "Size " + kSize};
  struct Case {
    const char* name;
    std::vector<std::string> first;   // 0001.TIC, after its File, Desc, From and Pw lines
    std::vector<std::string> second;  // 0002.TIC, likewise
    bool claimed;
  };
  const Case kCases[] = {
      {"a bad CRC, then the right one", {"Area UTILS", "CRC 12345678"}, good, true},
      {"a bad Size, then the right one", {"Area UTILS", "CRC " + kCrc, "Size 24000"}, good, true},
      {"an unknown area, then a carried one", {"Area NOSUCH"}, good, true},
      {"an unknown area, then a carried one without CRC or Size",
       {"Area NOSUCH"},
       {"Area UTILS"},
       true},
      {"a TIC come round a loop, then the right one",
       {"Area UTILS", "Path 1:234/1 1798675200 Sat Dec 31 00:00:00 2026 UTC"},
       good,
       true},
      {"a bad CRC, then another CRC",
       {"Area UTILS", "CRC 12345678"},
       {"Area UTILS", "CRC 87654321"},
       false},
      {"a bad CRC, then another Size",
       {"Area UTILS", "CRC 12345678"},
       {"Area UTILS", "CRC " + kCrc, "Size 24000"},
       false},
      {"an unknown area, then another unknown area", {"Area NOSUCH"}, {"Area NOSUCH2"}, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Hub hub;
    hub.Configure({hub.BadDirLine()});
    auto tic = [&](const std::string& name, const std::vector<std::string>& more) {
      std::vector<std::string> lines = {"File FOO.ZIP", "Desc A useful tool", "From 2:250/1",
                                        "Pw AREAPW"};
      lines.insert(lines.end(), more.begin(), more.end());
      WriteFile(hub / "in" / name, CrLf(lines));
    };
    tic("0001.TIC", c.first);
    tic("0002.TIC", c.second);
    hub.WriteInbound("FOO.ZIP", kContents);
    QuorvRun run = hub.Toss();

    EXPECT_TRUE(hub.Names("in").empty());
    EXPECT_EQ(c.claimed, Contains(run.log, "            Left FOO.ZIP in " + hub.root() +
                                               "/in/ for 0002.TIC, which announces it"))
        << ::testing::PrintToString(run.log);
    if (c.claimed) {
      EXPECT_EQ(std::vector<std::string>{"0001.TIC"}, hub.Names("bad"));
      EXPECT_EQ(kContents, ReadFile(hub / "files/FOO.ZIP"));
      EXPECT_TRUE(Contains(hub.OutboundTic("QV006001.TIC"), "CRC " + kCrc));
    } else {
      EXPECT_EQ((std::vector<std::string>{"0001.TIC", "0002.TIC", "FOO.ZIP"}), hub.Names("bad"));
      EXPECT_EQ(kContents, ReadFile(hub / "bad/FOO.ZIP"));
      EXPECT_FALSE(Exists(hub / "files/FOO.ZIP"));
      EXPECT_TRUE(hub.OutboundTics().empty());
    }
  }
}

// A TIC whose Path already holds this system (1:234/1@fidonet) has come round a loop: it is set
// aside with its file and never sent on. Addresses are compared as systems.
TEST(HubChecksTest, ATicThatHasBeenHereBeforeIsSetAsideWithItsFile) {
  const std::string stamp = " 1798675200 Sat Dec 31 00:00:00 2026 UTC";
  struct Case {
    std::string path;  // the second Path line; the first is the uplink's
    bool badDir;
    bool looped;
  };
  const Case kCases[] = {
      {"Path 1:234/1" + stamp, true, true},
      {"Path 1:234/1.0@fidonet" + stamp, true, true},
      {"PATH 234/1" + stamp, true, true},  // no zone: this system's
      {"Path 1:234/1" + stamp, false, true},
      {"Path 1:234/1.5" + stamp, true, false},  // a point of this system is another one
      {"Path 2:234/1" + stamp, true, false},
      {"Path 1:234/10" + stamp, true, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.path + (c.badDir ? "" : ", no BADDIR"));
    Hub hub;
    hub.Configure(c.badDir ? std::vector<std::string>{hub.BadDirLine()}
                           : std::vector<std::string>{});
    hub.WriteTic("0001.TIC", {"From 2:250/1", "Path 2:250/1" + stamp, c.path});
    hub.WriteInbound("FOO.ZIP", kContents);
    QuorvRun run = hub.Toss();

    // The address as the TIC writes it, upper-cased as keyword values are.
    std::string address = c.path.substr(5, c.path.find(' ', 5) - 5);
    for (char& ch : address) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    EXPECT_EQ(c.looped, Contains(run.log,
                                 "! hh:mm:ss  0001.TIC has been here before: its Path "
                                 "holds this system's " +
                                     address + " (A=UTILS)"))
        << ::testing::PrintToString(run.log);
    EXPECT_EQ(!c.looped, Exists(hub / "files/FOO.ZIP"));
    EXPECT_EQ(c.looped ? std::vector<std::string>{} : std::vector<std::string>{"QV006001.TIC"},
              hub.OutboundTics());
    if (!c.looped) continue;
    const std::vector<std::string> both = {"0001.TIC", "FOO.ZIP"};
    EXPECT_EQ(c.badDir ? both : std::vector<std::string>{}, hub.Names("bad"));
    EXPECT_EQ(c.badDir ? std::vector<std::string>{} : both, hub.Names("in"));
    EXPECT_TRUE(Contains(
        run.log, c.badDir ? "            Moved bad FOO.ZIP and 0001.TIC to " + hub.root() + "/bad/"
                          : "            Left FOO.ZIP and 0001.TIC in " + hub.root() + "/in/"));
    EXPECT_TRUE(HasLineStarting(run.log, "            Total Files:    0"));
  }
}

// Two hubs, each the other's downlink: the file that this one sent on comes back with the TIC the
// other wrote, whose Path holds the line this one added. It is set aside; the area's own copy
// and the TIC first sent stay as they were.
TEST(HubChecksTest, AFileSentOnAndSentBackIsNotSentOnAgain) {
  Hub here;
  here.Configure({here.BadDirLine()});
  here.WriteTic("0001.TIC", {"From 2:250/1", "CRC " + kCrc});
  here.WriteInbound("FOO.ZIP", kContents);
  here.Toss();
  ASSERT_EQ(std::vector<std::string>{"QV006001.TIC"}, here.OutboundTics());
  const std::string sent = ReadFile(here / "prog/TICS/QV006001.TIC");

  Hub there;
  there.Configure({}, "1:234/1", "1:234/6");
  WriteFile(there / "in/0001.TIC", sent);
  there.WriteInbound("FOO.ZIP", ReadFile(here / "files/FOO.ZIP"));
  there.Toss();
  ASSERT_EQ(std::vector<std::string>{"QV001001.TIC"}, there.OutboundTics());

  WriteFile(here / "in/0002.TIC", ReadFile(there / "prog/TICS/QV001001.TIC"));
  here.WriteInbound("FOO.ZIP", ReadFile(there / "files/FOO.ZIP"));
  QuorvRun run = here.Toss();
  EXPECT_TRUE(HasLineStarting(run.log, "! hh:mm:ss  0002.TIC has been here before"))
      << ::testing::PrintToString(run.log);
  EXPECT_EQ((std::vector<std::string>{"0002.TIC", "FOO.ZIP"}), here.Names("bad"));
  EXPECT_EQ(std::vector<std::string>{"QV006001.TIC"}, here.OutboundTics());
  EXPECT_EQ(sent, ReadFile(here / "prog/TICS/QV006001.TIC"));
  EXPECT_EQ(kContents, ReadFile(here / "files/FOO.ZIP"));
}

std::vector<std::string> SeenbyLines(const std::vector<std::string>& tic) {
  std::vector<std::string> lines;
  for (const std::string& line : tic) {
    if (line.rfind("Seenby", 0) == 0) lines.push_back(line);
  }
  return lines;
}

TEST(HubChecksTest, SkipSeenSendsNothingBackToTheSenderOrASeenbySystem) {
  // The sender is written with a domain, the downlinks with a point 0, a domain and a real point;
  // the Seenby lines without a zone, without the point and in another zone.
  const std::string sendTo = "1:1/1.0@fidonet 1:234/6 2:250/101.7";
  const std::vector<std::string> inbound = {"Seenby 234/6", "Seenby 2:250/101",
                                            "Seenby 3:250/101.7@othernet"};
  struct Case {
    const char* name;
    bool skipSeen;
    std::vector<std::string> moreSeenbys;
    std::string sendingTo;
    std::vector<std::string> sent;
    std::vector<std::string> ownSeenby;  // after the downlinks' Seenby lines
  };
  const Case kCases[] = {
      {"unchecked: all three",
       false,
       {},
       "Sending to: 1:1/1.0 1:234/6 2:250/101.7",
       {"QV001001.TIC", "QV006001.TIC", "QV101001.TIC"},
       {}},
      {"sender and Seenby skipped, own Seenby added",
       true,
       {},
       "Sending to: 1:1/1.0(seen) 1:234/6(seen) 2:250/101.7",
       {"QV101001.TIC"},
       {"Seenby 1:234/1"}},
      {"own Seenby there already",
       true,
       {"Seenby 1:234/1.0@fidonet"},
       "Sending to: 1:1/1.0(seen) 1:234/6(seen) 2:250/101.7",
       {"QV101001.TIC"},
       {}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Hub hub;
    hub.Configure(c.skipSeen ? std::vector<std::string>{"SKIPSEEN"} : std::vector<std::string>{},
                  sendTo);
    std::vector<std::string> ticLines = {"From 1:1/1@fidonet"};
    ticLines.insert(ticLines.end(), inbound.begin(), inbound.end());
    ticLines.insert(ticLines.end(), c.moreSeenbys.begin(), c.moreSeenbys.end());
    hub.WriteTic("0001.TIC", ticLines);
    hub.WriteInbound("FOO.ZIP", kContents);
    QuorvRun run = hub.Toss();

    EXPECT_TRUE(Contains(run.console, c.sendingTo)) << ::testing::PrintToString(run.console);
    EXPECT_EQ(c.sent, hub.OutboundTics());
    const std::vector<std::string> skipped = {
        "- hh:mm:ss  Not sending FOO.ZIP to 1:1/1.0, its sender (A=UTILS)",
        "- hh:mm:ss  Not sending FOO.ZIP to 1:234/6, in its Seenby lines (A=UTILS)"};
    EXPECT_EQ(c.skipSeen, ContainsRun(run.log, skipped)) << ::testing::PrintToString(run.log);
    EXPECT_FALSE(c.skipSeen && Contains(run.log, "- hh:mm:ss  Not sending FOO.ZIP to 2:250/101.7"));
    EXPECT_TRUE(HasLineStarting(run.log, "            Total Files:    1"));

    std::vector<std::string> seenbys = inbound;
    seenbys.insert(seenbys.end(), c.moreSeenbys.begin(), c.moreSeenbys.end());
    for (const char* downlink : {"Seenby 1:1/1.0", "Seenby 1:234/6", "Seenby 2:250/101.7"}) {
      seenbys.push_back(downlink);
    }
    seenbys.insert(seenbys.end(), c.ownSeenby.begin(), c.ownSeenby.end());
    EXPECT_EQ(seenbys, SeenbyLines(hub.OutboundTic("QV101001.TIC")));
  }
}

// A hatch is sent to every destination under SKIPSEEN too; its TICs carry this system's Seenby
// line after the area's, as every hatched TIC does.
TEST(HubChecksTest, SkipSeenSkipsNoHatchDestination) {
  Hub hub;
  hub.Configure({"SKIPSEEN"}, "1:234/6 1:234/7");
  WriteFile(hub / "new/TOOL.ZIP", "not an archive");
  QuorvRun run =
      RunQuorv(hub / "", {"HATCH"}, hub.root() + "/new/TOOL.ZIP\nUTILS\ny" + "A useful tool\n\n\n",
               {"TZ=UTC"});
  ASSERT_EQ(0, run.status) << ::testing::PrintToString(run.console);
  EXPECT_EQ((std::vector<std::string>{"QV001001.TIC", "QV006001.TIC", "QV007001.TIC"}),
            hub.OutboundTics());
  for (const char* tic : {"QV001001.TIC", "QV006001.TIC", "QV007001.TIC"}) {
    EXPECT_EQ((std::vector<std::string>{"Seenby 1:234/6", "Seenby 1:234/7", "Seenby 1:234/1"}),
              SeenbyLines(hub.OutboundTic(tic)))
        << tic;
  }
}

TEST(HubChecksTest, SecureTakesTicsOnlyFromTheUplinkAndTheDownlinks) {
  struct Case {
    const char* name;
    bool secure;
    const char* from;
    bool accepted;
  };
  const Case kCases[] = {
      {"the uplink", true, "2:250/1", true},
      {"a downlink with point 0 and domain", true, "1:234/6.0@fidonet", true},
      {"a downlink without zone", true, "234/6", true},
      {"a point of the uplink", true, "2:250/1.5", false},
      {"a stranger", true, "1:9/9", false},
      {"a stranger, unchecked", false, "1:9/9", true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Hub hub;
    hub.Configure(c.secure ? std::vector<std::string>{"SECURE"} : std::vector<std::string>{});
    hub.WriteTic("0001.TIC", {std::string("From ") + c.from});
    hub.WriteInbound("FOO.ZIP", kContents);
    QuorvRun run = hub.Toss();

    EXPECT_EQ(c.accepted, Exists(hub / "files/FOO.ZIP"));
    EXPECT_EQ(c.accepted, HasLineStarting(run.console, "Checking for FILE_ID.DIZ"));
    const std::vector<std::string> refused = {
        std::string("\xAF hh:mm:ss  Sender ") + c.from + " of 0001.TIC (A=UTILS)",
        "            is neither uplink nor downlink in QUORV.CFG (A=UTILS)!"};
    EXPECT_EQ(!c.accepted, ContainsRun(run.log, refused)) << ::testing::PrintToString(run.log);
    // A refused TIC waits with its file, as one with a wrong password does.
    const std::vector<std::string> waiting = {"0001.TIC", "FOO.ZIP"};
    EXPECT_EQ(c.accepted ? std::vector<std::string>() : waiting, hub.Names("in"));
  }
}

TEST(HubChecksTest, SecureShowsAStrangersTicAsAWrongPasswordsOnTheConsole) {
  auto console = [](const std::string& pw, const std::string& from) {
    Hub hub;
    hub.Configure({"SECURE"});
    WriteFile(hub / "in/0001.TIC", CrLf({"Area UTILS", "File FOO.ZIP", "Desc A useful tool",
                                         "Pw " + pw, "From " + from}));
    hub.WriteInbound("FOO.ZIP", kContents);
    return hub.Toss().console;
  };
  const std::vector<std::string> stranger = console("AREAPW", "1:9/9");
  EXPECT_EQ(console("WRONG", "2:250/1"), stranger);
  EXPECT_TRUE(Contains(stranger, " DESC: A useful tool")) << ::testing::PrintToString(stranger);
}

}  // namespace
}  // namespace quorv::test
