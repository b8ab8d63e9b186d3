// The toss run end to end: a small BBS tree in a temporary folder (inbound in/, program prog/,
// area directories, bad/), TIC files made in code, the real binary run in the tree, and the files,
// console lines and QUORV.LOG read back afterwards.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "e2e/e2e_util.h"

namespace quorv::test {
namespace {

namespace fsys = std::filesystem;

const std::string kSquare = "\xE2\x96\xA0";  // the code page 437 square as the teletype shows it

// The console lines with the lines that the 80-column screen wrapped joined again.
std::vector<std::string> Unwrapped(const std::vector<std::string>& lines) {
  auto columns = [](const std::string& line) {
    size_t n = 0;
    for (unsigned char c : line) n += (c & 0xC0) != 0x80;
    return n;
  };
  std::vector<std::string> result;
  bool continues = false;
  for (const std::string& line : lines) {
    if (continues) {
      result.back() += line;
    } else {
      result.push_back(line);
    }
    continues = columns(line) == 80;
  }
  return result;
}

std::string Upper(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

// `prefix` and the number; built by appending, since a literal joined to a temporary string makes
// GCC's -Wrestrict see a copy onto itself at -O3.
std::string Numbered(std::string prefix, int n) {
  prefix += std::to_string(n);
  return prefix;
}

struct Options {
  bool orphan = false;
  bool overwrite = false;
  bool badDir = true;
  std::vector<std::string> moreAreas;  // configuration lines after the standard areas
  std::vector<std::string> globals;    // more global keywords
};

class TossTest : public ::testing::Test {
 protected:
  TossTest() : root_(dir_.str()) {
    for (const char* sub : {"in", "prog", "util", "news", "bad", "mail"})
      fsys::create_directories(dir_ / sub);
  }

  // Areas: UTIL (password SECRET), FIDO* (prefix, with downlinks), PASS (pass-through).
  void Configure(const Options& options = {}) {
    std::vector<std::string> lines = {
        "; written by the test",
        "ADDRESS 1:2/3",
        "TICDIR " + root_ + "/in",
        "QUORV " + root_ + "/prog",
        "MAILDIR " + root_ + "/mail",
    };
    if (options.badDir) lines.push_back("BADDIR " + root_ + "/bad");
    if (options.orphan) lines.push_back("ORPHAN");
    if (options.overwrite) lines.push_back("OVERWRITE");
    lines.insert(lines.end(), options.globals.begin(), options.globals.end());
    std::vector<std::string> areas = {
        "AREA util",
        "PATH " + root_ + "/util",
        "PASSWORD secret",
        "AREA FIDO*",
        "SENDTO 1:2/4 1:2/5@fidonet 1:2/6",
        "PATH " + root_ + "/news",
        "PASSWORD NEWS",
        "AREA PASS",
        "PASSTHRU",
        "PASSWORD PT",
    };
    lines.insert(lines.end(), areas.begin(), areas.end());
    lines.insert(lines.end(), options.moreAreas.begin(), options.moreAreas.end());
    WriteFile(dir_ / "QUORV.CFG", CrLf(lines));
  }

  void Tic(const std::string& name, const std::string& area, const std::string& file,
           const std::string& password = "SECRET", std::vector<std::string> more = {}) {
    std::vector<std::string> lines = {"Area " + area, "File " + file, "Desc A test file",
                                      "From 1:2/9"};
    if (!password.empty()) lines.push_back("Pw " + password);
    lines.insert(lines.end(), more.begin(), more.end());
    WriteFile(dir_ / "in" / name, CrLf(lines));
  }

  void Inbound(const std::string& name, const std::string& bytes) {
    WriteFile(dir_ / "in" / name, bytes);
  }

  QuorvRun Toss() {
    QuorvRun run = RunQuorv(dir_.path());
    EXPECT_EQ(0, run.status);
    log_ = WithoutTimes(LastRun(run.log));
    return run;
  }

  bool Has(const std::string& relative) { return Exists(dir_ / relative); }
  std::string Read(const std::string& relative) { return ReadFile(dir_ / relative); }
  bool Logged(const std::string& line) { return Contains(log_, line); }
  bool LoggedStartingWith(const std::string& start) {
    for (const std::string& line : log_) {
      if (line.rfind(start, 0) == 0) return true;
    }
    return false;
  }
  // The two statistics lines, with the time stamp.
  std::vector<std::string> Statistics() {
    return std::vector<std::string>(log_.end() - 2, log_.end());
  }

  // An area's directory as the console and the log show it: as spelled on disk, though the
  // configuration's area paths are upper-cased when read.
  std::string Area(const std::string& sub) { return root_ + "/" + sub; }

  ScopedTempDir dir_;
  std::string root_;
  std::vector<std::string> log_;
};

TEST_F(TossTest, AnEmptyInboundShowsOnlyThePreparationAndCountsNothing) {
  Configure();
  QuorvRun run = Toss();
  EXPECT_TRUE(ContainsRun(run.console,
                          {kSquare + " Deleting sent passthru files...",
                           kSquare + " Loading data on downlinks...Unable to "
                                     "find/read DOWNLINK.DAT!",
                           "", "Created WORK directory!", "", "", "Created TICS directory!", ""}));
  EXPECT_TRUE(Has("prog/WORK"));
  EXPECT_TRUE(Has("prog/TICS"));
  EXPECT_TRUE(Logged("+ hh:mm:ss  Created WORK directory!"));
  EXPECT_TRUE(Logged("+ hh:mm:ss  Created TICS directory!"));
  EXPECT_EQ(Statistics(),
            (std::vector<std::string>{"\xF7 hh:mm:ss  Orphans:        0  Unknown Areas:         0",
                                      "            Total Files:    0  Total Bytes:           0"}));
}

TEST_F(TossTest, ATicsDirectoryThatCannotBeEnteredStopsTheRunWithLevel4) {
  Configure();
  WriteFile(dir_ / "prog/TICS", "a file where the directory belongs");
  Tic("NEW.TIC", "UTIL", "FOO.ZIP");
  QuorvRun run = RunQuorv(dir_.path());
  EXPECT_EQ(4, run.status);
  EXPECT_TRUE(Contains(run.console, "Unable to change to TICS directory!"));
  std::vector<std::string> log = WithoutTimes(LastRun(run.log));
  EXPECT_TRUE(Contains(log, "! hh:mm:ss  Unable to change to TICS directory!"));
  EXPECT_TRUE(Contains(log, "* hh:mm:ss  Unable to change to the WORK directory!"));
  EXPECT_TRUE(Has("in/NEW.TIC"));
}

TEST_F(TossTest, ANewFileIsPlacedAndItsTicDeleted) {
  Configure();
  Inbound("foo.zip", "12345");
  Tic("NEW.TIC", "UTIL", "FOO.ZIP", "secret");
  QuorvRun run = Toss();
  // The file gets the spelling of the TIC.
  EXPECT_EQ("12345", Read("util/FOO.ZIP"));
  EXPECT_FALSE(Has("in/foo.zip"));
  EXPECT_FALSE(Has("in/NEW.TIC"));
  EXPECT_TRUE(ContainsRun(
      run.console, {"", " AREA: UTIL                FILENAME: FOO.ZIP       ", " DESC: A test file",
                    "Checking for FILE_ID.DIZ or DESC.SDI...Nothing found.",
                    "File moved to " + Area("util") + " successfully!"}));
  EXPECT_TRUE(ContainsRun(log_, {"+ hh:mm:ss  Moved file FOO.ZIP to " + Area("util"),
                                 "            Area: UTIL          Size: 5"}));
  EXPECT_EQ(Statistics()[1], "            Total Files:    1  Total Bytes:           5");
}

TEST_F(TossTest, TicsWithLfOnlyLinesAreReadTheSame) {
  Configure();
  Inbound("UNIX.ZIP", "x");
  Inbound("UNIX.TIC", "Area UTIL\nFile UNIX.ZIP\nDesc From a Unix system\nFrom 1:2/9\nPw SECRET\n");
  QuorvRun run = Toss();
  EXPECT_TRUE(Has("util/UNIX.ZIP"));
  EXPECT_FALSE(Has("in/UNIX.TIC"));
  EXPECT_TRUE(Contains(run.console, " DESC: From a Unix system"));
}

TEST_F(TossTest, DuplicatesAreOverwrittenSetAsideOrDropped) {
  struct Case {
    const char* name;
    bool overwrite;
    bool badDir;
    bool alreadyInBadDir;
    const char* consoleLine;
    const char* inArea;  // the content of util/DUP.ZIP afterwards
    bool ticInInbound;
    bool ticInBadDir;
    bool fileInInbound;
    const char* incoming = "new";
  };
  const Case kCases[] = {
      {"overwrite", true, true, false, "Overwriting duplicate file...", "new", false, false, false},
      {"to BADDIR", false, true, false, "  Moving duplicate archive....Success!", "old", false,
       true, false},
      // With no BADDIR only a copy of the file in place is deleted; a different file waits.
      {"dropped", false, false, false, "File Exists!", "old", false, false, false, "old"},
      {"kept", false, false, false,
       "Kept in the inbound: the area holds a different file of this name", "old", true, false,
       true},
      // The name taken in BADDIR: the newcomer and its TIC get free names there.
      {"already in BADDIR", false, true, true, "  Moving duplicate archive....Success!", "old",
       false, true, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    fsys::remove_all(dir_ / "bad");
    fsys::create_directories(dir_ / "bad");
    Configure({.overwrite = c.overwrite, .badDir = c.badDir});
    WriteFile(dir_ / "util/DUP.ZIP", "old");
    if (c.alreadyInBadDir) WriteFile(dir_ / "bad/DUP.ZIP", "bad");
    Inbound("DUP.ZIP", c.incoming);
    Tic("DUP.TIC", "UTIL", "DUP.ZIP");
    QuorvRun run = Toss();
    EXPECT_TRUE(Contains(run.console, c.consoleLine));
    EXPECT_EQ(c.inArea, Read("util/DUP.ZIP"));
    EXPECT_EQ(c.ticInInbound, Has("in/DUP.TIC"));
    EXPECT_EQ(c.ticInBadDir, Has("bad/DUP.TIC"));
    EXPECT_EQ(c.fileInInbound, Has("in/DUP.ZIP"));
    if (c.overwrite) {
      EXPECT_TRUE(Logged("+ hh:mm:ss  Replaced " + Area("util") + "/DUP.ZIP with DUP.ZIP"));
      EXPECT_EQ(Statistics()[1], "            Total Files:    1  Total Bytes:           3");
    } else {
      EXPECT_EQ(Statistics()[1], "            Total Files:    0  Total Bytes:           0");
    }
    if (std::string(c.name) == "to BADDIR") {
      EXPECT_EQ("new", Read("bad/DUP.ZIP"));
      EXPECT_TRUE(Logged("+ hh:mm:ss  Moved duplicate file DUP.ZIP to BadDir (A=UTIL)"));
    }
    if (std::string(c.name) == "dropped") {
      EXPECT_TRUE(ContainsRun(log_, {"- hh:mm:ss  OverWrite ability disabled - deleting "
                                     "replacement file",
                                     "            File: DUP.ZIP     Area: UTIL"}));
    }
    if (std::string(c.name) == "kept") {
      EXPECT_EQ("new", Read("in/DUP.ZIP"));
      EXPECT_TRUE(Logged("! hh:mm:ss  Kept DUP.ZIP and DUP.TIC in the inbound: " + Area("util") +
                         " holds a different DUP.ZIP (A=UTIL)"));
      EXPECT_FALSE(LoggedStartingWith("- hh:mm:ss  OverWrite ability disabled"));
    }
    if (c.alreadyInBadDir) {
      EXPECT_EQ("bad", Read("bad/DUP.ZIP"));
      EXPECT_EQ("new", Read("bad/DUP.ZIP.1"));
      EXPECT_TRUE(Logged(
          "+ hh:mm:ss  Stored DUP.ZIP in BadDir as DUP.ZIP.1, its own name being taken there"));
      EXPECT_TRUE(Logged("+ hh:mm:ss  Moved duplicate file DUP.ZIP to BadDir (A=UTIL)"));
    }
    fsys::remove(dir_ / "in/DUP.TIC");
    fsys::remove(dir_ / "in/DUP.ZIP");
  }
}

// A duplicate that is not placed leaves the area as it was: the file its TIC would replace stays,
// and the list keeps the entry of the file the area holds, with no entry for the newcomer.
TEST_F(TossTest, ADuplicateNotPlacedReplacesNothingAndIsNotListed) {
  struct Case {
    const char* name;
    bool badDir;
    bool alreadyInBadDir;
    const char* consoleLine;
    const char* incoming = "a new one";
    bool kept = false;  // the newcomer and its TIC wait in the inbound
  };
  const Case kCases[] = {
      {"to BADDIR", true, false, "  Moving duplicate archive....Success!"},
      {"to a free name in BADDIR", true, true, "  Moving duplicate archive....Success!"},
      {"dropped", false, false, "File Exists!", "old"},
      {"kept", false, false, "Kept in the inbound: the area holds a different file of this name",
       "a new one", true},
  };
  const std::string list =
      "DUP.ZIP           3  06-01-95  The file in the area\r\n"
      "OTHER.ZIP         5  06-01-95  Another file of the area\r\n";
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    fsys::remove_all(dir_ / "bad");
    fsys::create_directories(dir_ / "bad");
    Configure({.badDir = c.badDir});
    WriteFile(dir_ / "util/DUP.ZIP", "old");
    WriteFile(dir_ / "util/OTHER.ZIP", "other");
    WriteFile(dir_ / "util/FILES.LST", list);
    if (c.alreadyInBadDir) WriteFile(dir_ / "bad/DUP.ZIP", "bad");
    Inbound("DUP.ZIP", c.incoming);
    Tic("DUP.TIC", "UTIL", "DUP.ZIP", "SECRET", {"Replaces OTHER.ZIP"});
    QuorvRun run = Toss();
    EXPECT_TRUE(Contains(run.console, c.consoleLine));
    EXPECT_EQ("old", Read("util/DUP.ZIP"));
    EXPECT_EQ("other", Read("util/OTHER.ZIP"));
    EXPECT_EQ(list, Read("util/FILES.LST"));
    EXPECT_FALSE(LoggedStartingWith("+ hh:mm:ss  Replaced"));
    EXPECT_EQ(Statistics()[1], "            Total Files:    0  Total Bytes:           0");
    EXPECT_EQ(c.kept, Has("in/DUP.TIC"));
    EXPECT_EQ(c.kept, Has("in/DUP.ZIP"));
    fsys::remove(dir_ / "in/DUP.TIC");
    fsys::remove(dir_ / "in/DUP.ZIP");
  }
}

// A mistyped BADDIR is said at the start of the run, and a new version sent under the name of a
// file in the area (of the same size here) then waits in the inbound with its TIC: every run says
// so, none sends it on, and once the sysop has made room it is placed as any file. A run killed
// while it looked at the file leaves the record of a duplicate, and the next run keeps the file
// and the area's copy just the same.
TEST_F(TossTest, ADifferentFileOfATakenNameWaitsWhenBadDirIsMistyped) {
  Configure({.badDir = false, .globals = {"BADDIR " + root_ + "/bda"}});
  WriteFile(dir_ / "news/TOOL.ZIP", "version 1.0");
  Inbound("TOOL.ZIP", "version 2.0");
  Tic("TOOL.TIC", "FIDOUTIL", "TOOL.ZIP", "NEWS");
  const std::string kept = "! hh:mm:ss  Kept TOOL.ZIP and TOOL.TIC in the inbound: " +
                           Area("news") + " holds a different TOOL.ZIP (A=FIDOUTIL)";
  for (int run = 1; run <= 2; ++run) {
    SCOPED_TRACE(run);
    if (run == 2) {
      WriteFile(dir_ / "prog/QUORV.JNL",
                CrLf({"TIC TOOL.TIC", "AREA FIDOUTIL", "FILE TOOL.ZIP", "SIZE 11", "DUPLICATE"}));
    }
    Toss();
    EXPECT_TRUE(ContainsRun(log_, {"! hh:mm:ss  BADDIR in line 6 of the configuration names no "
                                   "existing directory: " + root_ + "/bda",
                                   "            The run goes on without a BADDIR."}));
    EXPECT_TRUE(Logged(kept));
    EXPECT_EQ("version 2.0", Read("in/TOOL.ZIP"));
    EXPECT_TRUE(Has("in/TOOL.TIC"));
    EXPECT_EQ("version 1.0", Read("news/TOOL.ZIP"));
    EXPECT_EQ(Read("news/FILES.LST").find("TOOL.ZIP"), std::string::npos);
    EXPECT_TRUE(fsys::is_empty(dir_ / "mail"));
    EXPECT_FALSE(Has("prog/QUORV.JNL"));
    EXPECT_EQ(Statistics()[1], "            Total Files:    0  Total Bytes:           0");
  }
  fsys::remove(dir_ / "news/TOOL.ZIP");
  Toss();
  EXPECT_FALSE(Logged(kept));
  EXPECT_EQ("version 2.0", Read("news/TOOL.ZIP"));
  EXPECT_FALSE(Has("in/TOOL.TIC"));
  EXPECT_NE(Read("news/FILES.LST").find("TOOL.ZIP"), std::string::npos);
  EXPECT_FALSE(fsys::is_empty(dir_ / "mail"));
}

TEST_F(TossTest, AFailedMoveLeavesTheTicAndItsFileForTheNextRun) {
  // The LINKED area's directory is reached through a link inside the UTIL area; the first TIC
  // replaces that link, so the directory is gone when the second file is placed.
  fsys::create_directories(dir_ / "linked");
  fsys::create_directory_symlink(dir_ / "linked", dir_ / "util/LINK");
  Configure({.moreAreas = {"AREA LINKED", "PATH " + root_ + "/util/LINK", "PASSWORD SECRET"}});
  Inbound("A.ZIP", "a");
  Tic("A.TIC", "UTIL", "A.ZIP", "SECRET", {"Replaces LINK"});
  Inbound("B.ZIP", "b");
  Tic("B.TIC", "LINKED", "B.ZIP");
  QuorvRun run = Toss();
  ASSERT_FALSE(Has("util/LINK"));
  EXPECT_TRUE(Contains(Unwrapped(run.console),
                       "Error 3 moving " + root_ + "/in/B.ZIP to " + Area("util") + "/LINK"));
  EXPECT_TRUE(Has("in/B.TIC"));
  EXPECT_TRUE(Has("in/B.ZIP"));
  EXPECT_FALSE(LoggedStartingWith("+ hh:mm:ss  Moved file B.ZIP"));
  EXPECT_EQ(Statistics()[1], "            Total Files:    1  Total Bytes:           1");
}

TEST_F(TossTest, APasswordMismatchLeavesEverythingAndLogsNoPassword) {
  Configure();
  Inbound("FOO.ZIP", "x");
  Tic("PW.TIC", "UTIL", "FOO.ZIP", "GUESSED");
  QuorvRun run = Toss();
  EXPECT_TRUE(Has("in/PW.TIC"));
  EXPECT_TRUE(Has("in/FOO.ZIP"));
  EXPECT_FALSE(Has("util/FOO.ZIP"));
  EXPECT_TRUE(ContainsRun(log_, {"\xAF hh:mm:ss  Passwords in PW.TIC (A=UTIL) ",
                                 "            & QUORV.CFG (A=UTIL) don't match!"}));
  for (const std::string& line : run.console) {
    EXPECT_EQ(line.find("Checking for FILE_ID.DIZ"), std::string::npos);
    EXPECT_EQ(Upper(line).find("GUESSED"), std::string::npos) << line;
    EXPECT_EQ(Upper(line).find("SECRET"), std::string::npos) << line;
  }
  for (const std::string& line : log_) {
    EXPECT_EQ(Upper(line).find("GUESSED"), std::string::npos) << line;
    EXPECT_EQ(Upper(line).find("SECRET"), std::string::npos) << line;
  }
  EXPECT_EQ(Statistics()[1], "            Total Files:    0  Total Bytes:           0");
}

TEST_F(TossTest, OrphansAreDeletedSetAsideOrLeftByTheirArea) {
  struct Case {
    const char* name;
    bool orphanFlag;
    bool badDir;
    const char* area;
    bool ticInInbound;
    bool ticInBadDir;
    std::vector<std::string> consoleRun;
    std::vector<std::string> logRun;
    const char* statistics;
  };
  const Case kCases[] = {
      {"ORPHAN on, known area",
       true,
       true,
       "UTIL",
       false,
       false,
       {"Deleting ORPHAN tic file...Done!"},
       {"- hh:mm:ss  Deleted orphan ORPH.TIC (A=UTIL) (F=GONE.ZIP)"},
       "Orphans:        1  Unknown Areas:         0"},
      {"ORPHAN on, unknown area",
       true,
       true,
       "NOPE",
       false,
       false,
       {"Deleting ORPHAN tic file...Done!"},
       {"- hh:mm:ss  Deleted orphan ORPH.TIC (A=NOPE) (F=GONE.ZIP)"},
       "Orphans:        1  Unknown Areas:         0"},
      {"ORPHAN off, known area, BADDIR",
       false,
       true,
       "UTIL",
       false,
       true,
       {"  Moving bad/unknown TIC file....Success!"},
       {"- hh:mm:ss  Moved orphan ORPH.TIC to {R}/bad/"},
       "Orphans:        0  Unknown Areas:         0"},
      {"ORPHAN off, known area, no BADDIR",
       false,
       false,
       "UTIL",
       true,
       false,
       {},
       {},
       "Orphans:        0  Unknown Areas:         0"},
      {"ORPHAN off, unknown area, BADDIR",
       false,
       true,
       "NOPE",
       false,
       true,
       {"  Moving bad/unknown TIC file....Success!"},
       {"? hh:mm:ss  Unknown area - NOPE", "            Moved unknown orphan ORPH.TIC to {R}/bad/"},
       "Orphans:        1  Unknown Areas:         1"},
      {"ORPHAN off, unknown area, no BADDIR",
       false,
       false,
       "NOPE",
       true,
       false,
       {},
       {"? hh:mm:ss  Unknown area - NOPE"},
       "Orphans:        0  Unknown Areas:         1"},
  };
  auto fill = [&](std::string text) {
    size_t at = text.find("{R}");
    if (at != std::string::npos) text.replace(at, 3, root_);
    return text;
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Configure({.orphan = c.orphanFlag, .badDir = c.badDir});
    Tic("ORPH.TIC", c.area, "GONE.ZIP", c.area == std::string("UTIL") ? "SECRET" : "");
    QuorvRun run = Toss();
    EXPECT_TRUE(ContainsRun(run.console,
                            {" AREA: " +
                             std::string(c.area == std::string("UTIL") ? "UTIL                "
                                                                       : "Area not found!!    ") +
                             "FILENAME: GONE.ZIP       Orph"}));
    EXPECT_TRUE(ContainsRun(run.console, c.consoleRun));
    std::vector<std::string> logRun;
    for (const std::string& line : c.logRun) logRun.push_back(fill(line));
    EXPECT_TRUE(ContainsRun(log_, logRun));
    // An orphan deleted under ORPHAN is not reported as of an unknown area.
    EXPECT_EQ(!c.orphanFlag && std::string(c.area) == "NOPE",
              LoggedStartingWith("? hh:mm:ss  Unknown area"));
    EXPECT_EQ(c.ticInInbound, Has("in/ORPH.TIC"));
    EXPECT_EQ(c.ticInBadDir, Has("bad/ORPH.TIC"));
    EXPECT_EQ(Statistics()[0], std::string("\xF7 hh:mm:ss  ") + c.statistics);
    fsys::remove(dir_ / "in/ORPH.TIC");
    fsys::remove(dir_ / "bad/ORPH.TIC");
  }
}

TEST_F(TossTest, AnUnknownAreaSendsFileAndTicToBadDirOrLeavesBoth) {
  for (bool badDir : {false, true}) {
    SCOPED_TRACE(badDir);
    Configure({.badDir = badDir});
    Inbound("ODD.ZIP", "odd");
    Tic("ODD.TIC", "ELSEWHERE", "ODD.ZIP", "");
    QuorvRun run = Toss();
    EXPECT_TRUE(Logged("? hh:mm:ss  Unknown area - ELSEWHERE"));
    EXPECT_EQ(Statistics()[0], "\xF7 hh:mm:ss  Orphans:        0  Unknown Areas:         1");
    EXPECT_EQ(badDir, Has("bad/ODD.ZIP"));
    EXPECT_EQ(badDir, Has("bad/ODD.TIC"));
    EXPECT_EQ(!badDir, Has("in/ODD.ZIP"));
    EXPECT_EQ(!badDir, Has("in/ODD.TIC"));
    if (badDir) {
      EXPECT_TRUE(ContainsRun(run.console, {"  Moving bad/unknown archive....Success!",
                                            "  Moving bad/unknown TIC file....Success!"}));
      EXPECT_TRUE(Logged("            Moved unknown ODD.ZIP and ODD.TIC to " + root_ + "/bad/"));
    }
  }
}

// A TIC that cannot be read is not processed and never set aside without its file: it stays in
// the inbound with the file, whatever area it may name, and counts as no unknown area.
TEST_F(TossTest, ATicThatCannotBeReadStaysWithItsFile) {
  Configure();
  struct Case {
    const char* tic;
    std::string bytes;
    const char* file;
    const char* error;
    const char* logged;
  };
  const std::string big = CrLf({"Area MYSTERY", "File BIG.ZIP", "Desc x", "From 1:2/9"});
  const Case kCases[] = {
      {"BIG.TIC", big + std::string(64001 - big.size(), ' '), "BIG.ZIP", "too large!",
       "! hh:mm:ss  Ticfile BIG.TIC is larger than 64000 bytes"},
      {"NOFROM.TIC", CrLf({"Area UTIL", "File NOFROM.ZIP", "Desc x", "Pw SECRET"}), "NOFROM.ZIP",
       "keyword missing!", "! hh:mm:ss  Keyword missing in ticfile NOFROM.TIC"},
      {"ANON.TIC", CrLf({"Area MYSTERY", "File ANON.ZIP", "Desc x"}), "ANON.ZIP",
       "keyword missing!", "! hh:mm:ss  Keyword missing in ticfile ANON.TIC"},
      {"BLANK.TIC", CrLf({"Area MYSTERY", "File BL ANK.ZIP", "Desc x", "From 1:2/9"}), "BL ANK.ZIP",
       "unsafe file name!", "! hh:mm:ss  Unsafe file name in ticfile BLANK.TIC"},
  };
  for (const Case& c : kCases) {
    WriteFile(dir_ / "in" / c.tic, c.bytes);
    Inbound(c.file, "x");
  }
  QuorvRun run = Toss();
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.tic);
    EXPECT_TRUE(
        Contains(run.console, std::string("Error reading TIC file ") + c.tic + " - " + c.error));
    EXPECT_TRUE(Logged(c.logged));
    EXPECT_TRUE(Has(std::string("in/") + c.tic));
    EXPECT_TRUE(Has(std::string("in/") + c.file));
  }
  EXPECT_TRUE(fsys::is_empty(dir_ / "bad"));
  EXPECT_FALSE(Contains(run.console, "  Moving bad/unknown TIC file....Success!"));
  EXPECT_FALSE(LoggedStartingWith("? hh:mm:ss  Unknown area"));
  EXPECT_EQ(Statistics()[0], "\xF7 hh:mm:ss  Orphans:        0  Unknown Areas:         0");
  EXPECT_EQ(Statistics()[1], "            Total Files:    0  Total Bytes:           0");
}

TEST_F(TossTest, PassThroughFilesWaitInTicsAndAreForwarded) {
  Configure();
  Inbound("PT.ZIP", "pass");
  Tic("PT.TIC", "PASS", "PT.ZIP", "PT");
  QuorvRun run = Toss();
  EXPECT_EQ("pass", Read("prog/TICS/PT.ZIP"));
  EXPECT_FALSE(Has("in/PT.TIC"));
  EXPECT_TRUE(
      Contains(run.console, " AREA: PASS                FILENAME: PT.ZIP         Passthru"));
  EXPECT_TRUE(Contains(run.console, "File moved to " + root_ + "/prog/TICS successfully!"));
  EXPECT_EQ(Statistics()[1], "            Total Files:    1  Total Bytes:           4");
}

TEST_F(TossTest, APrefixAreaTakesLongerTagsAndNamesItsDownlinks) {
  Configure();
  Inbound("FNEWS.ZIP", "news!");
  Tic("FN.TIC", "FIDONEWS", "FNEWS.ZIP", "news");
  QuorvRun run = Toss();
  EXPECT_TRUE(Has("news/FNEWS.ZIP"));
  EXPECT_TRUE(Contains(run.console, " AREA: FIDO                FILENAME: FNEWS.ZIP     "));
  EXPECT_TRUE(Contains(run.console, "Sending to: 1:2/4 1:2/5 1:2/6"));
  EXPECT_TRUE(ContainsRun(log_, {"+ hh:mm:ss  Moved file FNEWS.ZIP to " + Area("news"),
                                 "            Area: FIDONEWS      Size: 5"}));
}

TEST_F(TossTest, SentPassThroughFilesAreDeletedAtTheStart) {
  Configure();
  WriteFile(dir_ / "prog/TICS/QV0040001.TIC", CrLf({"Area PASS", "File FOO.ZIP", "Desc x"}));
  WriteFile(dir_ / "prog/TICS/FOO.ZIP", "waiting");
  WriteFile(dir_ / "prog/TICS/BAR.ZIP", "sent");
  QuorvRun run = Toss();
  EXPECT_TRUE(Has("prog/TICS/FOO.ZIP"));
  EXPECT_TRUE(Has("prog/TICS/QV0040001.TIC"));
  EXPECT_FALSE(Has("prog/TICS/BAR.ZIP"));
  EXPECT_TRUE(ContainsRun(run.console,
                          {kSquare + " Deleting sent passthru files...", "  Deleted BAR.ZIP"}));
  EXPECT_TRUE(Logged("- hh:mm:ss  Deleted sent passthru BAR.ZIP"));
}

TEST_F(TossTest, UnsafeFileNamesTouchNothingOutsideTheirTic) {
  Configure();
  WriteFile(dir_ / "outside.zip", "outside");
  WriteFile(dir_ / "absolute.zip", "absolute");
  Inbound("FILES.LST", "not a file list of ours");
  // Another TIC of the inbound, which sorts after the unsafe ones and must still be there for
  // its own turn.
  Inbound("OTHER.ZIP", "other");
  Tic("W.TIC", "UTIL", "OTHER.ZIP");
  struct Case {
    const char* tic;
    std::string file;
  };
  const Case kCases[] = {
      {"U1.TIC", "../outside.zip"},
      {"U2.TIC", root_ + "/absolute.zip"},
      {"U3.TIC", "w.tic"},
      {"U4.TIC", "files.lst"},
      {"U5.TIC", "..\\outside.zip"},
      {"U6.TIC", "A\x1B[2J.ZIP"},
      {"U7.TIC", ".."},
  };
  // Unknown areas, whose TICs are set aside when they can be read; these stay in the inbound.
  for (const Case& c : kCases) Tic(c.tic, "STRANGER", c.file, "");
  Tic("U8.TIC", "UTIL", "../outside.zip");
  QuorvRun run = Toss();

  EXPECT_EQ("outside", Read("outside.zip"));
  EXPECT_EQ("absolute", Read("absolute.zip"));
  EXPECT_EQ("not a file list of ours", Read("in/FILES.LST"));
  EXPECT_EQ("other", Read("util/OTHER.ZIP"));  // W.TIC placed it after the unsafe TICs ran
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.tic);
    EXPECT_TRUE(Contains(run.console,
                         std::string("Error reading TIC file ") + c.tic + " - unsafe file name!"));
    EXPECT_TRUE(Logged(std::string("! hh:mm:ss  Unsafe file name in ticfile ") + c.tic));
    EXPECT_TRUE(Has(std::string("in/") + c.tic));
  }
  EXPECT_FALSE(LoggedStartingWith("? hh:mm:ss  Unknown area"));
  EXPECT_TRUE(Has("in/U8.TIC"));
  EXPECT_FALSE(Contains(run.console, "  Moving bad/unknown archive....Success!"));
  EXPECT_FALSE(Has("bad/outside.zip"));
  EXPECT_FALSE(Has("bad/W.TIC"));
  EXPECT_FALSE(Has("in/W.TIC"));
  EXPECT_FALSE(Has("bad/FILES.LST"));
  for (const std::string& line : log_) EXPECT_EQ(line.find('\x1B'), std::string::npos) << line;
}

