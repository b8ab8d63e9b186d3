// What waits on a hub that runs unattended, played with the real binary and the real clock, the
// waiting files' times set in the past: outbound TICs that a mailer has not sent for days are
// reported once a run per destination (STALEDAYS), and an orphan TIC is given time for its file
// (TICWAIT).
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "e2e/e2e_util.h"

namespace quorv::test {
namespace {

namespace fsys = std::filesystem;

// Sets the time of the last change of `path` to `hours` before now.
void AgeBy(const fsys::path& path, double hours) {
  fsys::last_write_time(path, fsys::file_time_type::clock::now() -
                                  std::chrono::duration_cast<fsys::file_time_type::duration>(
                                      std::chrono::duration<double, std::ratio<3600>>(hours)));
}

constexpr double kDay = 24;

class WaitingTest : public ::testing::Test {
 protected:
  WaitingTest() : root_(dir_.str()) {
    for (const char* sub : {"in", "prog/TICS", "util", "bad", "mail", "outb"}) {
      fsys::create_directories(dir_ / sub);
    }
  }

  // UTIL has three downlinks.
  void Configure(const std::vector<std::string>& globals, bool flowFiles = false) {
    std::vector<std::string> lines = {"ADDRESS 1:2/3", "TICDIR " + root_ + "/in",
                                      "QUORV " + root_ + "/prog", "BADDIR " + root_ + "/bad"};
    lines.push_back(flowFiles ? "OUTBOUND " + root_ + "/outb" : "MAILDIR " + root_ + "/mail");
    lines.insert(lines.end(), globals.begin(), globals.end());
    for (const char* line : {"AREA UTIL", "SENDTO 1:2/4 1:2/5 1:2/10"}) lines.push_back(line);
    lines.push_back("PATH " + root_ + "/util");
    lines.push_back("PASSWORD SECRET");
    WriteFile(dir_ / "QUORV.CFG", CrLf(lines));
  }

  void InboundTic(const std::string& name, const std::string& file,
                  const std::string& area = "UTIL") {
    WriteFile(dir_ / "in" / name, CrLf({"Area " + area, "File " + file, "Desc A test file",
                                        "From 1:2/9", "Pw SECRET"}));
  }

  // An outbound TIC as the program writes it, waiting for `to` since `hours` ago.
  void Waiting(const std::string& name, const std::string& to, double hours) {
    const fsys::path path = dir_ / "prog/TICS" / name;
    WriteFile(path, CrLf({"Area UTIL", "Origin 1:2/3", "From 1:2/3", "To " + to, "File A.ZIP",
                          "Pw SECRET", "Desc A test file", "CRC 00000000"}));
    AgeBy(path, hours);
  }

  QuorvRun Toss() {
    QuorvRun run = RunQuorv(dir_.path());
    EXPECT_EQ(0, run.status) << ::testing::PrintToString(run.console);
    log_ = WithoutTimes(LastRun(run.log));
    return run;
  }

  // The log entries of the last run that begin with `start`.
  std::vector<std::string> Entries(const std::string& start) const {
    std::vector<std::string> found;
    for (const std::string& line : log_) {
      if (line.rfind(start, 0) == 0) found.push_back(line);
    }
    return found;
  }

  bool Has(const std::string& relative) const { return Exists(dir_ / relative); }

