/*
 * Tests the configuration check on small configurations held as vectors of lines. Most derive from
 * kGood, which has no problems: Replacing swaps one line and With appends more. The fixture's
 * Lines then puts a real temporary directory in place of %D, so existence and the right to run are
 * tested on disk. The table goes to CheckConfigLines, and the findings are compared in order.
 * CheckLevel also has a test of its own, on findings made by hand.
 */
#include "config/config_check.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/error_levels.h"
#include "test_util.h"

namespace quorv {
namespace {

using Kind = ConfigFinding::Kind;

// What a finding is expected to be: its kind and level, its line, and a part of its first line.
struct Expected {
  Kind kind;
  int level;
  size_t line;
  // Searched for in text[0] alone; the wording of the advice after it is not compared.
  std::string text;
};

// For failure messages. The kind appears as its number: 0 for a stop, 1 for a warning, 2 for a
// note.
std::string Describe(const std::vector<ConfigFinding>& findings) {
  std::string text;
  for (const ConfigFinding& f : findings) {
    text += "\n  " + std::to_string(static_cast<int>(f.kind)) + " level " +
            std::to_string(f.level) + " line " + std::to_string(f.line) + ": " +
            (f.text.empty() ? "" : f.text[0]);
  }
  return text;
}

class ConfigCheckTest : public ::testing::Test {
 protected:
  // gtest makes a new fixture for each test and calls this first. A case that wants a missing
  // directory uses a name that is not in this list, such as nwes.
  void SetUp() override {
    for (const char* sub : {"in", "prog", "util", "news", "bad", "out"}) {
      std::filesystem::create_directories(dir_ / sub);
    }
    test::WriteFile(dir_ / "bin" / "unzip", "#!/bin/sh\n");
    // Gives unzip the right to be run; plain gets no such right, so it exists but draws the
    // warning.
    std::filesystem::permissions(dir_ / "bin" / "unzip", std::filesystem::perms::owner_all);
    test::WriteFile(dir_ / "bin" / "plain", "not a program");
  }

  // The lines with "%D" standing for the temporary directory.
  ConfigLines Lines(const std::vector<std::string>& lines) const {
    ConfigLines table;
    size_t number = 0;
    for (std::string line : lines) {
      for (size_t at; (at = line.find("%D")) != std::string::npos;) line.replace(at, 2, dir_.str());
      table.Add(line, ++number);
    }
    return table;
  }