TEST_F(TossTest, ReplacesDeletesOnlyAnotherPlainFileOfTheArea) {
  Configure();
  WriteFile(dir_ / "util/FILES.LST", "the list\r\n");
  WriteFile(dir_ / "util/OLD.ZIP", "old");
  WriteFile(dir_ / "keep.zip", "keep");
  Inbound("R1.ZIP", "1");
  Tic("R1.TIC", "UTIL", "R1.ZIP", "SECRET", {"Replaces FILES.LST"});
  Inbound("R2.ZIP", "2");
  Tic("R2.TIC", "UTIL", "R2.ZIP", "SECRET", {"Replaces ../keep.zip"});
  Inbound("R3.ZIP", "3");
  Tic("R3.TIC", "UTIL", "R3.ZIP", "SECRET", {"Replaces old.zip"});
  Inbound("R4.ZIP", "4");
  Tic("R4.TIC", "UTIL", "R4.ZIP", "SECRET", {"Replaces r4.zip"});
  QuorvRun run = Toss();
  // The list is never a file to replace; the entries of the unlisted names come last.
  std::vector<std::string> list = SplitCrLf(Read("util/FILES.LST"));
  ASSERT_EQ(5u, list.size());
  EXPECT_EQ("the list", list[0]);
  for (int i = 1; i <= 4; ++i) EXPECT_EQ("R" + std::to_string(i) + ".ZIP ", list[i].substr(0, 7));
  EXPECT_EQ("keep", Read("keep.zip"));
  EXPECT_FALSE(Has("util/OLD.ZIP"));
  EXPECT_EQ("4", Read("util/R4.ZIP"));  // replacing itself in another case deletes nothing
  EXPECT_TRUE(Logged("! hh:mm:ss  Ignoring unsafe Replaces value in ticfile R1.TIC"));
  EXPECT_TRUE(Logged("! hh:mm:ss  Ignoring unsafe Replaces value in ticfile R2.TIC"));
  EXPECT_TRUE(Logged("+ hh:mm:ss  Replaced " + Area("util") + "/OLD.ZIP with R3.ZIP"));
  EXPECT_TRUE(Logged("+ hh:mm:ss  Moved file R1.ZIP to " + Area("util")));
  EXPECT_TRUE(Contains(run.console, " AREA: UTIL                FILENAME: R3.ZIP         Repl"));
  EXPECT_TRUE(Contains(run.console, " AREA: UTIL                FILENAME: R1.ZIP        "));
}

