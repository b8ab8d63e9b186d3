// The hatch a script calls: HATCH with --file, --area, --desc and the optional answers on the
// command line. No question is asked; what cannot be hatched ends with its own level, named on the
// console and in the log, and nothing is sent.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "e2e/e2e_util.h"

namespace quorv::test {
namespace {

namespace fsys = std::filesystem;

// Runs the program with every hatch answer on the command line and checks what it leaves behind:
// exit status, console, log, TICs and stored messages. The fixture builds a fresh tree with a
// configuration and one small text file, Hatch starts the program there with empty input, and
// OutboundTics reads back what was queued. One test follows a successful hatch down to the lines
// of its TIC. The other walks a table of refused command lines, each of which must end with level
// 13, 14 or 15, name its cause and send nothing.
class HatchScriptTest : public ::testing::Test {
 protected:
  HatchScriptTest() : root_(dir_.str()) {
    for (const char* sub : {"in", "prog", "mail", "new"}) fsys::create_directories(dir_ / sub);
    // Both downlinks are in SENDTO, but only 1:234/57 has a NODE line, so its TIC is expected to
    // carry nodepw in capitals instead of the area's password.
    WriteFile(dir_ / "QUORV.CFG",
              CrLf({"ADDRESS 1:234/1@fidonet", "TICDIR " + root_ + "/in",
                    "QUORV " + root_ + "/prog", "MAILDIR " + root_ + "/mail",
                    "NODE 1:234/57 HOLD nodepw", "AREA UTILS", "SENDTO 1:234/57 1:234/58",
                    "PASSTHRU", "PASSWORD areapw", "AREA NEW*", "PASSTHRU", "PASSWORD newpw"}));
    // Not an archive: nothing is extracted, and no archiver is needed.
    WriteFile(dir_ / "new" / "Tool.Txt", "a useful tool\r\n");
  }

  // Runs quorv in the tree with no input at all: a question would read the end of it.
  QuorvRun Hatch(const std::vector<std::string>& args) {
    return RunQuorv(dir_.path(), args, "", {"TZ=UTC"});
  }