  test::ScopedTempDir dir_;
};

// Lines every case starts with: a configuration with nothing to say.
const std::vector<std::string> kGood = {"ADDRESS 1:234/5", "TICDIR %D/in",
                                        "QUORV %D/prog",   "OUTBOUND %D/out",
                                        "BADDIR %D/bad",   "ZIP %D/bin/unzip -o !1! !2!",
                                        "AREA UTIL",       "SENDTO 1:234/6",
                                        "PATH %D/util",    "PASSWORD SECRET"};

// Takes the first vector by value, so kGood stays unchanged. kGood has 10 lines, so the first
// added line is 11: after AREA NEWS in 11, PATH is in 12.
std::vector<std::string> With(std::vector<std::string> lines,
                              const std::vector<std::string>& more) {
  lines.insert(lines.end(), more.begin(), more.end());
  return lines;
}

// Line `n` (1-based) of the good configuration replaced by `line`.
std::vector<std::string> Replacing(size_t n, const std::string& line) {
  std::vector<std::string> lines = kGood;
  // n has to be from 1 to 10, as the index is not checked. Replacing a line, not removing it,
  // keeps the numbers of those after it.
  lines[n - 1] = line;
  return lines;
}

TEST_F(ConfigCheckTest, EachProblemIsFoundWithItsLineAndLevel) {
  struct Case {
    const char* name;
    std::vector<std::string> lines;
    std::vector<Expected> findings;  // the findings other than notes
  };
  const Case kCases[] = {
      {"all is well", kGood, {}},
      {"TICDIR missing", Replacing(2, "; no TICDIR"), {{Kind::kStop, 6, 0, "TICDIR is not given"}}},
      {"QUORV without a value",
       Replacing(3, "QUORV "),
       {{Kind::kStop, 6, 3, "QUORV in line 3 has"}}},
      {"a directory that does not exist",
       Replacing(4, "OUTBOUND %D/outbnd"),
       {{Kind::kStop, 3, 4, "OUTBOUND in line 4 names no existing directory"}}},
      {"BADDIR that does not exist",
       Replacing(5, "BADDIR %D/bda"),
       {{Kind::kWarning, 0, 5, "BADDIR in line 5 names no existing directory"}}},
      {"an archiver program that does not exist",
       Replacing(6, "ZIP %D/bin/nothere -o !1! !2!"),
       {{Kind::kStop, 10, 6, "ZIP in line 6: the program"}}},
      {"an archiver without its path",
       Replacing(6, "ZIP unzip -o !1! !2!"),
       {{Kind::kStop, 10, 6, "is given without its path"}}},
      {"an archiver that cannot be run",
       Replacing(6, "ZIP %D/bin/plain -o !1! !2!"),
       {{Kind::kWarning, 0, 6, "cannot be run"}}},
      {"an archiver without !2!",
       Replacing(6, "ZIP %D/bin/unzip !1!"),
       {{Kind::kStop, 10, 6, "!1! (the archive) and !2!"}}},
      {"an area password past its length",
       Replacing(10, "PASSWORD LONGSECRET"),
       {{Kind::kWarning, 0, 10, "longer than 8 characters"}}},
      {"an area without PATH or PASSTHRU: its PASSWORD line is still seen",
       With(kGood, {"AREA NEWS", "PASSWORD x"}),
       {{Kind::kStop, 5, 12, "Area NEWS: no PATH or PASSTHRU in line 12"}}},
      {"an area without PASSWORD at the end of the file",
       With(kGood, {"AREA NEWS", "PASSTHRU"}),
       {{Kind::kStop, 11, 0, "Area NEWS: no PASSWORD before the end of the file"}}},
      {"an area path that does not exist",
       With(kGood, {"AREA NEWS", "PATH %D/nwes", "PASSWORD x"}),
       {{Kind::kStop, 3, 12, "Area NEWS: the PATH in line 12 names no existing directory"}}},
      {"an area in the program's WORK directory",
       With(kGood, {"AREA NEWS", "PATH %D/prog/WORK", "PASSWORD x"}),
       {{Kind::kStop, 5, 12, "is the program's WORK directory"}}},
      {"two areas with one path, however written",
       With(kGood, {"AREA NEWS", "PATH %D/news/../UTIL/", "PASSWORD x"}),
       {{Kind::kWarning, 0, 12, "Area NEWS: the PATH in line 12 is the directory of area UTIL"}}},
      {"a SENDTO word that is no address",
       Replacing(8, "SENDTO 1:234/6 1:234/6x 2:250"),
       {{Kind::kWarning, 0, 8, "1:234/6x is no"}, {Kind::kWarning, 0, 8, "2:250 is no"}}},
      {"a NODE password past its length",
       With(kGood, {"NODE 1:234/6 CRASH " + std::string(21, 'p')}),
       {{Kind::kWarning, 0, 11, "NODE in line 11: the password is longer than 20"}}},
      {"downlinks without ADDRESS",
       Replacing(1, ""),
       {{Kind::kStop, 6, 0, "No ADDRESS, and area UTIL has downlinks (SENDTO in line 8)"}}},
      {"downlinks without MAILDIR or OUTBOUND",
       Replacing(4, ""),
       {{Kind::kStop, 6, 0, "Neither MAILDIR nor OUTBOUND"}}},
      {"a line past 255 characters",
       Replacing(8, "SENDTO " + std::string(250, '1')),
       {{Kind::kStop, 6, 8, "Line 8 is longer than 255 characters"},
        {Kind::kWarning, 0, 8, "is no zone:net/node"}}},
      {"several problems, in the order a run meets them",
       With(Replacing(2, "TICDIR %D/ni"), {"AREA NEWS", "PATH %D/news", "", "PASSWORD LONGSECRET"}),
       {{Kind::kStop, 3, 2, "TICDIR in line 2"},
        {Kind::kStop, 11, 13, "Area NEWS: no PASSWORD in line 13"}}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    std::vector<ConfigFinding> found = CheckConfigLines(Lines(c.lines));
    // The cases configure no archiver but ZIP, so each yields at least the note on the other
    // kinds.
    std::erase_if(found, [](const ConfigFinding& f) { return f.kind == Kind::kNote; });
    // ASSERT, not EXPECT: the loop below uses one index for both lists and would read past the end
    // of the shorter one if the counts differed.
    ASSERT_EQ(found.size(), c.findings.size()) << Describe(found);
    for (size_t i = 0; i < found.size(); ++i) {
      const Expected& e = c.findings[i];
      EXPECT_EQ(found[i].kind, e.kind) << Describe(found);
      EXPECT_EQ(found[i].level, e.level) << Describe(found);
      EXPECT_EQ(found[i].line, e.line) << Describe(found);
      // Also guards the read of text[0] in the next check.
      ASSERT_GE(found[i].text.size(), 2u) << "the problem and what to do";
      EXPECT_NE(found[i].text[0].find(e.text), std::string::npos) << Describe(found);
    }
  }
}

TEST_F(ConfigCheckTest, NotesAreToldButAreNoProblems) {
  // Without BADDIR and OUTBOUND, and with ZIP alone: three notes.
  std::vector<std::string> lines = kGood;
  lines[3] = "MAILDIR %D/out";
  lines[4] = "";
  const std::vector<ConfigFinding> found = CheckConfigLines(Lines(lines));
  ASSERT_EQ(found.size(), 3u) << Describe(found);
  for (const ConfigFinding& f : found) EXPECT_EQ(f.kind, Kind::kNote);
  // The notes follow the order of the check table: archivers, BADDIR, sending. ZIP is not named,
  // because kGood configures it.
  EXPECT_NE(found[0].text[0].find("No archiver line for ARJ, ARC, LHA, PAK, SQZ, ZOO"),
            std::string::npos);
  EXPECT_NE(found[1].text[0].find("No BADDIR"), std::string::npos);
  EXPECT_NE(found[2].text[0].find("No OUTBOUND"), std::string::npos);
  EXPECT_EQ(CheckLevel(found), 0);
}

TEST(ConfigCheckLevelTest, TheFirstStopDecidesElseAWarningGivesOne) {
  auto finding = [](Kind kind, int level) { return ConfigFinding{kind, level, 0, {"x", "y"}}; };
  EXPECT_EQ(CheckLevel({}), 0);
  EXPECT_EQ(CheckLevel({finding(Kind::kNote, 0)}), 0);
  EXPECT_EQ(CheckLevel({finding(Kind::kNote, 0), finding(Kind::kWarning, 0)}), kLevelCheckWarnings);
  // The warning stands first and still does not decide; of the two stops, the earlier one gives
  // the level.
  EXPECT_EQ(CheckLevel({finding(Kind::kWarning, 0), finding(Kind::kStop, kLevelNoAreaPassword),
                        finding(Kind::kStop, kLevelBadPath)}),
            kLevelNoAreaPassword);
}

}  // namespace
}  // namespace quorv