TEST_F(TossTest, ArchivedDescriptionsAreListedInFilesLst) {
  if (!Exists("/usr/bin/zip") || !Exists("/usr/bin/unzip") || !Exists("/usr/bin/arj") ||
      !Exists("/usr/bin/7z")) {
    GTEST_SKIP() << "zip, unzip, arj or 7z is not installed";
  }
  Options options;
  options.globals = {"ZIP /usr/bin/unzip -o -j -C -P x !1! !2!",
                     "ARJ /usr/bin/7z e -y -bso0 -bsp0 -ssc- -px !1! !2!", "ADDUPLOAD"};
  Configure(options);
  WriteFile(dir_ / "scratch" / "FILE_ID.DIZ",
            "Quorvex test tool\r\nA description line that is long enough to be wrapped twice\r\n");
  WriteFile(dir_ / "scratch" / "DESC.SDI", "The ARJ archive's own words\r\n");
  RunResult made = test::Run("/usr/bin/zip", {"-X", "-q", root_ + "/in/TOOL.ZIP", "FILE_ID.DIZ"},
                             dir_ / "scratch");
  ASSERT_EQ(0, made.status) << made.output;
  made = test::Run("/usr/bin/arj", {"a", "-i", "-y", root_ + "/in/OTHER.ARJ", "DESC.SDI"},
                   dir_ / "scratch");
  ASSERT_EQ(0, made.status) << made.output;
  Inbound("PLAIN.TXT", "no archive");
  Tic("A.TIC", "UTIL", "TOOL.ZIP");
  Tic("B.TIC", "UTIL", "OTHER.ARJ");
  Tic("C.TIC", "UTIL", "PLAIN.TXT");
  QuorvRun run = Toss();

  std::vector<std::string> list = SplitCrLf(Read("util/FILES.LST"));
  ASSERT_EQ(8u, list.size()) << Read("util/FILES.LST");
  const std::string date = list[0].substr(22, 8);
  EXPECT_EQ('-', date[2]);
  EXPECT_EQ('-', date[5]);
  auto first = [&](const std::string& name, const std::string& size, const std::string& desc) {
    std::string line = name + std::string(12 - name.size(), ' ') +
                       std::string(9 - size.size(), ' ') + size + " " + date + " " + desc;
    return line + std::string(76 - line.size(), ' ');
  };
  auto more = [](const std::string& desc) {
    return std::string(31, ' ') + desc + std::string(45 - desc.size(), ' ');
  };
  const std::string uploader = more("Uploaded by Quorv v1.11");
  const std::string zipSize = std::to_string(fsys::file_size(dir_ / "util" / "TOOL.ZIP"));
  const std::string arjSize = std::to_string(fsys::file_size(dir_ / "util" / "OTHER.ARJ"));
  EXPECT_EQ((std::vector<std::string>{first("TOOL.ZIP", zipSize, "Quorvex test tool"),
                                      more("A description line that is long enough"),
                                      more("to be wrapped twice"), uploader,
                                      first("OTHER.ARJ", arjSize, "The ARJ archive's own words"),
                                      uploader, first("PLAIN.TXT", "10", "A test file"), uploader}),
            list);
  EXPECT_TRUE(Contains(run.console, "Checking for FILE_ID.DIZ or DESC.SDI..."));
  EXPECT_TRUE(Contains(run.console, "found FILE_ID.DIZ!"));
  EXPECT_TRUE(Contains(run.console, "FILE_ID.DIZ found."));
  EXPECT_TRUE(Contains(run.console, "DESC.SDI found."));
  EXPECT_TRUE(Contains(run.console, "Checking for FILE_ID.DIZ or DESC.SDI...Nothing found."));
  EXPECT_TRUE(Contains(run.console, "Processing Description..Finished!"));
}

