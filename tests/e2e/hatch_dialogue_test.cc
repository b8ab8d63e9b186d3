// The hatch dialogue scripted through standard input, as a sysop would run it from a script: the
// prompts and their repeats, the area list, the line editing of the answers, and the quits.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <vector>

#include "e2e/e2e_util.h"

namespace quorv::test {
namespace {

class HatchDialogueTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(dir_ / "in");
    std::filesystem::create_directories(dir_ / "quorv");
    std::filesystem::create_directories(dir_ / "mail");
    std::vector<std::string> config = {"ADDRESS 1:2/3", "MAILDIR " + (dir_ / "mail").string(),
                                       "TICDIR " + (dir_ / "in").string(),
                                       "QUORV " + (dir_ / "quorv").string()};
    for (const char* tag : {"UTILS", "NEW*", "Q", "A_VERY_LONG_AREA_TAG_BEYOND_TWENTY"}) {
      config.insert(config.end(), {std::string("AREA ") + tag, "PASSTHRU", "PASSWORD SECRET"});
    }
    WriteFile(dir_ / "QUORV.CFG", CrLf(config));
    WriteFile(dir_ / "TOOL.ZIP", "data");
  }

  // The file as the operator types it: hatch mode works in WORK, so the full path. Typed keys are
  // upper-cased, and the tree's names are found whatever their case.
  std::string ToolPath() const { return (dir_ / "TOOL.ZIP").string(); }
  std::string ShownPath() const { return Shown(ToolPath()); }
  std::string ShownDirectory() const { return Shown(dir_.str()); }
  static std::string Shown(std::string path) {
    std::transform(path.begin(), path.end(), path.begin(),
                   [](unsigned char ch) { return static_cast<char>(std::toupper(ch)); });
    return path;
  }

  static std::string Joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    return text;
  }

  // The last line that is not empty before the exit procedure's lines.
  static std::string LastLineBeforeTheEnding(const std::vector<std::string>& console) {
    auto ending = std::find(console.begin(), console.end(), "■ Rewriting DOWNLINK.DAT...Success!");
    while (ending != console.begin()) {
      --ending;
      if (!ending->empty()) return *ending;
    }
    return {};
  }

  static void ExpectNormalHatchEnding(const QuorvRun& run) {
    EXPECT_EQ(run.status, 0);
    ASSERT_GE(run.console.size(), 2u);
    EXPECT_EQ(std::vector<std::string>(run.console.end() - 2, run.console.end()),
              (std::vector<std::string>{"■ Rewriting DOWNLINK.DAT...Success!",
                                        "■ No more TIC files to process!"}));
    for (const std::string& line : LastRun(run.log)) {
      EXPECT_NE(line[0], '\xF7') << "no statistics in a hatch run: " << line;
    }
  }

  ScopedTempDir dir_;
};

const std::vector<std::string> kAreaList = {
    "Area list:",
    "  UTILS                 NEW*                  Q                   ",
    "  A_VERY_LONG_AREA_TAG",
    "Enter the area to hatch it into (Q to quit): ",
};

