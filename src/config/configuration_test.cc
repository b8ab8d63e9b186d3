/*
 * Feeds small tables of configuration lines, or a QUORV.CFG written to disk, to the reading
 * functions and checks what comes back: stored lines, settings, stop levels, screen rows and log
 * entries. The tests climb from the keyword lookup through the archiver check and the global
 * settings to the whole load, so a fault low down tends to show in the upper tests too. StopLevel
 * turns a stopped run into its level, with 0 for a normal return. Cases in a loop get a test bed
 * of their own, so no screen, log or setting carries over from one to the next. Paths such as "in"
 * and "." are resolved against the current directory, so the bed has to make it the one where
 * MakeDir puts its directories.
 */
#include "config/configuration.h"

#include <gtest/gtest.h>

#include <span>
#include <string>
#include <vector>

#include "config/config_lines.h"
#include "context_test_bed.h"
#include "support/text.h"

namespace quorv {
namespace {

using test::StopLevel;
using test::TestBed;

TEST(ConfigKeywordTest, KeywordsStartInTheFirstColumnInAnyCase) {
  struct Case {
    const char* name;
    ConfigLines lines;
    const char* keyword;
    // The place in the table counted from 1; 0 means that no line starts with the keyword.
    size_t line;
    const char* value;
  };
  // The blank at the end of a keyword is part of what must match. "TICDIR " therefore misses a
  // bare TICDIR, and "TRIBBS " is not taken in by TRIBBS5, while a flag, looked up without a
  // blank, also matches ORPHANS and leaves "S" as its value. These tables never pass through
  // LoadConfigLines, so a comment behind a value has to be cut when the value is read.
  const Case kCases[] = {
      {"lower case", {"ticdir e:\\In"}, "TICDIR ", 1, "e:\\In"},
      {"indented", {" TICDIR e:\\in"}, "TICDIR ", 0, ""},
      {"no blank after the keyword", {"TICDIR"}, "TICDIR ", 0, ""},
      {"only a comment", {"TICDIR ; none yet"}, "TICDIR ", 1, ""},
      {"first line wins", {"GMT 1", "TICDIR /a", "TICDIR /b"}, "TICDIR ", 2, "/a"},
      {"comment and controls cut off", {"QUORV  /srv/q\t ;main"}, "QUORV ", 1, "/srv/q"},
      {"flag with a value", {"ORPHAN NO"}, "ORPHAN", 1, "NO"},
      {"flag as a prefix", {"ORPHANS"}, "ORPHAN", 1, "S"},
      {"valued keyword as a prefix", {"TRIBBS5"}, "TRIBBS ", 0, ""},
      {"empty table", {}, "TICDIR ", 0, ""},
  };
  for (const Case& c : kCases) {
    TestBed bed;
    EXPECT_EQ(FindConfigKeyword(c.lines, c.keyword), c.line) << c.name;
    // With `required` false, an absent keyword and one without a value both give an empty string;
    // only the line found above tells them apart.
    EXPECT_EQ(ConfigKeyword(bed.console, c.lines, c.keyword, false), c.value) << c.name;
  }
}

TEST(ConfigKeywordTest, RequiredKeywordAbsentOrEmptyStopsWithLevelSix) {
  // Two ways lead to the same stop. The empty table, the keyword without its blank and the
  // indented one give no matching line, while "TICDIR   ; later" is found but has nothing left
  // once its comment is cut.
  const ConfigLines kTables[] = {{}, {"TICDIR"}, {"TICDIR   ; later"}, {" TICDIR /in"}};
  for (const ConfigLines& lines : kTables) {
    TestBed bed;
    EXPECT_EQ(StopLevel([&] { ConfigKeyword(bed.console, lines, "TICDIR ", true); }), 6);
    // KeywordMissing ends two lines before it writes, so the message stands in row 3. The blank
    // inside the quotes belongs to the keyword as it was passed in.
    EXPECT_EQ(bed.Screen(),
              (std::vector<std::string>{"", "", "Keyword 'TICDIR ' not found in config file!!"}));
    EXPECT_EQ(bed.console.CellAt(1, 3).attribute, kWhite + kBlink);
    // The colour is set back before the stop is thrown, so that whatever is written afterwards
    // does not blink.
    EXPECT_EQ(bed.console.attribute(), kLightGrey);
  }
}

TEST(LoadConfigLinesTest, StoresEveryLineButCommentsWholeWithItsNumberInTheFile) {
  TestBed bed;
  std::string longLine = "ADDRESS " + std::string(72, 'x') + "TAIL";
  // Reading stops at 256 characters of this line. The other 44 must be dropped and not come back
  // as a line of their own, or the count and the file numbers below would shift.
  std::string tooLong(300, 'y');
  // The line ends are mixed on purpose: CR LF, a lone LF and a lone CR each have to end a line.
  // The empty line is stored, since only comment lines are left out.
  std::string bytes = "; a comment\r\nTICDIR /in\r\n\r\n ; a comment after blanks\nPASSWORD AB;CD\n"
                      "MAILDIR ;x\r" + longLine +
                      "\r\n" + tooLong + "\r\n";
  // A long file is read whole: the area at its end must not be lost.
  for (int i = 0; i < 900; ++i) bytes += "\r\n";
  bytes += "AREA LAST\r\n";
  test::WriteFile(bed.dir / "QUORV.CFG", bytes);

  ConfigLines lines;
  // The name is given in lower case though the file is QUORV.CFG: opening has to ignore case on a
  // host whose file system does not.
  ASSERT_TRUE(LoadConfigLines("quorv.cfg", &lines));
  // The file has 909 lines: 8 up to the overlong one, 900 empty ones and the AREA line. Two are
  // comments, which leaves 907.
  ASSERT_EQ(lines.size(), 907u);
  EXPECT_EQ(lines[0], "TICDIR /in");
  EXPECT_EQ(lines[1], "");
  // A ";" inside a word begins no comment; one after a blank does, and is not stored.
  EXPECT_EQ(lines[2], "PASSWORD AB;CD");
  // Only the text from the ";" on is cut. The blank before it stays, and so the line still matches
  // "MAILDIR " and counts as a keyword without a value instead of a missing one.
  EXPECT_EQ(lines[3], "MAILDIR ");
  EXPECT_EQ(lines[4], longLine);
  // One character more than a line may have, so that loading can refuse it.
  EXPECT_EQ(lines[5], tooLong.substr(0, kMaxConfigLine + 1));
  EXPECT_EQ(lines[906], "AREA LAST");
  // The comments in lines 1 and 4 are not stored, so stored line n is line n + 1 of the file up
  // to the second, and line n + 2 after it.
  EXPECT_EQ(lines.FileLineNumber(1), 2u);
  EXPECT_EQ(lines.FileLineNumber(3), 5u);
  EXPECT_EQ(lines.FileLineNumber(6), 8u);
  EXPECT_EQ(lines.FileLineNumber(907), 909u);
  EXPECT_EQ(lines.FileLineNumber(908), 0u);

  ConfigLines none;
  EXPECT_FALSE(LoadConfigLines("MISSING.CFG", &none));
}

TEST(CheckArchiverCommandTest, FindsTheProgramAndNamesTheDescriptionFiles) {
  struct Case {
    const char* name;
    std::vector<std::string> files;  // under the drive's directory
    std::string command;
    std::string result;  // empty: level 10
  };
  // The name is tried as written, then with .EXE, then with .COM. A hit as written keeps the
  // command's own case; a hit with an extension is built from the upper-cased word. The double
  // blank after .EXE or .COM is one added with the extension and one still leading the remainder.
  // !1! stays in the command, and only the first !2! is replaced.
  const Case kCases[] = {
      {"only the EXE",
       {"UTIL/PKUNZIP.EXE"},
       "E:\\UTIL\\PKUNZIP -o !1! !2! /x",
       "E:\\UTIL\\PKUNZIP.EXE  -o !1! FILE_ID.DIZ DESC.SDI /x"},
      {"only the COM",
       {"UTIL/PKUNZIP.COM"},
       "e:\\util\\pkunzip !1! !2!",
       "E:\\UTIL\\PKUNZIP.COM  !1! FILE_ID.DIZ DESC.SDI"},
      {"the bare name first, as written",
       {"UTIL/PKUNZIP", "UTIL/PKUNZIP.EXE"},
       "e:\\util\\pkunzip -o !1! !2!",
       "e:\\util\\pkunzip -o !1! FILE_ID.DIZ DESC.SDI"},
      {"only the first !2!",
       {"UTIL/ARJ.EXE"},
       "E:\\UTIL\\ARJ e !1! !2! !2!",
       "E:\\UTIL\\ARJ.EXE  e !1! FILE_ID.DIZ DESC.SDI !2!"},
      {"no !2!", {"UTIL/PKUNZIP.EXE"}, "E:\\UTIL\\PKUNZIP -o !1!", ""},
      {"no !1!", {"UTIL/PKUNZIP.EXE"}, "E:\\UTIL\\PKUNZIP -o !2!", ""},
      {"no program", {"UTIL/PKZIP.EXE"}, "E:\\UTIL\\PKUNZIP !1! !2!", ""},
      {"the DOS search path is not searched", {}, "PKUNZIP !1! !2!", ""},
  };
  for (const Case& c : kCases) {
    TestBed bed;
    // Points drive E: at the temporary directory, so that E:\UTIL\PKUNZIP is looked for as
    // UTIL/PKUNZIP in there.
    test::ScopedEnv drive("QUORV_DRIVE_E", bed.dir.str());
    // Empty files are enough, because the check asks only whether the program exists and does not
    // run it.
    for (const std::string& f : c.files) test::WriteFile(bed.dir / f, "");
    // The check rewrites its argument in place, so it works on a copy of the table's command.
    std::string command = c.command;
    int level = StopLevel([&] { CheckArchiverCommand(command); });
    if (c.result.empty()) {
      EXPECT_EQ(level, 10) << c.name;
    } else {
      EXPECT_EQ(level, 0) << c.name;
      EXPECT_EQ(command, c.result) << c.name;
    }
  }
}

TEST(CheckArchiverCommandTest, LinuxProgramIsFoundThoughTheWordIsUpperCased) {
  TestBed bed;
  test::WriteFile(bed.dir / "bin" / "unzip", "");
  std::string command = bed.dir.str() + "/bin/unzip -o -j -C !1! !2!";
  EXPECT_EQ(StopLevel([&] { CheckArchiverCommand(command); }), 0);
  // The upper-cased word serves only for the lookup. The command must keep the path as written,
  // since running it on Linux depends on the case; the option -C keeps its case as well.
  EXPECT_EQ(command, bed.dir.str() + "/bin/unzip -o -j -C !1! FILE_ID.DIZ DESC.SDI");
}

TEST(ReadGlobalSettingsTest, EverySettingOfAFullConfiguration) {
  TestBed bed;
  bed.MakeDir("in");
  bed.MakeDir("prog");
  bed.MakeDir("mail");
  bed.MakeDir("bbs");
  test::WriteFile(bed.dir / "bin" / "unzip", "");
  const std::string d = bed.dir.str();
  // The directories are made in lower case and two are written here as /Mail and /In/, so the
  // existence check has to ignore case. TRIBBS and TRIBBS5 stand together to show that neither is
  // read as the other, and BADDIR names a directory that was not made, which must not end the run.
  const ConfigLines lines = {
      "ADDRESS 2:250/1.0@fidonet",
      "MAILDIR " + d + "/Mail",
      "TICDIR " + d + "/In/",
      "QUORV " + d + "/prog",
      "TRIBBS " + d + "/bbs",
      "ZIP " + d + "/bin/unzip -o !1! !2!",
      "ORPHAN",
      "BADDIR " + d + "/nobad",
      "ADDUPLOAD",
      "TRIBBS5",
      "GMT -5",
      "MAILSTATUS hold",
      "checkcrc",
      "SECURE yes",
  };
  bed.config.settings = ReadGlobalSettings(bed.console, bed.log, lines);
  const Settings& s = bed.config.settings;
  EXPECT_EQ(s.address, "2:250/1.0@fidonet");
  // Directories keep the case they were written in and end with their separator.
  EXPECT_EQ(s.mailDir, d + "/Mail/");
  EXPECT_EQ(s.ticDir, d + "/In/");
  EXPECT_EQ(s.quorvDir, d + "/prog/");
  EXPECT_EQ(s.tribbsDir, d + "/bbs/");
  EXPECT_EQ(s.Archiver(ArchiverKeyword::kZip), d + "/bin/unzip -o !1! FILE_ID.DIZ DESC.SDI");
  // An archiver keyword that has no line leaves an empty command and is no error.
  EXPECT_EQ(s.Archiver(ArchiverKeyword::kArj), "");
  EXPECT_TRUE(s.orphan);
  EXPECT_EQ(s.badDir, "") << "a missing BADDIR is dropped";
  EXPECT_TRUE(s.addUpload);
  EXPECT_FALSE(s.overwrite);
  EXPECT_TRUE(s.tribbs5);
  EXPECT_EQ(s.gmt, -5);
  EXPECT_EQ(s.mailStatus, Flavour::kHold);
  EXPECT_TRUE(s.checkCrc);
  EXPECT_TRUE(s.secure);
  EXPECT_FALSE(s.skipSeen);
}

// Every flag reads its value alike: NO, OFF, FALSE or 0 (any case) turns it off; the flag alone
// or with YES, ON, TRUE or 1 turns it on; any other text leaves it on and is reported.
TEST(ReadGlobalSettingsTest, EveryFlagIsOffAfterNoAndReportsAValueItDoesNotKnow) {
  struct Flag {
    const char* keyword;
    bool Settings::*setting;
  };
  // These pairs are written out apart from the table the program reads, so a keyword tied to the
  // wrong setting there shows up here. A new flag is tested only once it is added to this list.
  const Flag kFlags[] = {
      {"ORPHAN", &Settings::orphan},       {"ADDUPLOAD", &Settings::addUpload},
      {"OVERWRITE", &Settings::overwrite}, {"TRIBBS5", &Settings::tribbs5},
      {"CHECKCRC", &Settings::checkCrc},   {"SKIPSEEN", &Settings::skipSeen},
      {"SECURE", &Settings::secure},       {"LINKPW", &Settings::linkPw},
  };
  struct Value {
    const char* text;  // after the keyword
    bool on;
    const char* reported;  // the value the log names, or none
  };
  // The value is compared as a whole, after its comment is cut and without regard to case: "NO
  // WAY" is not NO, so the flag stays on and the text is reported as it was written. "S" joins the
  // keyword to make, for instance, ORPHANS, which still matches as a prefix. A tab separates as
  // well as a blank does.
  const Value kValues[] = {
      {"", true, nullptr},
      {" NO", false, nullptr},
      {" no", false, nullptr},
      {"  Off ; for now", false, nullptr},
      {" FALSE", false, nullptr},
      {"\t0", false, nullptr},
      {" yes", true, nullptr},
      {" On", true, nullptr},
      {" true", true, nullptr},
      {" 1", true, nullptr},
      {" ; a comment", true, nullptr},
      {" maybe", true, "maybe"},
      {"S", true, "S"},
      {" NO WAY", true, "NO WAY"},
  };
  for (const Flag& flag : kFlags) {
    for (const Value& value : kValues) {
      const std::string line = std::string(flag.keyword) + value.text;
      SCOPED_TRACE(line);
      TestBed bed;
      bed.MakeDir("in");
      // A later line of the same flag does not count: the first one decides.
      bed.config.settings = ReadGlobalSettings(bed.console, bed.log,
                                               {"TICDIR in", "QUORV .", "", line, flag.keyword});
      EXPECT_EQ(bed.config.settings.*flag.setting, value.on);
      std::vector<std::string> log;
      // Without a reported value the expected log stays empty, so a known value that was logged by
      // mistake fails the test too.
      if (value.reported != nullptr) {
        log = {"! 09:05:03  " + std::string(flag.keyword) +
                   " in line 4 of the configuration: unknown value '" + value.reported +
                   "', taken as on",
               "            NO, OFF, FALSE or 0 after a flag turns it off."};
      }
      EXPECT_EQ(bed.LogLines(), log);
    }
  }
}

// DUPEDAYS takes a number of days; anything else keeps no store and is said in the log.
TEST(ReadGlobalSettingsTest, DupeDaysValues) {
  struct Case {
    const char* line;
    int32_t days;
    bool logged;
  };
  // The limits are tried on both sides: 3650 is taken and 3651 is not. DUPEDAYS 0 and a refused
  // value both end as 0 days, and only the log tells them apart. A line with no number after the
  // keyword is reported as well, because it asks for a store that it does not get.
  const Case kCases[] = {
      {"DUPEDAYS 30", 30, false},        {"DUPEDAYS 0", 0, false},   {"DUPEDAYS 3650", 3650, false},
      {"dupedays 7 ; a week", 7, false}, {"DUPEDAYS 3651", 0, true}, {"DUPEDAYS -1", 0, true},
      {"DUPEDAYS thirty", 0, true},      {"DUPEDAYS ", 0, true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.line);
    TestBed bed;
    bed.MakeDir("in");
    bed.config.settings =
        ReadGlobalSettings(bed.console, bed.log, {"TICDIR in", "QUORV .", c.line});
    EXPECT_EQ(bed.config.settings.dupeDays, c.days);
    std::vector<std::string> log;
    if (c.logged) {
      log = {"! 09:05:03  DUPEDAYS in line 3 of the configuration: '" +
                 KeywordValue("DUPEDAYS ", c.line) + "' is no number of days from 0 to 3650",
             "            No tossed file is remembered."};
    }
    EXPECT_EQ(bed.LogLines(), log);
  }
}

TEST(ReadFlagTest, NamesTheLineOfTheFileThatSetsTheFlag) {
  TestBed bed;
  test::WriteFile(bed.dir / "QUORV.CFG", test::CrLf({"; comment", "OVERWRITE", "; comment",
                                                     "ORPHAN perhaps", "SECURE off"}));
  ConfigLines lines;
  ASSERT_TRUE(LoadConfigLines("QUORV.CFG", &lines));
  FlagSetting orphan = ReadFlag(lines, "ORPHAN");
  EXPECT_TRUE(orphan.on);
  EXPECT_EQ(orphan.fileLineNumber, 4u);
  EXPECT_EQ(orphan.unknownValue, "perhaps");
  FlagSetting overwrite = ReadFlag(lines, "OVERWRITE");
  EXPECT_TRUE(overwrite.on);
  EXPECT_EQ(overwrite.fileLineNumber, 2u);
  EXPECT_FALSE(overwrite.unknownValue);
  FlagSetting secure = ReadFlag(lines, "SECURE");
  EXPECT_FALSE(secure.on);
  EXPECT_EQ(secure.fileLineNumber, 5u);
  FlagSetting absent = ReadFlag(lines, "TRIBBS5");
  EXPECT_FALSE(absent.on);
  EXPECT_EQ(absent.fileLineNumber, 0u);
}

TEST(ReadGlobalSettingsTest, GmtAndMailStatusValues) {
  struct Case {
    const char* line;
    int32_t gmt;
    Flavour mailStatus;
    bool gmtGiven;  // else the stamps are taken in UTC from the system's time zone
  };
  const Flavour kNormal = Flavour::kNormal;
  // `gmtGiven` tells whether a "GMT " line exists, not whether its value is usable: "GMT abc"
  // counts as given with offset 0, while a bare GMT lacks the blank and is not found. Offsets run
  // from -23 to 23, and anything outside becomes 0 instead of the nearest limit. DIRECT is a
  // flavour the parser knows, but as MAILSTATUS it has to come out as normal.
  const Case kCases[] = {
      {"GMT abc", 0, kNormal, true},
      {"GMT 5", 5, kNormal, true},
      {"GMT -5", -5, kNormal, true},
      {"GMT 23", 23, kNormal, true},
      {"GMT -23", -23, kNormal, true},
      {"GMT 99", 0, kNormal, true},
      {"GMT 70000", 0, kNormal, true},
      {"GMT 0", 0, kNormal, true},
      {"GMT", 0, kNormal, false},
      {"MAILSTATUS hold", 0, Flavour::kHold, false},
      {"MAILSTATUS Crash", 0, Flavour::kCrash, false},
      {"MAILSTATUS direct", 0, kNormal, false},
  };
  for (const Case& c : kCases) {
    TestBed bed;
    bed.MakeDir("in");
    bed.config.settings =
        ReadGlobalSettings(bed.console, bed.log, {"TICDIR in", "QUORV .", c.line});
    EXPECT_EQ(bed.config.settings.gmt, c.gmt) << c.line;
    EXPECT_EQ(bed.config.settings.mailStatus, c.mailStatus) << c.line;
    EXPECT_EQ(bed.config.settings.gmtGiven, c.gmtGiven) << c.line;
  }
}

TEST(ReadGlobalSettingsTest, StopsAtTheFirstBadSetting) {
  struct Case {
    const char* name;
    ConfigLines lines;
    int level;
  };
  // The first failing check decides the level, and the order of the checks is the reader's own,
  // not that of the lines. Level 6 is a missing required keyword, 3 a directory that does not
  // exist and 10 an unusable archiver command. A ZIP line without !2! is refused before its
  // program is looked for.
  const Case kCases[] = {
      {"only comments were in the file", {}, 6},
      {"TICDIR missing", {"QUORV ."}, 6},
      {"QUORV missing", {"TICDIR in"}, 6},
      {"TICDIR not a directory", {"TICDIR nothere", "QUORV ."}, 3},
      {"QUORV not a directory", {"TICDIR in", "QUORV nothere"}, 3},
      {"MAILDIR not a directory", {"MAILDIR nothere", "TICDIR in", "QUORV ."}, 3},
      {"TRIBBS not a directory", {"TICDIR in", "QUORV .", "TRIBBS nothere"}, 3},
      // MAILDIR is checked before TICDIR is looked for.
      {"bad MAILDIR before missing TICDIR", {"MAILDIR nothere"}, 3},
      {"ZIP without !2!", {"TICDIR in", "QUORV .", "ZIP unzip !1!"}, 10},
      {"ZIP program missing", {"TICDIR in", "QUORV .", "ZIP nothere !1! !2!"}, 10},
      {"a good minimum", {"TICDIR in", "QUORV ."}, 0},
  };
  for (const Case& c : kCases) {
    TestBed bed;
    bed.MakeDir("in");
    EXPECT_EQ(
        StopLevel([&] { bed.config.settings = ReadGlobalSettings(bed.console, bed.log, c.lines); }),
        c.level)
        << c.name;
  }
}

TEST(ReadGlobalSettingsTest, OutboundIsAnExistingDirectoryLikeMaildir) {
  TestBed bed;
  bed.MakeDir("in");
  bed.MakeDir("outb");
  bed.config.settings = ReadGlobalSettings(
      bed.console, bed.log, {"TICDIR in", "QUORV .", "OUTBOUND " + bed.dir.str() + "/Outb"});
  EXPECT_EQ(bed.config.settings.outbound, bed.dir.str() + "/Outb/");
  TestBed unset;
  unset.MakeDir("in");
  unset.config.settings = ReadGlobalSettings(unset.console, unset.log, {"TICDIR in", "QUORV ."});
  EXPECT_EQ(unset.config.settings.outbound, "");
  // QUORV is left out here as well. Level 3 instead of 6 shows that OUTBOUND is checked before the
  // required QUORV is looked for.
  EXPECT_EQ(StopLevel([&] {
              unset.config.settings =
                  ReadGlobalSettings(unset.console, unset.log, {"TICDIR in", "OUTBOUND nothere"});
            }),
            3);
}

TEST(LoadConfigurationTest, MissingFileStopsWithLevelTwo) {
  TestBed bed;
  EXPECT_EQ(
      StopLevel([&] { bed.config = LoadConfiguration(bed.console, bed.log, "QUORV.CFG", false); }),
      2);
  EXPECT_EQ(
      bed.Screen(),
      (std::vector<std::string>{"\xFE Opening the configuration file...Error!! File not found!!"}));
}

// A line is read whole up to 255 characters; a longer one stops the load, named by its number in
// the file, before anything of it is taken. Comment lines are not stored and may be of any length.
TEST(LoadConfigurationTest, ALineLongerThanTheProgramHoldsIsRefusedByItsNumber) {
  struct Case {
    const char* name;
    size_t length;  // of the ZIP line
    int level;
  };
  const Case kCases[] = {{"255 characters", 255, 0}, {"256 characters", 256, 6}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    TestBed bed;
    bed.MakeDir("in");
    test::WriteFile(bed.dir / "bin" / "unzip", "");
    std::string zip = "ZIP " + bed.dir.str() + "/bin/unzip -o !1! !2! ";
    // Fills the line up to exactly the wanted length. The fixed parts take 26 characters, so the
    // temporary directory's path may have at most 229, or the unsigned subtraction wraps around.
    const std::string tail(c.length - zip.size(), 'x');
    zip += tail;
    test::WriteFile(bed.dir / "QUORV.CFG",
                    test::CrLf({"; " + std::string(400, 'c'), "TICDIR in", "QUORV .", zip}));
    // The comment in the file's first line has 402 characters and must not be refused. ZIP is the
    // third stored line but the fourth of the file, and the message has to say 4.
    EXPECT_EQ(StopLevel([&] {
                bed.config = LoadConfiguration(bed.console, bed.log, "QUORV.CFG", false);
              }),
              c.level);
    if (c.level == 0) {
      // The limit holds for the line as written, not for the finished command. Of the 255
      // characters, 251 follow "ZIP ", and putting the two file names in place of !2! adds 17, so
      // a command of 268 characters must come through uncut.
      EXPECT_TRUE(bed.config.settings.Archiver(ArchiverKeyword::kZip).ends_with("DESC.SDI " + tail))
          << "the command is whole";
      EXPECT_EQ(bed.LogLines(), std::vector<std::string>{});
      continue;
    }
    // The stop leaves LoadConfiguration before it returns a value, so the assignment never happens
    // and the bed keeps the configuration it began with.
    EXPECT_EQ(bed.config.settings.ticDir, "") << "nothing of the file is taken";
    EXPECT_EQ(bed.Screen(),
              (std::vector<std::string>{"\xFE Opening the configuration file...", "",
                                        "Line 4 of the configuration file is longer than 255 "
                                        "characters!!",
                                        "Nothing is cut: shorten the line."}));
    EXPECT_EQ(bed.console.CellAt(1, 3).attribute, kWhite + kBlink);
    EXPECT_EQ(bed.LogLines(),
              (std::vector<std::string>{
                  "! 09:05:03  Line 4 of the configuration file is longer than 255 characters",
                  "            Nothing is cut: shorten the line."}));
  }
}

// Files sent on need this system's address and a directory a mailer reads. When an area has
// downlinks, or a hatch is asked for, a configuration without them is refused with the level of
// a missing keyword.
TEST(LoadConfigurationTest, SendingNeedsAnAddressAndMaildirOrOutbound) {
  struct Case {
    const char* name;
    std::vector<std::string> lines;
    bool hatch;
    int level;
    std::vector<std::string> screen;  // after the opening line and the empty one
  };
  const std::vector<std::string> kAddressMissing = {
      "Keyword 'ADDRESS ' not found in config file!!",
      "Area FIDO has downlinks (SENDTO): files go out from this system's ADDRESS."};
  const std::vector<std::string> kMailMissing = {
      "Keywords 'MAILDIR ' and 'OUTBOUND ' not found in config file!!",
      "Area FIDO has downlinks (SENDTO): files go out through MAILDIR or OUTBOUND."};
  // The first area has no downlinks and the second has, so each area has to be looked at, and the
  // message must name the one that sends.
  const std::string kDownlinks[] = {"AREA LOCAL",     "PASSTHRU", "PASSWORD x", "AREA FIDO",
                                    "SENDTO 2:250/2", "PASSTHRU", "PASSWORD y"};
  // An uplink alone does not make a run that sends: only SENDTO or a hatch asks for the address
  // and the mail directory.
  const std::string kNoDownlinks[] = {"AREA LOCAL", "UPLINK 2:250/0", "PASSTHRU", "PASSWORD x"};
  // Takes the first list by value and returns it extended, so the shared lists stay unchanged. The
  // span lets arrays and vectors alike be appended.
  auto with = [](std::vector<std::string> lines, std::span<const std::string> more) {
    lines.insert(lines.end(), more.begin(), more.end());
    return lines;
  };
  // ADDRESS is checked first, so a configuration that lacks everything reports only that. "ADDRESS
  // ; later" has no value and counts as missing. With neither downlinks nor a hatch, nothing is
  // required.
  const Case kCases[] = {
      {"downlinks, nothing to send with", with({}, kDownlinks), false, 6, kAddressMissing},
      {"downlinks without ADDRESS", with({"MAILDIR mail"}, kDownlinks), false, 6, kAddressMissing},
      {"an empty ADDRESS", with({"ADDRESS ; later", "OUTBOUND outb"}, kDownlinks), false, 6,
       kAddressMissing},
      {"downlinks without MAILDIR or OUTBOUND", with({"ADDRESS 2:250/1"}, kDownlinks), false, 6,
       kMailMissing},
      {"downlinks with MAILDIR",
       with({"ADDRESS 2:250/1", "MAILDIR mail"}, kDownlinks),
       false,
       0,
       {}},
      {"downlinks with OUTBOUND",
       with({"ADDRESS 2:250/1", "OUTBOUND outb"}, kDownlinks),
       false,
       0,
       {}},
      {"a toss without downlinks", with({}, kNoDownlinks), false, 0, {}},
      {"a hatch without ADDRESS",
       with({"MAILDIR mail"}, kNoDownlinks),
       true,
       6,
       {"Keyword 'ADDRESS ' not found in config file!!",
        "A hatch sends files out from this system's ADDRESS."}},
      {"a hatch without MAILDIR or OUTBOUND",
       with({"ADDRESS 2:250/1"}, kNoDownlinks),
       true,
       6,
       {"Keywords 'MAILDIR ' and 'OUTBOUND ' not found in config file!!",
        "A hatch sends files out through MAILDIR or OUTBOUND."}},
      {"a hatch with both", with({"ADDRESS 2:250/1", "OUTBOUND outb"}, kNoDownlinks), true, 0, {}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    TestBed bed;
    bed.MakeDir("in");
    bed.MakeDir("mail");
    bed.MakeDir("outb");
    // TICDIR and QUORV go in front of every case, so that the global settings are accepted and a
    // refusal can come only from what the case itself leaves out.
    test::WriteFile(bed.dir / "QUORV.CFG", test::CrLf(with({"TICDIR in", "QUORV ."}, c.lines)));
    EXPECT_EQ(StopLevel([&] {
                bed.config = LoadConfiguration(bed.console, bed.log, "QUORV.CFG", c.hatch);
              }),
              c.level);
    std::vector<std::string> screen = {"\xFE Opening the configuration file..."};
    std::vector<std::string> log;
    if (!c.screen.empty()) {
      screen = with(screen, std::vector<std::string>{""});
      screen = with(screen, c.screen);
      // The log has the same words as the screen without the closing "!!", hence the two
      // characters taken off. The twelve blanks are as wide as the mark and time before the entry,
      // so the reason lines up under its text.
      log = {"! 09:05:03  " + c.screen[0].substr(0, c.screen[0].size() - 2),
             "            " + c.screen[1]};
    }
    EXPECT_EQ(bed.Screen(), screen);
    EXPECT_EQ(bed.LogLines(), log);
  }
}

TEST(LoadConfigurationTest, ReadsSettingsAreasAndNodes) {
  TestBed bed;
  bed.MakeDir("in");
  bed.MakeDir("files/util");
  test::WriteFile(
      bed.dir / "QUORV.CFG",
      test::CrLf({"TICDIR in", "QUORV .", "NODE 2:250/12 crash SECRET", "AREA util",
                  "; the comment does not break the block", "PATH files/util", "PASSWORD pw"}));
  bed.config = LoadConfiguration(bed.console, bed.log, "QUORV.CFG", false);
  // "in" has no separator of its own and gets a backslash, while paths written with "/" end in
  // "/".
  EXPECT_EQ(bed.config.settings.ticDir, "in\\");
  ASSERT_EQ(bed.config.areas.size(), 1u);
  // An area's path comes back in upper case, unlike the directories of the global settings, which
  // keep theirs.
  EXPECT_EQ(bed.config.areas[0].path, "FILES/UTIL/");
  EXPECT_EQ(bed.config.nodes.NodePassword("2:250/12"), "SECRET");
  // An accepted configuration adds nothing to the screen after the opening text.
  EXPECT_EQ(bed.Screen(), (std::vector<std::string>{"\xFE Opening the configuration file..."}));
}

}  // namespace
}  // namespace quorv