// The kind is guessed from the first bytes, so a file of a kind without an archiver line is no
// fault of the configuration: it keeps its TIC's description, is tossed, and the log says which
// file and which kind had no archiver. The TIC sorted after them is tossed too.
TEST_F(TossTest, AFileOfAKindWithoutAnArchiverLineKeepsItsTicsDescription) {
  struct Case {
    const char* file;
    std::string bytes;
    const char* kind;
  };
  const Case kCases[] = {
      {"TOOL.ARJ", "\x60\xEA not much of an archive", "ARJ"},  // a real ARJ, only ZIP configured
      {"README.TXT", "ZOOM in on the details\r\n", "ZOO"},
      {"NODEDIFF.A23", "abclh nodelist difference\r\n", "LHA"},  // "lh" at bytes 4 and 5
  };
  Configure({.globals = {"ZIP /usr/bin/unzip -o -j -C -P x !1! !2!"}});
  char ticName[] = "A.TIC";
  for (const Case& c : kCases) {
    Inbound(c.file, c.bytes);
    Tic(ticName, "UTIL", c.file);
    ++ticName[0];
  }
  Inbound("LAST.TXT", "plain text");
  Tic("Z.TIC", "UTIL", "LAST.TXT");
  QuorvRun run = Toss();

  const std::string list = Read("util/FILES.LST");
  ticName[0] = 'A';
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.file);
    EXPECT_TRUE(ContainsRun(
        log_, {std::string("! hh:mm:ss  No ") + c.kind + " line names an archiver for " + c.file +
                   ": its own description is not read",
               std::string("            Its TIC is ") + ticName + "; an archiver line " + c.kind +
                   " with the archiver's full path would read " + c.kind + " files."}))
        << testing::PrintToString(log_);
    ++ticName[0];
    EXPECT_EQ(c.bytes, Read(std::string("util/") + c.file));
    const size_t entry = list.find(c.file);
    ASSERT_NE(std::string::npos, entry);
    const std::string line = list.substr(entry, list.find("\r\n", entry) - entry);
    EXPECT_NE(std::string::npos, line.find("A test file")) << line;
  }
  EXPECT_TRUE(Has("util/LAST.TXT"));
  EXPECT_TRUE(fsys::is_empty(dir_ / "in"));
  EXPECT_TRUE(LoggedStartingWith("            Total Files:    4"));
  EXPECT_FALSE(Contains(run.console, "Error with compression commands in the configuration file."));
}