TEST_F(HatchDialogueTest, TheWholeDialogueWithItsRepeatsAndEditing) {
  std::string input;
  input += "\n";               // an empty answer: the question again, with no complaint
  input += "/NO/SUCH.ZIP\n";   // no such file
  input += dir_.str() + "\n";  // a directory is no file to send
  // Nor is a file that cannot be read: a pipe, whose open would also wait for a writer.
  ASSERT_EQ(0, mkfifo((dir_ / "PIPE.ZIP").c_str(), 0644));
  input += (dir_ / "PIPE.ZIP").string() + "\n";
  // No blank nor asterisk in a path; DEL takes back the X; CR LF is one Enter.
  input += ToolPath().substr(0, ToolPath().size() - 8) + "TO* OX\x7FL.ZIP\r\n";
  input += "utilx\n";     // no such area
  input += "UTILS\nn";    // not this one
  input += "NEWFILES\n";  // a prefix area by a typed tag
  input += "?y";          // other keys are ignored
  input += "\n";          // an empty description: asked again
  input += "A *useful* toox\bl\n";
  input += "J. Doe, 1:2/3\n";
  input += "one\ntwo\nthree\nfour\nfive\nsix\n";  // five lines at most
  QuorvRun run = RunQuorv(dir_.path(), {"HATCH"}, input);
  std::vector<std::string> expected = {
      "Please specify the full path and extension of the file to be hatched.",
      "Enter Q to quit: ",
      "",
      "",
      "Please specify the full path and extension of the file to be hatched.",
      "Enter Q to quit: ",
      "/NO/SUCH.ZIP",
      "File not found!!",
      "",
      "Please specify the full path and extension of the file to be hatched.",
      "Enter Q to quit: ",
      ShownDirectory(),
      "File not found!!",
      "",
      "Please specify the full path and extension of the file to be hatched.",
      "Enter Q to quit: ",
      Shown((dir_ / "PIPE.ZIP").string()),
      "File cannot be read!!",
      "",
      "Please specify the full path and extension of the file to be hatched.",
      "Enter Q to quit: ",
      ShownPath(),
      "",
  };
  for (const char* typed : {"UTILX", "UTILS"}) {
    expected.insert(expected.end(), kAreaList.begin(), kAreaList.end());
    expected.push_back(typed);
    if (std::string(typed) == "UTILX") {
      expected.insert(expected.end(), {"Area not found in the configuration file!!", ""});
    }
  }
  expected.insert(expected.end(), {"Hatch into UTILS (UTILS) (Yes/no/quit)? No!", ""});
  expected.insert(expected.end(), kAreaList.begin(), kAreaList.end());
  expected.insert(expected.end(),
                  {
                      "NEWFILES",
                      "Hatch into NEWFILES (NEW*) (Yes/no/quit)? Yes!",
                      "",
                      "Enter a single line description of the file. (Q to quit) ",
                      "Desc: ",
                      "Enter a single line description of the file. (Q to quit) ",
                      "Desc: A *useful* tool",
                      "",
                      "If you know the name and FidoNet address of the person who created",
                      "this program, please enter their name and address.  If you don't know",
                      "this, please just leave it blank.",
                      "Author: J. Doe, 1:2/3",
                      "",
                      "If you wish to enter a comment to everyone who will receive this .TIC",
                      "file, please enter it now.  You may enter up to 5 lines of text.  To",
                      "stop, just hit enter on a blank line.",
                      "Line #1: one",
                      "Line #2: two",
                      "Line #3: three",
                      "Line #4: four",
                      "Line #5: five",
                  });
  EXPECT_TRUE(ContainsRun(run.console, expected)) << Joined(run.console);
  EXPECT_FALSE(Contains(run.console, "Line #6: six"));
  ExpectNormalHatchEnding(run);
}

// Each quit ends hatch mode at once with level 0, nothing asked after it and nothing logged.
TEST_F(HatchDialogueTest, QuitsAtEachQuestion) {
  struct Case {
    const char* name;
    std::string input;
    const char* lastLine;  // the last line of the dialogue before the ending
  };
  const Case kCases[] = {
      {"q at the file prompt", "q\n", "Q"},
      {"Q at the area prompt, although an area is tagged Q", ToolPath() + "\nQ\n", "Q"},
      {"Q at the confirmation", ToolPath() + "\nUTILS\nq",
       "Hatch into UTILS (UTILS) (Yes/no/quit)? "},
      {"capital Q at the description prompt", ToolPath() + "\nUTILS\nyQ\n", "Desc: Q"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    QuorvRun run = RunQuorv(dir_.path(), {"HATCH"}, c.input);
    ExpectNormalHatchEnding(run);
    EXPECT_FALSE(Contains(run.console, "Author: "));
    EXPECT_EQ(LastLineBeforeTheEnding(run.console), c.lastLine) << Joined(run.console);
    for (const std::string& line : LastRun(run.log)) {
      EXPECT_EQ(line.find("atch"), std::string::npos) << line;
    }
  }
}

// A lower-case q is a description, not a quit.
TEST_F(HatchDialogueTest, ALowerCaseQIsADescription) {
  QuorvRun run = RunQuorv(dir_.path(), {"HATCH"}, ToolPath() + "\nUTILS\nyq\n\n\n");
  EXPECT_TRUE(Contains(run.console, "Desc: q"));
  EXPECT_TRUE(Contains(run.console, "Author: "));
  ExpectNormalHatchEnding(run);
}

}  // namespace
}  // namespace quorv::test
