#include "distribute/outbound_tic.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "context_test_bed.h"
#include "distribute/netmail.h"
#include "distribute/tic_names.h"
#include "platform/breaks.h"
#include "platform/error_levels.h"
#include "platform/stop.h"
#include "support/text.h"
#include "test_util.h"

namespace quorv {
namespace {

namespace stdfs = std::filesystem;

class OutboundTicTest : public testing::Test {
 protected:
  OutboundTicTest() {
    Settings& s = config_.settings;
    s.quorvDir = bed_.MakeDir("prog") + "/";
    s.mailDir = bed_.MakeDir("mail") + "/";
    s.address = "1:234/56@fidonet";
    s.gmt = 5;
    s.gmtGiven = true;
    bed_.MakeDir("prog/WORK");
    bed_.MakeDir("files");
    test::WriteFile(bed_.dir / "files/Foo.Zip", "the file");
    // The file's stamp: 1 June 1995, 12:30:17 local time.
    std::tm tm{};
    tm.tm_year = 95;
    tm.tm_mon = 5;
    tm.tm_mday = 1;
    tm.tm_hour = 12;
    tm.tm_min = 30;
    tm.tm_sec = 17;
    tm.tm_isdst = -1;
    auto when = std::chrono::system_clock::from_time_t(std::mktime(&tm));
    stdfs::last_write_time(bed_.dir / "files/Foo.Zip", std::chrono::file_clock::from_sys(when));

    DistributionJob& job = job_;
    job.areaTag = "UTILS";
    job.fileName = "FOO.ZIP";
    job.fileDirectory = Upper(bed_.dir.str() + "/files/");
    job.crcText = "0123ABCD";
    job.description.desc = "A useful tool";
    job.description.AddLine("A useful tool");
    job.description.AddLine("for everyone");
    job.originAddress = "1:234/56";
    job.areaPassword = "AREAPW";
    job.sendTo = "1:234/57 2:250/101.7@fidonet 1:234/57 ";
    job.destination = "2:250/101.7";
  }

  static std::string Upper(std::string text) {
    for (char& c : text) c = UpperCaseChar(c);
    return text;
  }

  void InboundTic(const std::vector<std::string>& lines) { inbound_.lines = lines; }