TEST_F(TossTest, AMixedInboundIsCountedToTheByte) {
  Configure({.orphan = true});
  int32_t bytes = 0;
  // Twelve placed files of growing size, in all three kinds of area.
  for (int i = 1; i <= 12; ++i) {
    const std::string name = Numbered("P", i);
    std::string content(static_cast<size_t>(i) * 1000 + 7, 'p');
    bytes += static_cast<int32_t>(content.size());
    Inbound(name + ".ZIP", content);
    if (i % 3 == 0) {
      Tic(name + ".TIC", "PASS", name + ".ZIP", "PT");
    } else if (i % 3 == 1) {
      Tic(name + ".TIC", "FIDONET", name + ".ZIP", "NEWS");
    } else {
      Tic(name + ".TIC", "UTIL", name + ".ZIP");
    }
  }
  // Three orphans (deleted under ORPHAN, one of them of an unknown area), three unknown areas
  // with their files, a password mismatch and an unreadable TIC of a known area.
  Tic("O1.TIC", "UTIL", "O1.ZIP");
  Tic("O2.TIC", "PASS", "O2.ZIP", "PT");
  Tic("O3.TIC", "NOWHERE", "O3.ZIP", "");
  for (int i = 1; i <= 3; ++i) {
    const std::string name = Numbered("X", i);
    Inbound(name + ".ZIP", "x");
    Tic(name + ".TIC", Numbered("UNLISTED", i), name + ".ZIP", "");
  }
  Inbound("M.ZIP", "m");
  Tic("M.TIC", "UTIL", "M.ZIP", "WRONG");
  WriteFile(dir_ / "in/K.TIC", CrLf({"Area UTIL", "Desc nothing named", "From 1:2/9"}));
  int tics = 0;
  for (const auto& entry : fsys::directory_iterator(dir_ / "in")) {
    tics += entry.path().extension() == ".TIC";
  }
  ASSERT_EQ(20, tics);

  Toss();
  std::string total = std::to_string(bytes);
  EXPECT_EQ(Statistics()[0], "\xF7 hh:mm:ss  Orphans:        3  Unknown Areas:         3");
  EXPECT_EQ(Statistics()[1], "            Total Files:   12  Total Bytes: " +
                                 std::string(11 - total.size(), ' ') + total);
  EXPECT_EQ(bytes, 78084);
  EXPECT_TRUE(Has("in/M.TIC"));
  EXPECT_TRUE(Has("in/K.TIC"));
}

}  // namespace
}  // namespace quorv::test

