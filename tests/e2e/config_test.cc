// Loading QUORV.CFG as a sysop meets it: each configuration error with its console lines, its log
// and its exit status, and good configurations written in POSIX and in DOS style.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "e2e/e2e_util.h"

namespace quorv::test {
namespace {

// Runs the built program in a fresh temporary directory for each case, against a configuration
// written there, and compares its exit status, console, log and the files it leaves with what the
// case expects. Tests with several variants keep them as rows of a local table; paths are written
// with "%D" and filled in by InDir just before the file is written or the output compared. The
// error tests also show that the waiting work stays untouched, while the loading tests judge a
// good configuration by its effects on disk. The opening message ends without a line break, so a
// result such as "Success!" is matched on the same console line.
const std::string kOpening = "\xE2\x96\xA0 Opening the configuration file...";

// "%D" in a line stands for the temporary directory.
std::vector<std::string> InDir(const std::vector<std::string>& lines, const std::string& dir) {
  std::vector<std::string> result;
  // Taken by value because the replacement is made in place; the caller's table stays as written
  // and can be expanded again for another directory.
  for (std::string line : lines) {
    // Searches from the start again after each replacement, so a line with several "%D" is filled
    // in completely. The loop ends only when none is left, so `dir` itself must not contain "%D".
    for (size_t at; (at = line.find("%D")) != std::string::npos;) line.replace(at, 2, dir);
    result.push_back(line);
  }
  return result;
}

// The closing lines of the log when nothing was tossed: each counter is 0. The mark before the
// time is the single byte \xF7, unlike the three-byte UTF-8 mark in kOpening, so the log has to be
// compared as bytes.
const std::vector<std::string> kStatistics = {
    "\xF7 hh:mm:ss  Orphans:        0  Unknown Areas:         0",
    "            Total Files:    0  Total Bytes:           0",
};

// Each row breaks the configuration in its own way and gives the level, the console lines and the
// log that must follow. A TIC and its file wait in TICDIR during each run, so a run that went on
// past the error would show on disk as well as in the status.
TEST(ConfigTest, EachConfigurationErrorEndsWithItsLevel) {
  struct Case {
    const char* name;
    std::vector<std::string> config;  // none: no QUORV.CFG at all
    int level;
    // Must appear as consecutive lines, but other lines may stand before and after them; a row can
    // therefore begin at the first line that matters to it.
    std::vector<std::string> console;  // a run of lines, from the opening message on
    // Compared in full, unlike the console: an extra, missing or reordered entry fails the row.
    std::vector<std::string> log;      // the entries after the run header, before the statistics
  };
  const std::vector<std::string> kGlobals = {"TICDIR %D/in", "QUORV %D/prog"};
  auto with = [&](std::vector<std::string> more) {
    std::vector<std::string> lines = kGlobals;
    lines.insert(lines.end(), more.begin(), more.end());
    return lines;
  };
  const Case kCases[] = {
      {"no configuration file",
       {},
       2,
       {kOpening + "Error!! File not found!!"},
       {"* hh:mm:ss  Quorvex halted with an errorlevel of 2.",
        "* hh:mm:ss  Invalid parameter - Configuration file not found!"}},
      {"TICDIR names a missing directory",
       {"TICDIR %D/nothere", "QUORV %D/prog"},
       3,
       {kOpening, "", "Quorvex halted with an errorlevel of 3.",
        "Invalid path in the configuration file!",
        "TICDIR in line 1 names no existing directory: %D/nothere"},
       {"* hh:mm:ss  Quorvex halted with an errorlevel of 3.",
        "* hh:mm:ss  Invalid path in the configuration file!",
        "            TICDIR in line 1 names no existing directory: %D/nothere"}},
      {"QUORV, MAILDIR and OUTBOUND name missing directories: the first read is named",
       {"TICDIR %D/in", "QUORV %D/prgo", "OUTBOUND %D/outbnd", "MAILDIR %D/mial"},
       3,
       {"Invalid path in the configuration file!",
        "MAILDIR in line 4 names no existing directory: %D/mial"},
       {"* hh:mm:ss  Quorvex halted with an errorlevel of 3.",
        "* hh:mm:ss  Invalid path in the configuration file!",
        "            MAILDIR in line 4 names no existing directory: %D/mial"}},
      {"QUORV names a missing directory",
       {"TICDIR %D/in", "", "QUORV %D/prgo"},
       3,
       {"Invalid path in the configuration file!",
        "QUORV in line 3 names no existing directory: %D/prgo"},
       {"* hh:mm:ss  Quorvex halted with an errorlevel of 3.",
        "* hh:mm:ss  Invalid path in the configuration file!",
        "            QUORV in line 3 names no existing directory: %D/prgo"}},
      {"an area directory is missing",
       with({"AREA UTIL", "PATH files/none", "PASSWORD x"}),
       3,
       {kOpening + "Invalid path -> FILES/NONE/", "", "", "Quorvex halted with an errorlevel of 3.",
        "Invalid path in the configuration file!",
        "Area UTIL: PATH in line 4 names no existing directory: files/none"},
       {"! hh:mm:ss  Invalid path in areas def. -> FILES/NONE/",
        "* hh:mm:ss  Quorvex halted with an errorlevel of 3.",
        "* hh:mm:ss  Invalid path in the configuration file!",
        "            Area UTIL: PATH in line 4 names no existing directory: files/none"}},
      {"an area without PATH or PASSTHRU",
       with({"AREA UTIL", "", "PASSWORD x"}),
       5,
       {kOpening + "problems with areas - unable to find either",
        "a PATH or PASSTHRU keyword in the UTIL definition.", "", "",
        "Quorvex halted with an errorlevel of 5.",
        "Problems with the areas in the configuration file!",
        "Unable to find PATH or PASSTHRU keyword."},
       {"* hh:mm:ss  Quorvex halted with an errorlevel of 5.",
        "* hh:mm:ss  Problems with the areas in the configuration file!",
        "            Unable to find PATH or PASSTHRU keyword.",
        "            Area UTIL: no PATH or PASSTHRU in line 4, where the block needs it"}},
      {"TICDIR missing",
       {"; only QUORV", "QUORV %D/prog"},
       6,
       {kOpening, "", "Keyword 'TICDIR ' not found in config file!!", "", "",
        "Quorvex halted with an errorlevel of 6.", "Keyword not found in the configuration file!"},
       {"* hh:mm:ss  Quorvex halted with an errorlevel of 6.",
        "* hh:mm:ss  Keyword not found in the configuration file!",
        "            No line of the configuration starts with TICDIR."}},
      {"QUORV without a value",
       {"TICDIR %D/in", "QUORV  ; to be filled in"},
       6,
       {"Keyword 'QUORV ' not found in config file!!", "", "",
        "Quorvex halted with an errorlevel of 6.", "Keyword not found in the configuration file!"},
       {"* hh:mm:ss  Quorvex halted with an errorlevel of 6.",
        "* hh:mm:ss  Keyword not found in the configuration file!",
        "            QUORV in line 2 has no value."}},
      {"ZIP without !2!",
       with({"ZIP %D/bin/unzip -o !1!"}),
       10,
       {kOpening, "", "Quorvex halted with an errorlevel of 10.", "",
        "Error with compression commands in the configuration file.",
        "ZIP in line 3: !1! (the archive) and !2! (the description files) are needed.",
        "For example: ZIP /usr/bin/unzip -o -j !1! !2!"},
       {"* hh:mm:ss  Quorvex halted with an errorlevel of 10.",
        "* hh:mm:ss  Error with compression commands in the configuration file.",
        "            ZIP in line 3: !1! (the archive) and !2! (the description files) are needed.",
        "            For example: ZIP /usr/bin/unzip -o -j !1! !2!"}},
      {"ZIP program missing",
       with({"ZIP %D/bin/nothere -o !1! !2!"}),
       10,
       {kOpening, "", "Quorvex halted with an errorlevel of 10.", "",
        "Error with compression commands in the configuration file.",
        "ZIP in line 3: the program %D/bin/nothere does not exist.",
        "Install it, or correct the path."},
       {"* hh:mm:ss  Quorvex halted with an errorlevel of 10.",
        "* hh:mm:ss  Error with compression commands in the configuration file.",
        "            ZIP in line 3: the program %D/bin/nothere does not exist.",
        "            Install it, or correct the path."}},
      {"an area with downlinks and no ADDRESS",
       with({"MAILDIR %D/mail", "AREA UTIL", "SENDTO 2:250/2", "PATH %D/files", "PASSWORD x"}),
       6,
       {kOpening, "", "Keyword 'ADDRESS ' not found in config file!!",
        "Area UTIL has downlinks (SENDTO): files go out from this system's ADDRESS.", "", "",
        "Quorvex halted with an errorlevel of 6.", "Keyword not found in the configuration file!"},
       {"! hh:mm:ss  Keyword 'ADDRESS ' not found in config file",
        "            Area UTIL has downlinks (SENDTO): files go out from this system's ADDRESS.",
        "* hh:mm:ss  Quorvex halted with an errorlevel of 6.",
        "* hh:mm:ss  Keyword not found in the configuration file!"}},
      {"an area with downlinks and neither MAILDIR nor OUTBOUND",
       with({"ADDRESS 2:250/1", "AREA UTIL", "SENDTO 2:250/2", "PATH %D/files", "PASSWORD x"}),
       6,
       {kOpening, "", "Keywords 'MAILDIR ' and 'OUTBOUND ' not found in config file!!",
        "Area UTIL has downlinks (SENDTO): files go out through MAILDIR or OUTBOUND.", "", "",
        "Quorvex halted with an errorlevel of 6.", "Keyword not found in the configuration file!"},
       {"! hh:mm:ss  Keywords 'MAILDIR ' and 'OUTBOUND ' not found in config file",
        "            Area UTIL has downlinks (SENDTO): files go out through MAILDIR or OUTBOUND.",
        "* hh:mm:ss  Quorvex halted with an errorlevel of 6.",
        "* hh:mm:ss  Keyword not found in the configuration file!"}},
      {"a line longer than 255 characters",
       with({"; the next line is too long", "AREA UTIL", "SENDTO " + std::string(249, '2'),
             "PATH %D/files", "PASSWORD x"}),
       6,
       {kOpening, "", "Line 5 of the configuration file is longer than 255 characters!!",
        "Nothing is cut: shorten the line.", "", "", "Quorvex halted with an errorlevel of 6.",
        "Keyword not found in the configuration file!"},
       {"! hh:mm:ss  Line 5 of the configuration file is longer than 255 characters",
        "            Nothing is cut: shorten the line.",
        "* hh:mm:ss  Quorvex halted with an errorlevel of 6.",
        "* hh:mm:ss  Keyword not found in the configuration file!"}},
      {"an area without PASSWORD",
       with({"AREA UTIL", "PASSTHRU"}),
       11,
       {kOpening + "problems with areas - unable to find",
        "a PASSWORD keyword in the UTIL definition.", "", "",
        "Quorvex halted with an errorlevel of 11.",
        "Problems with the areas in the configuration file!", "Unable to find PASSWORD keyword. "},
       {"* hh:mm:ss  Quorvex halted with an errorlevel of 11.",
        "* hh:mm:ss  Problems with the areas in the configuration file!",
        "            Unable to find PASSWORD keyword.",
        "            Area UTIL: no PASSWORD line before the end of the file"}},
      {"an area whose PASSWORD line is not where the block needs it",
       with({"AREA UTIL", "PATH %D/files", "SENDTO 2:250/2", "PASSWORD x"}),
       11,
       {"a PASSWORD keyword in the UTIL definition.", "", "",
        "Quorvex halted with an errorlevel of 11."},
       {"* hh:mm:ss  Quorvex halted with an errorlevel of 11.",
        "* hh:mm:ss  Problems with the areas in the configuration file!",
        "            Unable to find PASSWORD keyword.",
        "            Area UTIL: no PASSWORD in line 5, where the block needs it"}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // A new directory for each row, so that no log, configuration or tossed file of an earlier row
    // can decide a later one.
    ScopedTempDir dir;
    std::filesystem::create_directories(dir / "in");
    std::filesystem::create_directories(dir / "prog");
    // Exists so that rows with "PATH %D/files" fail for the fault they are about and not for a
    // missing area directory; "mail" does the same for MAILDIR.
    std::filesystem::create_directories(dir / "files");
    std::filesystem::create_directories(dir / "mail");
    // The archiver has to be there for the row without !2!, which would otherwise be about a
    // missing program. The row for that case names bin/nothere instead.
    WriteFile(dir / "bin" / "unzip", "");
    // An empty list writes no file at all, rather than an empty one: that is the level 2 case,
    // whereas a file without TICDIR would give level 6.
    if (!c.config.empty()) WriteFile(dir / "QUORV.CFG", CrLf(InDir(c.config, dir.str())));
    WriteFile(dir / "in" / "TOOL.ZIP", "data");
    WriteFile(dir / "in" / "TOOL.TIC",
              CrLf({"Area UTIL", "File TOOL.ZIP", "Desc A tool", "From 2:250/9", "Pw X"}));

    QuorvRun run = RunQuorv(dir.path());
    EXPECT_EQ(run.status, c.level);
    // Nothing is tossed.
    EXPECT_TRUE(Exists(dir / "in" / "TOOL.ZIP"));
    EXPECT_TRUE(Exists(dir / "in" / "TOOL.TIC"));
    // Where the file would have landed in the rows whose area has "PATH %D/files".
    EXPECT_FALSE(Exists(dir / "files" / "TOOL.ZIP"));

    // The expected lines go through InDir too, because the messages repeat the paths of the
    // configuration with the real directory in them.
    EXPECT_TRUE(ContainsRun(run.console, InDir(c.console, dir.str())))
        << ::testing::PrintToString(run.console);

    std::vector<std::string> log = WithoutTimes(LastRun(run.log));
    // The run header is copied from the actual log, so its text is not checked here. With an empty
    // log the placeholder "" avoids reading log[0] and still makes the comparison below fail.
    std::vector<std::string> wanted = {log.empty() ? "" : log[0]};
    const std::vector<std::string> entries = InDir(c.log, dir.str());
    wanted.insert(wanted.end(), entries.begin(), entries.end());
    wanted.insert(wanted.end(), kStatistics.begin(), kStatistics.end());
    EXPECT_EQ(log, wanted);
    // The error must stop the run before it leaves its data file in the QUORV directory.
    EXPECT_FALSE(Exists(dir / "prog" / "DOWNLINK.DAT"));
  }
}

// An archiver line the run cannot use names its kind and its program after the level's line; a
// program given without its path (as a shell would take it) is not looked for on PATH, but the
// lines say which one PATH gives and how the line would then read.
TEST(ConfigTest, AnUnusableArchiverLineNamesItsKindItsProgramAndWhatPathGives) {
  struct Case {
    const char* name;
    // Names a program in the directory put on PATH, one that is not there, or a full path that
    // does not exist; the keyword differs in each row to show that the message follows it.
    std::string line;                 // the fourth line of the configuration
    std::vector<std::string> reason;  // after "Error with compression commands ..."
  };
  // The proposed line keeps the keyword and the arguments and changes only the program: "LHA
  // /usr/local/nothere/unzip x !1! !2!" becomes "LHA %D/path/unzip x !1! !2!". For a full path
  // that does not exist, the last part, unzip, is what PATH is asked for.
  const Case kCases[] = {
      {"a bare name that PATH has",
       "ZIP unzip -o !1! !2!",
       {"ZIP in line 4: the program unzip is given without its path.",
        "An archiver is run by its full path; PATH is not searched.",
        "PATH gives %D/path/unzip, so the line would be:", "ZIP %D/path/unzip -o !1! !2!"}},
      {"a bare name that PATH has not",
       "ARJ unarj e !1! !2!",
       {"ARJ in line 4: the program unarj is given without its path.",
        "An archiver is run by its full path; PATH is not searched.",
        "No directory of PATH holds unarj either: install it first."}},
      {"a full path that does not exist, the name on PATH",
       "LHA /usr/local/nothere/unzip x !1! !2!",
       {"LHA in line 4: the program /usr/local/nothere/unzip does not exist.",
        "PATH gives %D/path/unzip, so the line would be:", "LHA %D/path/unzip x !1! !2!"}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    ScopedTempDir dir;
    std::filesystem::create_directories(dir / "in");
    std::filesystem::create_directories(dir / "prog");
    WriteFile(dir / "path" / "unzip", "#!/bin/sh\n");
    // Made executable, as a command has to be for a shell to take it from PATH.
    std::filesystem::permissions(dir / "path" / "unzip", std::filesystem::perms::owner_all);
    WriteFile(dir / "QUORV.CFG",
              CrLf(InDir({"TICDIR %D/in", "QUORV %D/prog", "; archivers", c.line}, dir.str())));
    // PATH holds this one directory and nothing of the machine running the test. Otherwise an
    // installed unzip or unarj could change which program is proposed, or whether one is found at
    // all.
    QuorvRun run = RunQuorv(dir.path(), {}, {}, {"PATH=" + dir.str() + "/path"});
    EXPECT_EQ(run.status, 10);
    std::vector<std::string> console = {
        "Error with compression commands in the configuration file."};
    std::vector<std::string> log = {
        "* hh:mm:ss  Error with compression commands in the configuration file."};
    for (const std::string& line : InDir(c.reason, dir.str())) {
      console.push_back(line);
      // The log has the same reasons as the console, indented by 12 columns to stand under the
      // text after "* hh:mm:ss  " (1 + 1 + 8 + 2 characters). Building both lists from one keeps
      // them in step.
      log.push_back("            " + line);
    }
    EXPECT_TRUE(ContainsRun(run.console, console)) << ::testing::PrintToString(run.console);
    EXPECT_TRUE(ContainsRun(WithoutTimes(LastRun(run.log)), log))
        << ::testing::PrintToString(run.log);
  }
}

// An area block starts at a line whose first word is AREA, and at no other: not at a comment
// that speaks of areas, nor at a value that holds the letters. A wrongly started block ends the
// run with level 5 (no PATH in it); a block not started leaves its directory without FILES.LST.
TEST(ConfigTest, AnAreaBlockStartsOnlyAtTheWordArea) {
  struct Case {
    std::string line;
    // Also decides what follows the line in the configuration: the rest of a block, or a complete
    // block of its own.
    bool startsBlock;
  };
  // The true rows vary case, leading blanks and tabs, and a trailing comment that mentions another
  // AREA. The false rows hold the letters in a path, in a comment with or without a blank before
  // the semicolon, or at the start of a longer word, as in AREAS.
  const Case kCases[] = {
      {"AREA UTIL", true},
      {"area util", true},
      {"   AREA UTIL", true},
      {"\tArea UTIL", true},
      {"AREA UTIL ; AREA NEWS went with the old hub", true},
      {"TRIBBS %D/filearea", false},
      {"BADDIR %D/bad ; duplicates, unknown areas' files", false},
      {"SECURE ; take TICs only from an area's UPLINK", false},
      {"BADDIR %D/bad;area", false},
      {"; AREA OLD", false},
      {"   ; AREA OLD", false},
      {"\t;AREA OLD", false},
      {"AREAS %D/a", false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.line);
    ScopedTempDir dir;
    for (const char* sub : {"in", "prog", "a", "real", "filearea", "bad"}) {
      std::filesystem::create_directories(dir / sub);
    }
    std::vector<std::string> config = {"TICDIR %D/in", "QUORV %D/prog"};
    if (c.startsBlock) {
      // The comment after PATH names a keyword of the block that must not be taken from it.
      config.insert(config.end(),
                    {c.line, "PATH %D/a ; the area's UPLINK sends here", "PASSWORD PW"});
    } else {
      // A real block follows, so that the run has an area to load and can end with 0. Were c.line
      // taken for a block, AREA REAL would stand where its PATH is needed, and the run would stop
      // with level 5.
      config.insert(config.end(), {c.line, "AREA REAL", "PATH %D/real", "PASSWORD PW"});
    }
    WriteFile(dir / "QUORV.CFG", CrLf(InDir(config, dir.str())));

    QuorvRun run = RunQuorv(dir.path());
    EXPECT_EQ(run.status, 0) << ::testing::PrintToString(run.console);
    // Both directories exist in each row, so FILES.LST alone tells which block was read: in "a"
    // when c.line started one, in "real" when it did not.
    EXPECT_EQ(Exists(dir / "a" / "FILES.LST"), c.startsBlock);
    EXPECT_EQ(Exists(dir / "real" / "FILES.LST"), !c.startsBlock);
  }
}

// A hatch sends to the area's uplink and downlinks, so it needs ADDRESS and MAILDIR or OUTBOUND
// as a toss with downlinks does; it is refused before its first question.
TEST(ConfigTest, AHatchWithoutAnAddressIsRefusedBeforeItAsks) {
  ScopedTempDir dir;
  for (const char* sub : {"in", "prog", "mail"}) std::filesystem::create_directories(dir / sub);
  // MAILDIR and an UPLINK are given, so ADDRESS is the one thing a hatch still lacks. The area has
  // no SENDTO, which keeps the check for areas with downlinks from being the one that answers.
  WriteFile(dir / "QUORV.CFG", CrLf(InDir({"TICDIR %D/in", "QUORV %D/prog", "MAILDIR %D/mail",
                                           "AREA UTIL", "UPLINK 2:250/0", "PASSTHRU", "PASSWORD x"},
                                          dir.str())));
  // The two ways to ask for a hatch: the word alone with the default configuration, and the switch
  // after a named one.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"HATCH"}, std::vector<std::string>{"QUORV.CFG", "-H"}}) {
    SCOPED_TRACE(args.back());
    // The "Q" answers the first question, should the run get that far: it would then leave the
    // dialogue by itself, and the checks below would show that the question was asked.
    QuorvRun run = RunQuorv(dir.path(), args, "Q\n");
    EXPECT_EQ(run.status, 6);
    EXPECT_TRUE(ContainsRun(run.console, {"Keyword 'ADDRESS ' not found in config file!!",
                                          "A hatch sends files out from this system's ADDRESS."}))
        << ::testing::PrintToString(run.console);
    EXPECT_FALSE(Contains(run.console, "Enter Q to quit:"));
  }
}

// A SENDTO line past column 80 sends to its last address whole: cut at column 80, 2:250/1234
// became 2:250/12, a stranger that got the file while the downlink got nothing.
TEST(ConfigTest, ASendToLinePastColumnEightySendsToItsLastAddress) {
  ScopedTempDir dir;
  for (const char* sub : {"in", "prog", "mail", "files"})
    std::filesystem::create_directories(dir / sub);
  std::string sendTo = "SENDTO 2:250/2";
  // "SENDTO 2:250/2" is 14 characters long; 58 blanks bring it to 72, so the second address fills
  // columns 73 to 82. A cut at column 80 would keep 8 of its 10 characters, which is 2:250/12,
  // still a valid address.
  sendTo += std::string(72 - sendTo.size(), ' ') + "2:250/1234";
  // Guards the arithmetic above: if the addresses are edited and the line no longer passes column
  // 80, the test would prove nothing.
  ASSERT_EQ(sendTo.size(), 82u);
  WriteFile(dir / "QUORV.CFG",
            CrLf(InDir({"ADDRESS 2:250/1", "TICDIR %D/in", "QUORV %D/prog", "MAILDIR %D/mail",
                        "AREA UTIL", sendTo, "PATH %D/files", "PASSWORD x"},
                       dir.str())));
  WriteFile(dir / "in" / "TOOL.ZIP", "data");
  WriteFile(dir / "in" / "TOOL.TIC",
            CrLf({"Area UTIL", "File TOOL.ZIP", "Desc A tool", "From 2:250/9", "Pw X"}));
  QuorvRun run = RunQuorv(dir.path());
  EXPECT_EQ(run.status, 0);
  std::vector<std::string> to;
  // Collects the addressee of each message left in MAILDIR, so a message to a wrong address shows
  // up as well as a missing one.
  for (const auto& entry : std::filesystem::directory_iterator(dir / "mail")) {
    to.push_back(ReadStoredMessage(entry.path()).to);
  }
  // The order of directory_iterator is unspecified. Sorted as text, 1234 comes before 2, which is
  // the order of the list below.
  std::sort(to.begin(), to.end());
  // Two messages for each downlink, and none for any other address.
  EXPECT_EQ(to,
            (std::vector<std::string>{"2:250/1234.0", "2:250/1234.0", "2:250/2.0", "2:250/2.0"}));
}

// A flag followed by NO (OFF, FALSE, 0) is off: "OVERWRITE NO" once overwrote the area's file. A
// value the program does not know leaves the flag on, and the log names the line.
TEST(ConfigTest, OverwriteNoKeepsTheAreasFile) {
  struct Case {
    const char* line;
    const char* inArea;  // util/DUP.ZIP afterwards
    std::vector<std::string> logged;
  };
  // The comment after the semicolon is no part of the value, so "off ; not on this system" is read
  // as "off"; keyword and value are taken in any case. The unknown word is quoted in the log as it
  // was written.
  const Case kCases[] = {
      {"OVERWRITE NO", "old", {}},
      {"Overwrite off ; not on this system", "old", {}},
      {"OVERWRITE", "new", {}},
      {"OVERWRITE maybe",
       "new",
       {"! hh:mm:ss  OVERWRITE in line 5 of the configuration: unknown value 'maybe', taken as on",
        "            NO, OFF, FALSE or 0 after a flag turns it off."}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.line);
    ScopedTempDir dir;
    for (const char* sub : {"in", "prog", "util", "bad"})
      std::filesystem::create_directories(dir / sub);
    WriteFile(dir / "QUORV.CFG",
              CrLf(InDir({"TICDIR %D/in", "QUORV %D/prog", "BADDIR %D/bad", "; the flag:", c.line,
                          "AREA UTIL", "PATH %D/util", "PASSWORD x"},
                         dir.str())));
    // Same name, different content: what the area's copy holds after the run tells whether it was
    // overwritten.
    WriteFile(dir / "util" / "DUP.ZIP", "old");
    WriteFile(dir / "in" / "DUP.ZIP", "new");
    WriteFile(dir / "in" / "DUP.TIC",
              CrLf({"Area UTIL", "File DUP.ZIP", "Desc A tool", "From 2:250/9", "Pw X"}));
    QuorvRun run = RunQuorv(dir.path());
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(ReadFile(dir / "util" / "DUP.ZIP"), c.inArea);
    std::vector<std::string> log = WithoutTimes(LastRun(run.log));
    ASSERT_GE(log.size(), 2u);
    // Reported while the configuration is read, before the TriBBS mode line.
    std::vector<std::string> wanted = c.logged;
    // Ending the expected entries with the mode line means that a row with nothing in `logged`
    // also proves that no message about the flag was written: the mode line must then follow the
    // run header directly.
    wanted.push_back("            Running in TriBBS v10.0 mode.");
    EXPECT_EQ(std::vector<std::string>(log.begin() + 1, log.begin() + 1 + wanted.size()), wanted);
  }
}

// `reported`: the log lines, without their times, that reading the configuration wrote before
// the mode line.
void ExpectLoaded(const QuorvRun& run, std::vector<std::string> reported = {}) {
  EXPECT_EQ(run.status, 0);
  EXPECT_TRUE(Contains(run.console, kOpening + "Success!"))
      << ::testing::PrintToString(run.console);
  std::vector<std::string> log = WithoutTimes(LastRun(run.log));
  reported.push_back("            Running in TriBBS v10.0 mode.");
  // Keeps the range below inside the log when a run stopped early. ASSERT_GE returns from this
  // helper only, so the calling test goes on with its own checks.
  ASSERT_GE(log.size(), 1 + reported.size());
  // Starts after the run header. A warning not listed in `reported` shifts the mode line and fails
  // the comparison, so loading must be as quiet as the caller says.
  EXPECT_EQ(std::vector<std::string>(log.begin() + 1, log.begin() + 1 + reported.size()), reported);
}

// One configuration with much of what a POSIX system would write: forward slashes, lower-case area
// names, indented block lines, an archiver with its full path, a PASSTHRU area and a NODE line
// after the last block. It must load without a warning.
TEST(ConfigTest, PosixStyleConfigurationLoads) {
  ScopedTempDir dir;
  for (const char* sub : {"in", "prog", "mail", "files/util"}) {
    std::filesystem::create_directories(dir / sub);
  }
  // This area already has a list and files/util has none, so one run shows both cases: a missing
  // list is made empty, an existing one is left as it is.
  WriteFile(dir / "files" / "news" / "FILES.LST", "KEPT.ZIP  kept\r\n");
  WriteFile(dir / "bin" / "unzip", "");
  WriteFile(dir / "QUORV.CFG",
            CrLf(InDir(
                {"; Quorvex on a Linux system", "ADDRESS 2:250/1", "MAILDIR %D/mail",
                 "TICDIR %D/in", "QUORV %D/prog", "ZIP %D/bin/unzip -o -j -C !1! !2!", "GMT -1",
                 "MAILSTATUS hold", "AREA util", "  SENDTO 2:250/2 2:250/3", "  PATH %D/files/util",
                 "  PASSWORD secret", "AREA news*", "  PATH %D/files/news", "  PASSWORD pw",
                 "AREA pass", "  PASSTHRU", "  PASSWORD pt", "NODE 2:250/2 crash NODEPW"},
                dir.str())));
  QuorvRun run = RunQuorv(dir.path());
  ExpectLoaded(run);
  EXPECT_TRUE(Exists(dir / "files" / "util" / "FILES.LST"));
  EXPECT_EQ(ReadFile(dir / "files" / "util" / "FILES.LST"), "");
  EXPECT_EQ(ReadFile(dir / "files" / "news" / "FILES.LST"), "KEPT.ZIP  kept\r\n");
}

// An area record keeps 8 characters of a password: a longer one is said once in the log, with the
// area and the limit but not the password, and TICs are checked against its first 8 characters.
// A password of exactly 8 characters is not mentioned.
TEST(ConfigTest, APasswordPastEightCharactersIsLoggedWithItsArea) {
  ScopedTempDir dir;
  for (const char* sub : {"in", "prog", "files/util", "files/news"}) {
    std::filesystem::create_directories(dir / sub);
  }
  // "longsecret" has 10 characters and is kept as "longsecr"; "eightchr" has exactly 8 and marks
  // the limit from the other side.
  WriteFile(dir / "QUORV.CFG", CrLf(InDir({"TICDIR %D/in", "QUORV %D/prog", "AREA UTIL",
                                           "PATH %D/files/util", "PASSWORD longsecret", "AREA NEWS",
                                           "PATH %D/files/news", "PASSWORD eightchr"},
                                          dir.str())));
  WriteFile(dir / "in" / "TOOL.ZIP", "data");
  // The password is the kept part in upper case, so the TIC is accepted only if the check uses the
  // first 8 characters and ignores case.
  WriteFile(dir / "in" / "TOOL.TIC",
            CrLf({"Area UTIL", "File TOOL.ZIP", "Desc A tool", "From 2:250/9", "Pw LONGSECR"}));
  QuorvRun run = RunQuorv(dir.path());
  EXPECT_EQ(run.status, 0);
  std::vector<std::string> failures;
  for (const std::string& line : WithoutTimes(LastRun(run.log))) {
    if (line.starts_with("! ")) failures.push_back(line);
    // Looking for the first 8 characters finds the cut password as well as the whole one; both
    // spellings are tried, since the TIC has it in upper case and the configuration in lower case.
    EXPECT_EQ(line.find("LONGSECR"), std::string::npos) << line;
    EXPECT_EQ(line.find("longsecr"), std::string::npos) << line;
  }
  // Compares the whole list of "! " entries, so a repeated warning, one for area NEWS or any other
  // failure is caught too.
  EXPECT_EQ(failures,
            (std::vector<std::string>{"! hh:mm:ss  PASSWORD of area UTIL is longer than 8 "
                                      "characters: only its first 8 are kept"}));
  // The file in its area shows that the TIC passed the password check and was tossed.
  EXPECT_TRUE(Exists(dir / "files" / "util" / "TOOL.ZIP"));
}

// The same kind of configuration in DOS style: drive letters, backslashes and upper-case names,
// which have to be found in directories with lower-case names.
TEST(ConfigTest, DosStyleConfigurationLoads) {
  ScopedTempDir dir;
  for (const char* sub : {"in", "quorv", "files/util"})
    std::filesystem::create_directories(dir / sub);
  // The ZIP line names PKUNZIP without an extension, so loading without an archiver error also
  // shows that the .EXE file is accepted for it.
  WriteFile(dir / "util" / "PKUNZIP.EXE", "");
  WriteFile(dir / "QUORV.CFG", CrLf({"ADDRESS 2:250/1", "TICDIR C:\\IN", "QUORV C:\\QUORV",
                                     "ZIP C:\\UTIL\\PKUNZIP -o !1! !2!", "BADDIR C:\\NOBAD",
                                     "AREA UTIL", "PATH C:\\FILES\\UTIL", "PASSWORD SECRET"}));
  // The variable makes drive C: stand for the temporary directory, so C:\FILES\UTIL is files/util
  // in it. The paths therefore need no "%D", and the configuration is written without InDir.
  QuorvRun run = RunQuorv(dir.path(), {}, {}, {"QUORV_DRIVE_C=" + dir.str()});
  // A BADDIR that is not there is off, and said so in its DOS spelling.
  ExpectLoaded(run, {"! hh:mm:ss  BADDIR in line 5 of the configuration names no existing "
                     "directory: C:\\NOBAD",
                     "            The run goes on without a BADDIR."});
  EXPECT_TRUE(Exists(dir / "files" / "util" / "FILES.LST"));
}

}  // namespace
}  // namespace quorv::test