  // The names are sorted because a directory iterator gives no fixed order. A TICS directory that
  // does not exist counts as no TICs, since iterating over it would throw.
  std::vector<std::string> OutboundTics() const {
    std::vector<std::string> names;
    if (!Exists(dir_ / "prog" / "TICS")) return names;
    for (const auto& entry : fsys::directory_iterator(dir_ / "prog" / "TICS")) {
      const std::string name = entry.path().filename().string();
      if (name.starts_with("QV")) names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  // Must stay declared before root_: members are initialised in declaration order, and root_ takes
  // its text from dir_.
  ScopedTempDir dir_;
  std::string root_;
};

TEST_F(HatchScriptTest, HatchesWithoutAQuestionAndTheTicCarriesEveryAnswer) {
  // A relative path from the directory the run was started in; any case of a tag; UTF-8 text
  // becomes code page 437, as a terminal's keys do.
  QuorvRun run = Hatch({"QUORV.CFG", "HATCH", "--file=new/Tool.Txt", "--area=utils",
                        "--desc=A useful tool", "--author=J. Müller, 1:2/3", "--comment=First",
                        "--comment=Second", "--replaces=TOOL09.TXT"});
  // Fatal, so that a failed hatch stops here with its console shown and the TIC is not read.
  ASSERT_EQ(0, run.status) << ::testing::PrintToString(run.console);
  for (const std::string& line : run.console) {
    EXPECT_EQ(std::string::npos, line.find("Please specify")) << line;
    EXPECT_EQ(std::string::npos, line.find("(Yes/no/quit)")) << line;
  }
  const std::string path = root_ + "/new/Tool.Txt";
  // The relative argument is reported as a full path in its own spelling, and the area by its
  // configured tag, although it was typed as utils.
  EXPECT_TRUE(ContainsRun(
      run.console, {"■ Hatching " + path + " into UTILS...", "Sending to: 1:234/57 1:234/58 "}))
      << ::testing::PrintToString(run.console);
  const std::vector<std::string> log = WithoutTimes(LastRun(run.log));
  for (const char* to : {"1:234/57", "1:234/58"}) {
    EXPECT_TRUE(Contains(log, "\xF0 hh:mm:ss  Hatched " + path + " (A=UTILS) to " + to))
        << ::testing::PrintToString(log);
  }

  // The node number, padded to three digits, follows QV: 57 gives QV057001.TIC and 58 gives
  // QV058001.TIC. The extra parentheses keep the commas of the braced list from splitting the
  // macro's arguments.
  ASSERT_EQ((std::vector<std::string>{"QV057001.TIC", "QV058001.TIC"}), OutboundTics());
  const std::vector<std::string> tic = SplitCrLf(ReadFile(dir_ / "prog/TICS/QV057001.TIC"));
  ASSERT_EQ(20u, tic.size()) << ::testing::PrintToString(tic);
  // Size 15 is the 13 characters of the text plus CR and LF. In the author's name, \x81 is the
  // code page 437 byte for ü; the escape ends there because l is no hex digit.
  EXPECT_EQ((std::vector<std::string>{
                "Area UTILS", "Origin 1:234/1", "From 1:234/1@fidonet", "To 1:234/57",
                "Replaces TOOL09.TXT", "File Tool.Txt", "Size 15", "Pw NODEPW",
                "Desc A useful tool", "CRC " + CrcText("a useful tool\r\n"),
                "Author J. M\x81ller, 1:2/3", "Source 1:234/1@fidonet", "Log First", "Log Second"}),
            std::vector<std::string>(tic.begin(), tic.begin() + 14));
  EXPECT_TRUE(std::regex_match(tic[15], std::regex(R"(Date \d+)"))) << tic[15];
  EXPECT_EQ((std::vector<std::string>{"Seenby 1:234/57", "Seenby 1:234/58", "Seenby 1:234/1"}),
            std::vector<std::string>(tic.begin() + 17, tic.end()));
  EXPECT_TRUE(Exists(dir_ / "mail" / "2.msg"));
}

// Each way a hatch without questions cannot be made: its level, the console's lines and the log's
// entry, and nothing sent. The file is checked before the area, as the dialogue asks for them.
TEST_F(HatchScriptTest, WhatCannotBeHatchedEndsWithItsLevelAndNamesIt) {
  // Two paths that exist but are no regular files. The folder is reported as not found, the pipe
  // as unreadable; a plain blocking open of the pipe for reading would wait for a writer and hang
  // the run.
  fsys::create_directories(dir_ / "new" / "folder");
  ASSERT_EQ(0, mkfifo((dir_ / "new" / "pipe").c_str(), 0644));
  const std::string file = "--file=" + root_ + "/new/Tool.Txt";
  // One character over the limit of 72.
  const std::string longDesc = "--desc=" + std::string(73, 'd');
  struct Case {
    std::vector<std::string> args;
    int level;
    // Expected as consecutive lines, the message first and then, for levels 13 and 14, the value
    // that failed.
    std::vector<std::string> console;  // before the closing lines
    std::string log;                   // the entry that names it
  };
  const std::string tool = root_ + "/new/Tool.Txt";
  // The folder case also names an unknown area yet expects 14, not 13, which pins the order of the
  // checks. With several stray words the first is the one named: A, useful, tool yields useful.
  const Case kCases[] = {
      {{"HATCH", file, "--area=NOPE", "--desc=x"},
       13,
       {"Area not found in the configuration file!!", "Area: NOPE"},
       "! hh:mm:ss  Area to hatch " + tool + " into not found in the configuration: NOPE"},
      {{"HATCH", "--file=new/none.txt", "--area=UTILS", "--desc=x"},
       14,
       {"File not found!!", "File: " + root_ + "/new/none.txt"},
       "! hh:mm:ss  File to hatch not found: " + root_ + "/new/none.txt"},
      {{"HATCH", "--file=new/folder", "--area=NOPE", "--desc=x"},
       14,
       {"File not found!!", "File: " + root_ + "/new/folder"},
       "! hh:mm:ss  File to hatch not found: " + root_ + "/new/folder"},
      {{"-H", "--file=new/pipe", "--area=UTILS", "--desc=x"},
       14,
       {"File cannot be read!!", "File: " + root_ + "/new/pipe"},
       "! hh:mm:ss  File to hatch cannot be read: " + root_ + "/new/pipe"},
      {{"HATCH", file, "--area=UTILS"},
       15,
       {"Missing hatch option: --desc=TEXT"},
       "! hh:mm:ss  Missing hatch option: --desc=TEXT"},
      {{"QUORV.CFG", "-hatch", file, "--desc=A", "useful", "tool", "--area=UTILS"},
       15,
       {"Not a hatch option: useful (quote a value that holds blanks)"},
       "! hh:mm:ss  Not a hatch option: useful (quote a value that holds blanks)"},
      {{"HATCH", file, "--area=UTILS", "--desc=x", "--autor=me"},
       15,
       {"Unknown hatch option: --autor=me"},
       "! hh:mm:ss  Unknown hatch option: --autor=me"},
      {{"HATCH", file, file, "--area=UTILS", "--desc=x"},
       15,
       {"Hatch option given twice: --file"},
       "! hh:mm:ss  Hatch option given twice: --file"},
      {{"HATCH", file, "--area=UTILS", "--desc=x", "--author="},
       15,
       {"Hatch option without a value: --author="},
       "! hh:mm:ss  Hatch option without a value: --author="},
      {{"HATCH", file, "--area=UTILS", longDesc},
       15,
       {"Hatch option --desc is longer than 72 characters"},
       "! hh:mm:ss  Hatch option --desc is longer than 72 characters"},
      {{"HATCH", "--file=new/my tool.txt", "--area=UTILS", "--desc=x"},
       15,
       {"Hatch option --file holds a blank, a control character or *"},
       "! hh:mm:ss  Hatch option --file holds a blank, a control character or *"},
      {{"HATCH", file, "--area=UTILS", "--desc=x", "--comment=1", "--comment=2", "--comment=3",
        "--comment=4", "--comment=5", "--comment=6"},
       15,
       {"More than 5 hatch comments: --comment=6"},
       "! hh:mm:ss  More than 5 hatch comments: --comment=6"},
      {{"HATCH", file, "--area=UTILS", "--desc=x", "--replaces=../OLD.TXT"},
       15,
       {"Hatch option --replaces names no file a TIC can replace: ../OLD.TXT"},
       "! hh:mm:ss  Hatch option --replaces names no file a TIC can replace: ../OLD.TXT"},
      // Without the keyword the run would toss instead.
      {{"QUORV.CFG", file, "--area=UTILS", "--desc=x"},
       15,
       {"A hatch option needs HATCH before it: " + file},
       "! hh:mm:ss  A hatch option needs HATCH before it: " + file},
  };
  // Indexed by level minus 13, so the order matters: 13 is entry 0 and 15 is entry 2. A case with
  // another level needs an entry here, or the index runs past the array.
  const std::vector<std::string> closing[] = {
      {"Quorvex halted with an errorlevel of 13.",
       "Area to hatch into not found in the configuration file!"},
      {"Quorvex halted with an errorlevel of 14.", "File to hatch not found or not readable!"},
      {"Quorvex halted with an errorlevel of 15.", "Invalid hatch option on the command line!"},
  };
  // The cases share one tree and nothing is cleared between them, so a TIC or message wrongly sent
  // by one case also fails those after it.
  for (const Case& c : kCases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    QuorvRun run = Hatch(c.args);
    EXPECT_EQ(c.level, run.status) << ::testing::PrintToString(run.console);
    EXPECT_TRUE(ContainsRun(run.console, c.console)) << ::testing::PrintToString(run.console);
    const std::vector<std::string>& ending = closing[c.level - 13];
    EXPECT_TRUE(ContainsRun(run.console, ending)) << ::testing::PrintToString(run.console);
    const std::vector<std::string> log = WithoutTimes(LastRun(run.log));
    EXPECT_TRUE(Contains(log, c.log)) << ::testing::PrintToString(log);
    // The second closing line must reach the log too, as an entry marked with an asterisk, besides
    // the entry that names the cause.
    EXPECT_TRUE(Contains(log, "* hh:mm:ss  " + ending[1])) << ::testing::PrintToString(log);
    EXPECT_TRUE(OutboundTics().empty());
    // The successful hatch above leaves a message of this name, so its absence shows that no
    // attach was written.
    EXPECT_FALSE(Exists(dir_ / "mail" / "2.msg"));
  }
}

}  // namespace
}  // namespace quorv::test