namespace quorv::test {
namespace {

// A Linux mailer may store two TICs whose names differ only in case. Each is its own file: both
// are read once, and placing one never moves or deletes the other.
TEST_F(TossTest, TicsWhoseNamesDifferOnlyInCaseAreTossedOnce) {
  Configure();
  Inbound("one.zip", "first");
  Inbound("two.zip", "second");
  Tic("FOO.TIC", "UTIL", "one.zip");
  Tic("foo.tic", "UTIL", "two.zip");
  Inbound("OLD.ZIP", "old");
  WriteFile(dir_ / "util" / "OLD.ZIP", "in place");
  Tic("DUP.TIC", "UTIL", "OLD.ZIP");
  Tic("dup.tic", "UTIL", "two.zip", "WRONG");

  Toss();
  EXPECT_EQ(Read("util/one.zip"), "first");
  EXPECT_EQ(Read("util/two.zip"), "second");
  EXPECT_FALSE(Has("in/FOO.TIC"));
  EXPECT_FALSE(Has("in/foo.tic"));
  // The duplicate's TIC went to BADDIR; the other spelling, refused for its password, stays.
  EXPECT_TRUE(Has("bad/DUP.TIC"));
  EXPECT_TRUE(Has("in/dup.tic"));
}

}  // namespace
}  // namespace quorv::test