  std::vector<std::string> TicLinesOf(const std::string& path) {
    return test::SplitCrLf(test::ReadFile(path));
  }
  std::vector<std::string> Directory(const std::string& relative) {
    std::vector<std::string> names;
    for (const auto& e : stdfs::directory_iterator(bed_.dir / relative))
      names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  std::string Tics() const { return bed_.dir.str() + "/prog/TICS/"; }

  test::TestBed bed_;
  Configuration& config_ = bed_.config;
  Outbound outbound_{bed_.config, bed_.clock, bed_.log};
  DistributionJob job_;
  TicLines inbound_;  // the TIC that brought the file
};

TEST_F(OutboundTicTest, ForwardedTicLineByLine) {
  bed_.clock.Set({1995, 10, 14, 6, 22, 4, 9});
  InboundTic({
      "Area UTILS",
      "Origin 1:1/1 ; from the hub",
      "From 1:1/1",
      "File FOO.ZIP",
      "Replaces ../FOO.ZIP",
      "Author J. Random",
      "Desc The inbound description",
      "LDesc The inbound long description",
      "Garbled no",
      "Log one",
      "LOG two",
      "Log",
      "Log ",
      "Log four",
      "Log five",
      "Log six",
      "Source 1:1/9",
      "Created by Another Processor",
      "Path 1:1/9 813700000 Sat Oct 14 20:0:0 1995 GMT",
      "Seenby 1:1/9",
      "Seenby 1:1/1",
      "CRC FFFFFFFF",
      "Date 1",
      "Pw INBOUND",
      "Path 1:1/1 813710000 Sat Oct 14 22:0:0 1995 GMT",
  });
  // The value the reader checked, not the inbound line.
  job_.replaces = "OLD.ZIP";
  outbound_.ForwardTic(job_, inbound_);
  EXPECT_EQ(Tics() + "QV101001.TIC", job_.ticPath);
  // The lines of this program's own or checked values come before any text from elsewhere.
  EXPECT_EQ((std::vector<std::string>{
                "Area UTILS",
                "Origin 1:1/1",
                "From 1:234/56@fidonet",
                "To 2:250/101.7",
                "Replaces OLD.ZIP",
                "File FOO.ZIP",
                "Size 8",
                "Pw AREAPW",
                "Author J. Random",
                "Garbled no",
                "Log one",
                "Log two",
                "Log four",
                "Log five",
                "Source 1:1/9",
                "Desc A useful tool",
                "LDesc A useful tool",
                "LDesc for everyone",
                "CRC 0123ABCD",
                "Created by Another Processor",
                "Date 802009800",
                "Path 1:1/9 813700000 Sat Oct 14 20:0:0 1995 GMT",
                "Path 1:1/1 813710000 Sat Oct 14 22:0:0 1995 GMT",
                "Path 1:234/56 813726240 Sun Oct 15 03:04:09 1995 GMT",
                "Seenby 1:1/9",
                "Seenby 1:1/1",
                "Seenby 1:234/57",
                "Seenby 2:250/101.7",
                "Seenby 1:234/57",
            }),
            TicLinesOf(job_.ticPath));
  EXPECT_EQ(1, outbound_.downlinks().CounterFor("2:250/101.7"));

  // The distributed file, then the TIC, which the mailer deletes once sent.
  EXPECT_EQ((std::vector<std::string>{"2.msg", "3.msg"}), Directory("mail"));
  const test::StoredMessage file = test::ReadStoredMessage(bed_.dir / "mail/2.msg");
  const test::StoredMessage tic = test::ReadStoredMessage(bed_.dir / "mail/3.msg");
  EXPECT_EQ("Quorvex For TriBBS v1.11", file.fromName);
  EXPECT_EQ("SysOp", file.toName);
  EXPECT_EQ(bed_.dir.str() + "/files/Foo.Zip", file.subject);  // as the host spells it
  EXPECT_EQ(bed_.dir.str() + "/prog/TICS/QV101001.TIC", tic.subject);
  EXPECT_EQ(0x0191, file.attributes);
  EXPECT_EQ(0x4191, tic.attributes);
  for (const test::StoredMessage* m : {&file, &tic}) {
    EXPECT_EQ("2:250/101.7", m->to);
    EXPECT_EQ("1:234/56.0", m->from);
    EXPECT_TRUE(m->ended);
  }
  const std::vector<std::string> kludges = {"\x01INTL 2:250/101.7 1:234/56", "\x01TOPT 7",
                                            "\x01PID Quorvex For TriBBS v1.11"};
  EXPECT_EQ(kludges, file.lines);
  std::vector<std::string> withKfs = kludges;
  withKfs.push_back(
      "\x01"
      "FLAGS KFS");
  EXPECT_EQ(withKfs, tic.lines);
}

TEST_F(OutboundTicTest, ForwardedTicDefaultsAndPasswords) {
  InboundTic({"Area UTILS", "File FOO.ZIP", "Desc x", "From 1:1/1", "Pw INBOUND"});
  config_.nodes.Add({1, 234, 57, 0, Flavour::kNormal, ""});
  config_.nodes.Add({1, 234, 58, 0, Flavour::kHold, "NODEPW"});
  struct Case {
    const char* destination;
    const char* areaPassword;
    const char* pwLine;
  };
  const Case kCases[] = {
      {"1:234/57", "AREAPW", "Pw AREAPW"},  // a node definition without a password
      {"1:234/58", "AREAPW", "Pw NODEPW"},
      {"1:234/59", "", "Pw "},  // no password anywhere: the blank stays
  };
  for (const Case& c : kCases) {
    job_.destination = c.destination;
    job_.areaPassword = c.areaPassword;
    outbound_.ForwardTic(job_, inbound_);
    std::vector<std::string> lines = TicLinesOf(job_.ticPath);
    ASSERT_GE(lines.size(), 15u) << c.destination;
    EXPECT_EQ("Origin 1:234/56", lines[1]) << c.destination;
    EXPECT_EQ("File FOO.ZIP", lines[4]) << c.destination;  // no Replaces line
    EXPECT_EQ(c.pwLine, lines[6]) << c.destination;
    EXPECT_EQ("Created by Quorvex, the file echo processor of the Quorvex developers", lines[11])
        << c.destination;
    EXPECT_EQ("Path 1:234/56 802361100 Mon Jun 5 14:05:03 1995 GMT", lines[13]) << c.destination;
  }
}

TEST_F(OutboundTicTest, AttributesFromTheNodeDefinitionElseMailStatus) {
  config_.nodes.Add({1, 234, 57, 0, Flavour::kHold, ""});
  config_.nodes.Add({1, 234, 58, 0, Flavour::kNormal, "PW"});
  struct Case {
    Flavour mailStatus;
    const char* destination;
    uint16_t attributes;
  };
  const Case kCases[] = {
      {Flavour::kCrash, "1:234/57", 0x0391},  {Flavour::kCrash, "1:234/57.0", 0x0391},
      {Flavour::kCrash, "1:234/58", 0x0193},  {Flavour::kHold, "1:234/99", 0x0391},
      {Flavour::kNormal, "1:234/99", 0x0191},
  };
  for (const Case& c : kCases) {
    config_.settings.mailStatus = c.mailStatus;
    EXPECT_EQ(c.attributes, outbound_.NetmailAttributes(c.destination)) << c.destination;
  }
}

TEST_F(OutboundTicTest, TicNames) {
  auto make = [&](const std::string& name) { test::WriteFile(Tics() + name, ""); };
  // Each run scans TICS again.
  std::optional<Outbound> run;
  run.emplace(config_, bed_.clock, bed_.log);
  auto allocate = [&](const std::string& destination) {
    return run->AllocateTicPath(destination).substr(Tics().size());
  };
  // Without TICS: made, and numbering starts at 1.
  EXPECT_EQ("QV005001.TIC", allocate("1:234/5"));
  EXPECT_TRUE(stdfs::is_directory(Tics()));
  EXPECT_EQ("QV409001.TIC", allocate("2:10/4096"));
  EXPECT_EQ("QV000001.TIC", allocate("1:234"));
  // A chosen number is not chosen again, even before its file exists.
  EXPECT_EQ("QV005002.TIC", allocate("1:234/5"));
  EXPECT_EQ(2, run->downlinks().CounterFor("1:234/5"));

  run->downlinks().AddDownlink("1:234/41", 41);
  EXPECT_EQ("QV041042.TIC", allocate("1:234/41"));
  EXPECT_EQ(42, run->downlinks().CounterFor("1:234/41"));

  run.emplace(config_, bed_.clock, bed_.log);
  make("QV056010.TIC");
  make("QV056XYZ.TIC");
  run->downlinks().AddDownlink("1:234/56", 3);
  // A name with letters counts as taken and numbering goes on after it.
  EXPECT_EQ("QV056XZ0.TIC", allocate("1:234/56"));
  // Node numbers with the same first three characters share one range.
  EXPECT_EQ("QV560001.TIC", allocate("1:1/5601"));
  EXPECT_EQ("QV560002.TIC", allocate("2:2/560"));

  // After 999 come the names with letters; after the last the numbers restart at the first free
  // name above the counter. A run reads TICS once, at its first name, for every node part.
  for (int n = 2; n <= 4; ++n) make("QV777" + FitRight(std::to_string(n), '0', 3) + ".TIC");
  make("QV777ZZZ.TIC");
  run.emplace(config_, bed_.clock, bed_.log);
  run->downlinks().AddDownlink("1:2/7", 999);
  EXPECT_EQ("QV00700A.TIC", allocate("1:2/7"));
  EXPECT_EQ(1000, run->downlinks().CounterFor("1:2/7"));
  run->downlinks().AddDownlink("1:2/8", 46655);
  EXPECT_EQ("QV008001.TIC", allocate("1:2/8"));
  run->downlinks().AddDownlink("1:2/777", 1);
  EXPECT_EQ("QV777005.TIC", allocate("1:2/777"));
}

// With every name of its node part waiting in TICS, a forwarded TIC is held and sent by a later
// run once the mailer has sent one of them; a hatch stops with level 7.
TEST_F(OutboundTicTest, EveryNameTakenHoldsTheTicUntilANameIsFree) {
  bed_.MakeDir("prog/TICS");
  for (int n = 1; n <= kLastTicSequence; ++n) {
    test::WriteFile(Tics() + "QV057" + TicSequenceName(n) + ".TIC", "");
  }
  config_.areas.push_back(AreaRecord{"UTILS", job_.fileDirectory, "", "1:234/57", false, ""});
  InboundTic({"Area UTILS", "File FOO.ZIP"});
  job_.destination = "1:234/57";
  std::vector<std::string> chosen;
  SendNotes notes;
  notes.chosen = [&](const std::string& path, int32_t) { chosen.push_back(path); };
  notes.written = [&](const std::string& path) { ADD_FAILURE() << "written " << path; };
  outbound_.ForwardTic(job_, inbound_, notes);
  const std::string held = bed_.dir.str() + "/prog/HELDTICS/H0000001.TIC";
  EXPECT_EQ(std::vector<std::string>{held}, chosen);
  EXPECT_TRUE(job_.ticPath.empty());
  EXPECT_TRUE(Directory("mail").empty());
  EXPECT_EQ(kLastTicSequence, static_cast<int>(Directory("prog/TICS").size()));
  const std::vector<std::string> log = bed_.LogLines();
  ASSERT_GE(log.size(), 2u);
  EXPECT_NE(std::string::npos, log[log.size() - 2].find("! ")) << log[log.size() - 2];
  EXPECT_NE(std::string::npos,
            log[log.size() - 2].find("Not sent: the TIC of FOO.ZIP to 1:234/57, every name "
                                     "QV057???.TIC is taken in "))
      << log[log.size() - 2];
  EXPECT_EQ(kLevelNoTicName, test::StopLevel([&] { outbound_.AllocateTicPath("1:234/57"); }));

  // Still none free: it stays held.
  outbound_.DeliverHeldTics();
  EXPECT_EQ(std::vector<std::string>{"H0000001.TIC"}, Directory("prog/HELDTICS"));
  // The mailer sent one: the held TIC takes that name, with its two messages.
  stdfs::remove(Tics() + "QV0570AB.TIC");
  outbound_.DeliverHeldTics();
  EXPECT_TRUE(Directory("prog/HELDTICS").empty());
  const std::vector<std::string> tic = TicLinesOf(Tics() + "QV0570AB.TIC");
  EXPECT_NE(tic.end(), std::find(tic.begin(), tic.end(), "To 1:234/57"));
  ASSERT_EQ((std::vector<std::string>{"2.msg", "3.msg"}), Directory("mail"));
  EXPECT_EQ(Tics() + "QV0570AB.TIC", test::ReadStoredMessage(bed_.dir / "mail/3.msg").subject);
  EXPECT_NE(std::string::npos, bed_.LogLines().back().find("Sent the held TIC of FOO.ZIP to "
                                                           "1:234/57 as QV0570AB.TIC"));
}

TEST_F(OutboundTicTest, ATicNameTakenMeanwhileIsPassedOver) {
  InboundTic({"Area UTILS", "File FOO.ZIP"});
  job_.destination = "1:234/57";
  outbound_.ForwardTic(job_, inbound_);
  test::WriteFile(Tics() + "QV057002.TIC", "theirs");
  outbound_.ForwardTic(job_, inbound_);
  EXPECT_EQ(Tics() + "QV057003.TIC", job_.ticPath);
  EXPECT_EQ("theirs", test::ReadFile(Tics() + "QV057002.TIC"));
  EXPECT_EQ(3, outbound_.downlinks().CounterFor("1:234/57"));
  EXPECT_EQ((std::vector<std::string>{"QV057001.TIC", "QV057002.TIC", "QV057003.TIC"}),
            Directory("prog/TICS"));
}

TEST_F(OutboundTicTest, HatchedTicLineByLine) {
  job_.fileName = Upper(bed_.dir.str() + "/files/foo.zip");
  job_.destination = "1:234/57";
  config_.settings.gmt = 0;
  EXPECT_TRUE(outbound_.HatchTic(job_, "J. Random", {"first", "second", "", "after the end", ""}));
  EXPECT_EQ((std::vector<std::string>{
                "Area UTILS",
                "Origin 1:234/56",
                "From 1:234/56@fidonet",
                "To 1:234/57",
                "File Foo.Zip",  // as it is spelled on disk, not as it was typed
                "Size 8",
                "Pw AREAPW",
                "Desc A useful tool",
                "LDesc A useful tool",
                "LDesc for everyone",
                "CRC 0123ABCD",
                "Author J. Random",
                "Source 1:234/56@fidonet",
                "Log first",
                "Log second",
                "Created by Quorvex For TriBBS v1.11, the file echo processor of the Quorvex "
                "developers",
                "Date 802343100",
                "Path 1:234/56 802343100 Mon Jun 5 09:05:03 1995 GMT",
                "Seenby 1:234/57",
                "Seenby 2:250/101.7",
                "Seenby 1:234/57",
                "Seenby 1:234/56",  // this system, which has seen the file it releases
            }),
            TicLinesOf(job_.ticPath));
  EXPECT_EQ(bed_.dir.str() + "/files/Foo.Zip",
            test::ReadStoredMessage(bed_.dir / "mail/2.msg").subject);

  // A node definition's password stands even when empty; the line keeps its blank, so that a
  // reader that looks for "Pw " anywhere takes no description's words for a password.
  config_.nodes.Add({1, 234, 57, 0, Flavour::kNormal, ""});
  job_.description.desc = "A PW manager for DOS";
  EXPECT_TRUE(outbound_.HatchTic(job_, "", {}));
  std::vector<std::string> lines = TicLinesOf(job_.ticPath);
  EXPECT_EQ("Pw ", lines[6]);
  EXPECT_EQ("Source 1:234/56@fidonet", lines[11]);  // no Author line
}

// The system's time zone for one test: TZ, read again by the C library, and put back after.
class ScopedTimeZone {
 public:
  explicit ScopedTimeZone(const char* zone) {
    if (const char* old = std::getenv("TZ")) old_ = old;
    setenv("TZ", zone, 1);
    tzset();
  }
  ~ScopedTimeZone() {
    if (old_) {
      setenv("TZ", old_->c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
  }
  ScopedTimeZone(const ScopedTimeZone&) = delete;
  ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;

 private:
  std::optional<std::string> old_;
};

// Without a GMT line the own Path stamp and the Date line are UTC by the system's time zone, its
// daylight saving included: Central European time is one hour ahead in winter and two in summer.
// Forwarded and hatched TICs both carry the file's true size and the size goes right after File.
TEST_F(OutboundTicTest, WithoutAGmtLineStampsAreUtcByTheTimeZone) {
  const int64_t fileTime =
      std::chrono::duration_cast<std::chrono::seconds>(
          std::chrono::file_clock::to_sys(stdfs::last_write_time(bed_.dir / "files/Foo.Zip"))
              .time_since_epoch())
          .count();
  ScopedTimeZone central("CET-1CEST,M3.5.0,M10.5.0/3");
  config_.settings.gmtGiven = false;
  config_.settings.gmt = 5;  // not in the configuration: not used
  InboundTic({"Area UTILS", "File FOO.ZIP"});
  auto line = [](const std::vector<std::string>& lines, const std::string& keyword) {
    for (const std::string& l : lines) {
      if (l.rfind(keyword, 0) == 0) return l;
    }
    return std::string();
  };
  struct Case {
    LocalTime local;
    const char* path;
  };
  const Case kCases[] = {
      {{2026, 12, 26, 6, 6, 5, 21}, "Path 1:234/56 1798261521 Sat Dec 26 05:05:21 2026 GMT"},
      {{2026, 7, 4, 6, 1, 2, 3}, "Path 1:234/56 1783119723 Fri Jul 3 23:02:03 2026 GMT"},
  };
  for (const Case& c : kCases) {
    bed_.clock.Set(c.local);
    job_.destination = "1:234/57";
    outbound_.ForwardTic(job_, inbound_);
    const std::vector<std::string> forwarded = TicLinesOf(job_.ticPath);
    EXPECT_EQ(c.path, line(forwarded, "Path ")) << c.path;
    EXPECT_EQ("Date " + std::to_string(fileTime), line(forwarded, "Date ")) << c.path;
    EXPECT_EQ("Size 8", forwarded[5]) << c.path;

    job_.fileName = Upper(bed_.dir.str() + "/files/foo.zip");
    ASSERT_TRUE(outbound_.HatchTic(job_, "", {}));
    const std::vector<std::string> hatched = TicLinesOf(job_.ticPath);
    EXPECT_EQ(c.path, line(hatched, "Path ")) << c.path;
    const std::string seconds = std::string(c.path).substr(14, 10);
    EXPECT_EQ("Date " + seconds, line(hatched, "Date ")) << c.path;
    EXPECT_EQ("Size 8", hatched[5]) << c.path;
    job_.fileName = "FOO.ZIP";
  }
}

// A description may hold any byte; the TIC gets none that cuts a line short for a reader of C
// strings (NUL), ends the file for a DOS reader (Ctrl-Z) or starts a control line (^A). ANSI
// colours, meant for the BBS's list, go on.
TEST_F(OutboundTicTest, DescriptionsCarryNoByteThatCutsOrEndsTheTic) {
  InboundTic({"Area UTILS", "File FOO.ZIP", std::string("Log a\0b", 7)});
  job_.description.desc = std::string("\x01Tool\0 v1\x1A", 10);
  job_.description.descLines[0] = "\x1B[1;31mRed\x1B[0m\tand\x07";
  job_.description.descLines[1] = std::string("\0\x1A\x01", 3);
  // Past the first eight bytes, in a text that ends before the next eight.
  job_.description.AddLine("0123456789\x1A");
  outbound_.ForwardTic(job_, inbound_);
  const std::string forwarded = test::ReadFile(job_.ticPath);
  job_.fileName = Upper(bed_.dir.str() + "/files/foo.zip");
  EXPECT_TRUE(outbound_.HatchTic(job_, "", {}));
  const std::string hatched = test::ReadFile(job_.ticPath);
  for (const std::string& tic : {forwarded, hatched}) {
    std::vector<std::string> lines = test::SplitCrLf(tic);
    EXPECT_NE(lines.end(), std::find(lines.begin(), lines.end(), "Desc Tool v1"));
    EXPECT_NE(lines.end(),
              std::find(lines.begin(), lines.end(), "LDesc \x1B[1;31mRed\x1B[0m\tand\x07"));
    EXPECT_NE(lines.end(), std::find(lines.begin(), lines.end(), "LDesc "));
    EXPECT_NE(lines.end(), std::find(lines.begin(), lines.end(), "LDesc 0123456789"));
    EXPECT_EQ(std::string::npos, tic.find_first_of(std::string("\0\x01\x1A", 3)));
  }
  EXPECT_NE(std::string::npos, forwarded.find("\r\nLog ab\r\n"));
}

// A mailer works in a directory of its own: a relative path of the file or of TICS reaches it
// whole, in the style the path was given in.
TEST_F(OutboundTicTest, AttachesOfRelativePathsNameTheWholePath) {
  test::ScopedCurrentDir inWork(bed_.dir / "prog/WORK");
  struct Case {
    const char* drive;  // QUORV_DRIVE_C, or none
    const char* quorvDir;
    const char* fileDirectory;
    std::string file;
    std::string tic;
  };
  const std::string root = bed_.dir.str();
  const Case kCases[] = {
      {nullptr, "../", "../../files/", root + "/prog/WORK/../../files/Foo.Zip",
       root + "/prog/WORK/../TICS/QV101001.TIC"},
      // Relative DOS paths: on the drive that holds the current directory, as built.
      {"", "..\\", "..\\..\\FILES\\", "C:\\prog\\WORK\\..\\..\\FILES\\FOO.ZIP",
       "C:\\prog\\WORK\\..\\TICS\\QV101002.TIC"},
      // ...and where no drive holds it, the host's whole path.
      {nullptr, "..\\", "..\\..\\FILES\\", root + "/prog/WORK/../../files/Foo.Zip",
       root + "/prog/WORK/../TICS/QV101003.TIC"},
  };
  int message = 2;
  for (const Case& c : kCases) {
    if (c.drive != nullptr) {
      setenv("QUORV_DRIVE_C", root.c_str(), 1);
    } else {
      unsetenv("QUORV_DRIVE_C");
    }
    config_.settings.quorvDir = c.quorvDir;
    job_.fileDirectory = c.fileDirectory;
    job_.fileAttach = {};
    outbound_.ForwardTic(job_, inbound_);
    const stdfs::path mail = bed_.dir / "mail";
    EXPECT_EQ(c.file, test::ReadStoredMessage(mail / (std::to_string(message) + ".msg")).subject);
    EXPECT_EQ(c.tic,
              test::ReadStoredMessage(mail / (std::to_string(message + 1) + ".msg")).subject);
    message += 2;
  }
  unsetenv("QUORV_DRIVE_C");
}

TEST_F(OutboundTicTest, MessagesThatCannotBeMadeAreLoggedAndTheTicStays) {
  InboundTic({"Area UTILS", "File FOO.ZIP"});
  job_.destination = "1:234";  // no node
  outbound_.ForwardTic(job_, inbound_);
  EXPECT_EQ(Tics() + "QV000001.TIC", job_.ticPath);
  EXPECT_TRUE(test::Exists(job_.ticPath));
  EXPECT_TRUE(Directory("mail").empty());
  const std::vector<std::string> entry(2, "! 09:05:03  Unable to create .MSG file for 1:234!!");
  EXPECT_EQ(entry, bed_.LogLines());
  job_.fileName = job_.fileDirectory + job_.fileName;
  EXPECT_FALSE(outbound_.HatchTic(job_, "", {}));

  // A path cut short in the subject would attach a file that does not exist.
  stdfs::remove(bed_.dir / "QUORV.LOG");
  bed_.log.CloseLog();
  bed_.log.OpenLog();
  const std::string deep = bed_.MakeDir("files/" + std::string(80, 'd'));
  test::WriteFile(deep + "/FOO.ZIP", "x");
  job_.fileName = deep + "/FOO.ZIP";
  job_.destination = "1:234/57";
  EXPECT_FALSE(outbound_.HatchTic(job_, "", {}));
  EXPECT_EQ((std::vector<std::string>{"! 09:05:03  Unable to create .MSG file for 1:234/57!!",
                                      "            Path too long for a file attach (71 "
                                      "characters at most): " +
                                          deep + "/FOO.ZIP"}),
            bed_.LogLines());
  EXPECT_EQ(std::vector<std::string>{"2.msg"}, Directory("mail"));  // the TIC's message
}

TEST_F(OutboundTicTest, WithAnOutboundFlowFileLinesTakeThePlaceOfTheMessages) {
  const std::string outb = bed_.MakeDir("outb");
  config_.settings.outbound = outb + "/";
  config_.settings.mailStatus = Flavour::kHold;
  config_.nodes.Add({1, 234, 57, 0, Flavour::kCrash, ""});
  config_.nodes.Add({1, 234, 58, 0, Flavour::kDirect, "PW"});
  InboundTic({"Area UTILS", "File FOO.ZIP"});
  struct Case {
    const char* destination;
    std::string flow;
    const char* tic;
  };
  const Case kCases[] = {
      {"1:234/57", outb + "/00ea0039.clo", "QV057001.TIC"},
      {"1:234/58", outb + "/00ea003a.dlo", "QV058001.TIC"},
      {"2:250/101.7", outb + ".002/00fa0065.pnt/00000007.hlo", "QV101001.TIC"},
  };
  for (const Case& c : kCases) {
    job_.destination = c.destination;
    outbound_.ForwardTic(job_, inbound_);
    EXPECT_EQ(bed_.dir.str() + "/files/Foo.Zip\r\n^" + Tics() + c.tic + "\r\n",
              test::ReadFile(c.flow))
        << c.destination;
  }
  // A hatched file is listed as the operator named it, as the host spells it.
  job_.fileName = Upper(bed_.dir.str() + "/files/foo.zip");
  job_.destination = "1:234/57";
  EXPECT_TRUE(outbound_.HatchTic(job_, "", {}));
  EXPECT_EQ(bed_.dir.str() + "/files/Foo.Zip\r\n^" + Tics() + "QV057001.TIC\r\n" + bed_.dir.str() +
                "/files/Foo.Zip\r\n^" + Tics() + "QV057002.TIC\r\n",
            test::ReadFile(outb + "/00ea0039.clo"));
  EXPECT_TRUE(Directory("mail").empty());
  EXPECT_TRUE(bed_.LogLines().empty());

  // An address without a node has no flow file: logged like a message that cannot be made.
  job_.destination = "1:234";
  EXPECT_FALSE(outbound_.HatchTic(job_, "", {}));
  EXPECT_EQ((std::vector<std::string>{"! 09:05:03  Unable to write flow file for 1:234!!",
                                      "            Not a complete zone:net/node address: 1:234"}),
            bed_.LogLines());
}

TEST_F(OutboundTicTest, ABreakWaitsUntilTheDestinationIsDone) {
  InboundTic({"Area UTILS", "File FOO.ZIP"});
  RaiseBreakForTest();
  outbound_.ForwardTic(job_, inbound_);
  EXPECT_EQ(std::vector<std::string>{"QV101001.TIC"}, Directory("prog/TICS"));
  EXPECT_EQ((std::vector<std::string>{"2.msg", "3.msg"}), Directory("mail"));
  EXPECT_EQ(kBreakLevel, test::StopLevel([] { CheckBreak(); }));
}

}  // namespace
}  // namespace quorv