  ScopedTempDir dir_;
  std::string root_;
  std::vector<std::string> log_;
};

// The report's entries of the last run: the failures that speak of waiting outbound TICs.
std::vector<std::string> Waits(const std::vector<std::string>& entries) {
  std::vector<std::string> found;
  for (const std::string& line : entries) {
    if (line.find(" waited longer than ") != std::string::npos) found.push_back(line);
  }
  return found;
}

TEST_F(WaitingTest, OutboundTicsOlderThanStaleDaysAreReportedOncePerDestination) {
  // 1:2/4: two stale of three; 1:2/10: one stale, listed after 1:2/4 (by number, not text);
  // 1:2/5: a TIC of two days only.
  Waiting("QV004001.TIC", "1:2/4", 12 * kDay + 3.5);
  Waiting("QV004002.TIC", "1:2/4", 10 * kDay);
  Waiting("QV004003.TIC", "1:2/4", 1);
  Waiting("QV010001.TIC", "1:2/10", 8 * kDay + 1.5);
  Waiting("QV005001.TIC", "1:2/5", 2 * kDay + 1.5);
  // Not an outbound TIC: no To line.
  WriteFile(dir_ / "prog/TICS/STRAY.TIC", CrLf({"Area UTIL", "File B.ZIP"}));
  AgeBy(dir_ / "prog/TICS/STRAY.TIC", 30 * kDay);
  struct Case {
    const char* name;
    std::vector<std::string> globals;
    std::vector<std::string> entries;
  };
  const Case kCases[] = {
      {"without STALEDAYS, a week",
       {},
       {"! hh:mm:ss  2 outbound TICs for 1:2/4 have waited longer than 7 days, the oldest "
        "(QV004001.TIC) 12 days 3 hours",
        "! hh:mm:ss  1 outbound TIC for 1:2/10 has waited longer than 7 days, the oldest "
        "(QV010001.TIC) 8 days 1 hour"}},
      {"STALEDAYS 11",
       {"STALEDAYS 11"},
       {"! hh:mm:ss  1 outbound TIC for 1:2/4 has waited longer than 11 days, the oldest "
        "(QV004001.TIC) 12 days 3 hours"}},
      {"STALEDAYS 1",
       {"STALEDAYS 1"},
       {"! hh:mm:ss  2 outbound TICs for 1:2/4 have waited longer than 1 day, the oldest "
        "(QV004001.TIC) 12 days 3 hours",
        "! hh:mm:ss  1 outbound TIC for 1:2/5 has waited longer than 1 day, the oldest "
        "(QV005001.TIC) 2 days 1 hour",
        "! hh:mm:ss  1 outbound TIC for 1:2/10 has waited longer than 1 day, the oldest "
        "(QV010001.TIC) 8 days 1 hour"}},
      {"STALEDAYS 0 turns the report off", {"STALEDAYS 0"}, {}},
      {"STALEDAYS 30: none is so old", {"STALEDAYS 30"}, {}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Configure(c.globals);
    // Each run reports once, the second as the first.
    for (int run = 0; run < 2; ++run) {
      Toss();
      EXPECT_EQ(Waits(log_), c.entries);
    }
  }
  // What waits is only reported: every TIC is still there.
  for (const char* name : {"QV004001.TIC", "QV004002.TIC", "QV004003.TIC", "QV010001.TIC",
                           "QV005001.TIC", "STRAY.TIC"}) {
    EXPECT_TRUE(Has(std::string("prog/TICS/") + name)) << name;
  }
}

TEST_F(WaitingTest, AStaleDaysThatIsNoNumberIsLoggedAndAWeekTaken) {
  Configure({"STALEDAYS soon"});
  Waiting("QV004001.TIC", "1:2/4", 8 * kDay);
  Toss();
  EXPECT_TRUE(ContainsRun(
      log_, {"! hh:mm:ss  STALEDAYS in line 6 of the configuration: unknown value 'soon', taken "
             "as 7",
             "            STALEDAYS takes a number of days from 0 to 99999; 0 turns it off."}));
  EXPECT_EQ(Waits(log_).size(), 1u);
}

// The TICs that a forwarding run writes, with netmail attaches and with flow files, are found by
// the report once they have waited: the program's own To lines name the destinations.
TEST_F(WaitingTest, TicsThatARunForwardedAreReportedOnceTheyHaveWaited) {
  for (bool flowFiles : {false, true}) {
    SCOPED_TRACE(flowFiles ? "flow files" : "netmail attaches");
    for (const auto& entry : fsys::directory_iterator(dir_ / "prog/TICS")) fsys::remove(entry);
    Configure({}, flowFiles);
    WriteFile(dir_ / "in/A.ZIP", "the file");
    InboundTic("A.TIC", "A.ZIP");
    Toss();
    EXPECT_FALSE(Has("in/A.TIC"));
    // Fresh: nothing to report, in the run that wrote them or in the next.
    EXPECT_TRUE(Waits(log_).empty());
    Toss();
    EXPECT_TRUE(Waits(log_).empty());

    std::vector<fsys::path> written;
    for (const auto& entry : fsys::directory_iterator(dir_ / "prog/TICS")) {
      if (entry.path().extension() == ".TIC") written.push_back(entry.path());
    }
    ASSERT_EQ(written.size(), 3u);
    for (const fsys::path& tic : written) AgeBy(tic, 9 * kDay);
    Toss();
    const std::vector<std::string> waits = Waits(log_);
    ASSERT_EQ(waits.size(), 3u) << ::testing::PrintToString(log_);
    const char* destinations[] = {"1:2/4 ", "1:2/5 ", "1:2/10 "};
    for (size_t i = 0; i < waits.size(); ++i) {
      EXPECT_NE(waits[i].find(std::string("1 outbound TIC for ") + destinations[i] +
                              "has waited longer than 7 days"),
                std::string::npos)
          << waits[i];
      EXPECT_NE(waits[i].find(") 9 days 0 hours"), std::string::npos) << waits[i];
    }
    fsys::remove(dir_ / "util/A.ZIP");
  }
}

// Where an orphan goes with TICWAIT, by its age: a young one stays, counted and logged; an old one
// goes where orphans go without it, as does every orphan without TICWAIT.
TEST_F(WaitingTest, TicWaitKeepsAYoungOrphanAndLetsAnOldOneGoAsEver) {
  struct Case {
    const char* name;
    std::vector<std::string> globals;
    const char* area;
    double ageHours;
    const char* where;  // "in", "bad" or "" (deleted)
    std::vector<std::string> entries;
    const char* orphans;
  };
  const std::string waits =
      "* hh:mm:ss  Orphan ORPH.TIC (A={A}) (F=GONE.ZIP) waits for its file, at most ";
  const Case kCases[] = {
      {"young, TICWAIT 24",
       {"TICWAIT 24"},
       "UTIL",
       1.5,
       "in",
       {waits + "23 hours more (TICWAIT 24)"},
       "1"},
      {"young, ORPHAN on",
       {"TICWAIT 24", "ORPHAN"},
       "UTIL",
       23.5,
       "in",
       {waits + "1 hour more (TICWAIT 24)"},
       "1"},
      {"young, unknown area",
       {"TICWAIT 24"},
       "NOPE",
       2,
       "in",
       {waits + "22 hours more (TICWAIT 24)"},
       "1"},
      {"old, TICWAIT 24",
       {"TICWAIT 24"},
       "UTIL",
       30,
       "bad",
       {"- hh:mm:ss  Moved orphan ORPH.TIC to {R}/bad/"},
       "0"},
      {"old, ORPHAN on",
       {"TICWAIT 24", "ORPHAN"},
       "UTIL",
       30,
       "",
       {"- hh:mm:ss  Deleted orphan ORPH.TIC (A=UTIL) (F=GONE.ZIP)"},
       "1"},
      {"young, TICWAIT 0",
       {"TICWAIT 0"},
       "UTIL",
       0,
       "bad",
       {"- hh:mm:ss  Moved orphan ORPH.TIC to {R}/bad/"},
       "0"},
      {"young, without TICWAIT",
       {},
       "UTIL",
       0,
       "bad",
       {"- hh:mm:ss  Moved orphan ORPH.TIC to {R}/bad/"},
       "0"},
  };
  auto fill = [&](std::string text, const std::string& area) {
    for (auto [mark, value] : {std::pair<std::string, std::string>{"{R}", root_}, {"{A}", area}}) {
      if (size_t at = text.find(mark); at != std::string::npos) text.replace(at, 3, value);
    }
    return text;
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Configure(c.globals);
    InboundTic("ORPH.TIC", "GONE.ZIP", c.area);
    AgeBy(dir_ / "in/ORPH.TIC", c.ageHours);
    QuorvRun run = Toss();
    std::vector<std::string> entries;
    for (const std::string& line : c.entries) entries.push_back(fill(line, c.area));
    EXPECT_TRUE(ContainsRun(log_, entries)) << ::testing::PrintToString(log_);
    EXPECT_EQ(Has("in/ORPH.TIC"), std::string(c.where) == "in");
    EXPECT_EQ(Has("bad/ORPH.TIC"), std::string(c.where) == "bad");
    const bool waited = std::string(c.where) == "in";
    // A waiting orphan is no unknown area yet, and is neither moved nor deleted.
    EXPECT_EQ(!Entries("? hh:mm:ss  Unknown area").empty(),
              !waited && c.area == std::string("NOPE"));
    EXPECT_EQ(Contains(run.console, "  Moving bad/unknown TIC file....Success!"),
              std::string(c.where) == "bad");
    EXPECT_EQ(log_[log_.size() - 2], std::string("\xF7 hh:mm:ss  Orphans:        ") + c.orphans +
                                         "  Unknown Areas:         0");
    fsys::remove(dir_ / "in/ORPH.TIC");
    fsys::remove(dir_ / "bad/ORPH.TIC");
  }
}

// The orphan that waited is tossed with its file in the run that finds both, and sent on.
TEST_F(WaitingTest, AnOrphanThatWaitedIsTossedWithItsFileInALaterRun) {
  Configure({"TICWAIT 12"});
  InboundTic("LATE.TIC", "LATE.ZIP");
  AgeBy(dir_ / "in/LATE.TIC", 2);
  Toss();
  EXPECT_TRUE(Has("in/LATE.TIC"));
  EXPECT_FALSE(Has("bad/LATE.TIC"));
  // A second run without the file: it still waits, logged again.
  Toss();
  EXPECT_EQ(Entries("* hh:mm:ss  Orphan LATE.TIC").size(), 1u);
  EXPECT_TRUE(Has("in/LATE.TIC"));

  WriteFile(dir_ / "in/LATE.ZIP", "the file, at last");
  Toss();
  EXPECT_TRUE(Entries("* hh:mm:ss  Orphan").empty());
  EXPECT_FALSE(Has("in/LATE.TIC"));
  EXPECT_FALSE(Has("in/LATE.ZIP"));
  EXPECT_EQ(ReadFile(dir_ / "util/LATE.ZIP"), "the file, at last");
  EXPECT_NE(ReadFile(dir_ / "util/FILES.LST").find("LATE.ZIP"), std::string::npos);
  EXPECT_EQ(log_[log_.size() - 2], "\xF7 hh:mm:ss  Orphans:        0  Unknown Areas:         0");
  EXPECT_EQ(log_[log_.size() - 1], "            Total Files:    1  Total Bytes:          17");
  int tics = 0;
  for (const auto& entry : fsys::directory_iterator(dir_ / "prog/TICS")) {
    tics += entry.path().extension() == ".TIC";
  }
  EXPECT_EQ(tics, 3);
}

TEST_F(WaitingTest, ATicWaitThatIsNoNumberIsLoggedAndOff) {
  Configure({"TICWAIT -3"});
  InboundTic("ORPH.TIC", "GONE.ZIP");
  Toss();
  EXPECT_TRUE(ContainsRun(
      log_, {"! hh:mm:ss  TICWAIT in line 6 of the configuration: unknown value '-3', taken as 0",
             "            TICWAIT takes a number of hours from 0 to 99999; 0 turns it off."}));
  EXPECT_TRUE(Has("bad/ORPH.TIC"));
}

}  // namespace
}  // namespace quorv::test