namespace quorv::test {
namespace {

// A TIC may name a directory of the inbound as its file: the directory exists, so it is no orphan,
// but it is never carried into the area; the TIC waits in the inbound like any failed move.
TEST_F(TossTest, ATicNamingADirectoryMovesNothing) {
  Configure();
  WriteFile(dir_ / "in" / "stuff" / "keep.txt", "keep");
  Tic("DIR.TIC", "UTIL", "stuff");
  Toss();
  EXPECT_EQ(Read("in/stuff/keep.txt"), "keep");
  EXPECT_FALSE(Has("util/stuff"));
  EXPECT_TRUE(Has("in/DIR.TIC"));
}

}  // namespace
}  // namespace quorv::test

namespace quorv::test {
namespace {

// What stands in the inbound under the name a TIC gives need not be a file that was received: a
// link to something outside the tree, a directory, a pipe (whose open would wait for a writer
// forever). None of it is carried into the area, nor does the area's copy of that name give way to
// it (OVERWRITE is on); the TIC waits with it for the sysop.
TEST_F(TossTest, OnlyAReceivedFileIsPlaced) {
  Configure({.overwrite = true});
  WriteFile(dir_ / "outside/secret.txt", "secret");
  enum Kind { kLinkToFile, kLinkToDirectory, kDirectory, kPipe };
  struct Case {
    const char* tic;
    const char* file;
    Kind kind;
    bool oldInArea;  // the area holds a copy of that name
  };
  const Case kCases[] = {
      {"LF.TIC", "LINK.ZIP", kLinkToFile, false},   {"LD.TIC", "LINKDIR", kLinkToDirectory, false},
      {"LO.TIC", "LINKOLD.ZIP", kLinkToFile, true}, {"DO.TIC", "DIR.ZIP", kDirectory, true},
      {"PI.TIC", "PIPE.ZIP", kPipe, false},
  };
  for (const Case& c : kCases) {
    fsys::path entry = dir_ / "in" / c.file;
    if (c.kind == kLinkToFile) fsys::create_symlink(dir_ / "outside/secret.txt", entry);
    if (c.kind == kLinkToDirectory) fsys::create_directory_symlink(dir_ / "outside", entry);
    if (c.kind == kDirectory) WriteFile(entry / "inside.txt", "inside");
    if (c.kind == kPipe) {
      ASSERT_EQ(0, mkfifo(entry.c_str(), 0644));
    }
    if (c.oldInArea) WriteFile(dir_ / "util" / c.file, "old");
    Tic(c.tic, "UTIL", c.file);
  }
  QuorvRun run = Toss();
  std::vector<std::string> console = Unwrapped(run.console);
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.tic);
    EXPECT_TRUE(
        Contains(console, "Error 5 moving " + root_ + "/in/" + c.file + " to " + Area("util")));
    EXPECT_TRUE(Has(std::string("in/") + c.tic));
    EXPECT_EQ(c.kind == kLinkToFile || c.kind == kLinkToDirectory,
              fsys::is_symlink(dir_ / "in" / c.file));
    if (c.oldInArea) {
      EXPECT_EQ("old", Read(std::string("util/") + c.file));
    } else {
      EXPECT_FALSE(fsys::exists(fsys::symlink_status(dir_ / "util" / c.file)));
    }
  }
  EXPECT_EQ("inside", Read("in/DIR.ZIP/inside.txt"));
  EXPECT_EQ("secret", Read("outside/secret.txt"));
  EXPECT_EQ(Statistics()[1], "            Total Files:    0  Total Bytes:           0");
}

}  // namespace
}  // namespace quorv::test

namespace quorv::test {
namespace {

// An area whose directory is the inbound itself: its files are already in place, and none of them
// is taken for a duplicate of itself and replaced, set aside or deleted. A Replaces naming a TIC
// that waits there is not followed.
TEST_F(TossTest, AnAreaInTheInboundKeepsWhatWasReceived) {
  for (bool overwrite : {false, true}) {
    SCOPED_TRACE(overwrite);
    Configure({.overwrite = overwrite,
               .badDir = false,
               .moreAreas = {"AREA INBOX", "PATH " + root_ + "/in", "PASSWORD SECRET"}});
    Inbound("A.ZIP", "a");
    Tic("A.TIC", "INBOX", "A.ZIP", "SECRET", {"Replaces b.tic"});
    Inbound("B.ZIP", "bb");
    Tic("B.TIC", "INBOX", "B.ZIP");
    Toss();
    EXPECT_EQ("a", Read("in/A.ZIP"));
    EXPECT_EQ("bb", Read("in/B.ZIP"));
    EXPECT_FALSE(Has("in/A.TIC"));
    EXPECT_FALSE(Has("in/B.TIC"));
    EXPECT_TRUE(Logged("! hh:mm:ss  Ignoring unsafe Replaces value in ticfile A.TIC"));
    EXPECT_TRUE(ContainsRun(log_, {"+ hh:mm:ss  Moved file A.ZIP to " + Area("in"),
                                   "            Area: INBOX         Size: 1"}));
    EXPECT_EQ(Statistics()[1], "            Total Files:    2  Total Bytes:           3");
    fsys::remove(dir_ / "in/A.ZIP");
    fsys::remove(dir_ / "in/B.ZIP");
  }
}

}  // namespace
}  // namespace quorv::test

namespace quorv::test {
namespace {

// A Linux mailer may store a received name with backslashes in it. Joined to the inbound such a
// name leads elsewhere (here through the inbound's tmp directory to a TIC outside the tree, which
// as an orphan would be deleted), so it is not taken for a TIC at all.
TEST_F(TossTest, AnInboundNameWithBackslashesIsLeftAlone) {
  Configure({.orphan = true});
  fsys::create_directories(dir_ / "in/tmp");
  const std::string outside = CrLf({"Area NOPE", "File GONE.ZIP", "Desc precious", "From 1:2/9"});
  WriteFile(dir_ / "keep/V.TIC", outside);
  Inbound("tmp\\..\\..\\keep\\V.TIC", "odd");
  QuorvRun run = Toss();
  EXPECT_EQ(outside, Read("keep/V.TIC"));
  EXPECT_EQ("odd", Read("in/tmp\\..\\..\\keep\\V.TIC"));
  EXPECT_FALSE(Contains(run.console, " DESC: precious"));
  EXPECT_EQ(Statistics()[0], "\xF7 hh:mm:ss  Orphans:        0  Unknown Areas:         0");
}

}  // namespace
}  // namespace quorv::test
