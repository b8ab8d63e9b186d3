// `quorv [config] --check` as a sysop runs it: every problem of the configuration at once, each
// with its line and what to do, the level of the first one a run would stop with, and nothing on
// disk made or changed.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "e2e/e2e_util.h"

namespace quorv::test {
namespace {

namespace fsys = std::filesystem;

// Every entry under `dir` with its size (directories as -1), to show that nothing was made.
std::map<std::string, intmax_t> Tree(const fsys::path& dir) {
  std::map<std::string, intmax_t> tree;
  for (const auto& entry : fsys::recursive_directory_iterator(dir)) {
    tree[fsys::relative(entry.path(), dir).string()] =
        entry.is_directory() ? -1 : static_cast<intmax_t>(entry.file_size());
  }
  return tree;
}

class CheckTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* sub : {"in", "prog", "util", "news", "bad", "out", "bin"}) {
      fsys::create_directories(dir_ / sub);
    }
    WriteFile(dir_ / "bin" / "unzip", "#!/bin/sh\n");
    fsys::permissions(dir_ / "bin" / "unzip", fsys::perms::owner_all);
    // Work a run would take up, so that a check that tossed would show.
    WriteFile(dir_ / "in" / "TOOL.ZIP", "data");
    WriteFile(dir_ / "in" / "TOOL.TIC",
              CrLf({"Area UTIL", "File TOOL.ZIP", "Desc A tool", "From 1:234/6", "Pw SECRET"}));
  }

  void Configure(const std::string& name, std::vector<std::string> lines) {
    for (std::string& line : lines) {
      for (size_t at; (at = line.find("%D")) != std::string::npos;) line.replace(at, 2, dir_.str());
    }
    WriteFile(dir_ / name, CrLf(lines));
  }

  ScopedTempDir dir_;
};

const std::vector<std::string> kGood = {
    "ADDRESS 1:234/5", "TICDIR %D/in",   "QUORV %D/prog",
    "OUTBOUND %D/out", "BADDIR %D/bad",  "ZIP %D/bin/unzip -o !1! !2!",
    "AREA UTIL",       "SENDTO 1:234/6", "PATH %D/util",
    "PASSWORD SECRET",
};

TEST_F(CheckTest, AGoodConfigurationEndsZeroAndNothingIsMade) {
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--check"}, std::vector<std::string>{"home.cfg", "--CHECK"},
        std::vector<std::string>{"--check", "HOME.CFG"}}) {
    SCOPED_TRACE(args.front());
    Configure(args.size() == 1 ? "QUORV.CFG" : "HOME.CFG", kGood);
    const auto before = Tree(dir_.path());
    QuorvRun run = RunQuorv(dir_.path(), args);
    EXPECT_EQ(run.status, 0) << ::testing::PrintToString(run.console);
    EXPECT_TRUE(Contains(run.console, "No problems found."))
        << ::testing::PrintToString(run.console);
    // No log, no lock, no WORK or TICS, no FILES.LST, and the TIC still waits.
    EXPECT_EQ(Tree(dir_.path()), before);
    EXPECT_TRUE(run.log.empty());
  }
}

TEST_F(CheckTest, EveryProblemIsToldWithItsLineAndTheFirstStopGivesTheLevel) {
  Configure("QUORV.CFG", {
                             "ADDRESS 1:234/5",
                             "TICDIR %D/in",
                             "QUORV %D/prog",
                             "OUTBOUND %D/outbnd",  // 4: no such directory, level 3
                             "BADDIR %D/bad",
                             "ZIP unzip -o !1! !2!",  // 6: no path, level 10
                             "AREA UTIL",
                             "SENDTO 1:234/6 1:234/x",  // 8: no address
                             "PATH %D/util",
                             "PASSWORD MUCHTOOLONG",  // 10: cut to 8
                             "AREA NEWS",
                             "PATH %D/util",  // 12: UTIL's directory
                             "PASSWORD x",
                             "AREA FILES",
                             "PATH %D/news",
                             "; the password forgotten",
                         });
  const auto before = Tree(dir_.path());
  QuorvRun run = RunQuorv(dir_.path(), {"--check"}, {}, {"PATH=" + dir_.str() + "/bin"});
  EXPECT_EQ(run.status, 3);
  const std::vector<std::string> problems = {
      "OUTBOUND in line 4 names no existing directory: " + dir_.str() + "/outbnd",
      "ZIP in line 6: the program unzip is given without its path.",
      "Area UTIL: the PASSWORD in line 10 is longer than 8 characters: only its first 8 are "
      "kept, and a TIC with the whole password is refused.",
      "Area FILES: no PASSWORD before the end of the file.",
      "Area NEWS: the PATH in line 12 is the directory of area UTIL (line 9).",
      "Area UTIL: SENDTO in line 8: 1:234/x is no zone:net/node[.point] address, and no downlink "
      "gets it right.",
  };
  // Each in the order a run meets it, followed by what to do.
  size_t at = 0;
  for (const std::string& problem : problems) {
    auto found =
        std::find(run.console.begin() + static_cast<ptrdiff_t>(at), run.console.end(), problem);
    ASSERT_NE(found, run.console.end()) << problem << ::testing::PrintToString(run.console);
    at = static_cast<size_t>(found - run.console.begin()) + 1;
    ASSERT_LT(at, run.console.size());
    EXPECT_TRUE(run.console[at].starts_with("  ")) << run.console[at];
  }
  EXPECT_TRUE(ContainsRun(
      run.console,
      {"  PATH gives " + dir_.str() + "/bin/unzip, so the line would be:",
       "  ZIP " + dir_.str() + "/bin/unzip -o !1! !2!", "  (a run stops with error level 10)"}));
  EXPECT_TRUE(Contains(run.console, "6 problems found: a run would stop with error level 3."));
  EXPECT_EQ(Tree(dir_.path()), before);

  // The run stops at the first of them, with the same level.
  QuorvRun toss = RunQuorv(dir_.path(), {}, {}, {"PATH=" + dir_.str() + "/bin"});
  EXPECT_EQ(toss.status, 3);
}

TEST_F(CheckTest, ProblemsARunGoesOnWithEndWithOne) {
  std::vector<std::string> lines = kGood;
  lines[9] = "PASSWORD MUCHTOOLONG";
  Configure("QUORV.CFG", lines);
  QuorvRun run = RunQuorv(dir_.path(), {"--check"});
  EXPECT_EQ(run.status, 1);
  EXPECT_TRUE(Contains(
      run.console, "1 problem found: a run goes on, but not as the configuration says (level 1)."))
      << ::testing::PrintToString(run.console);
}

// Several SENDTO lines are one list; SUBSCRIB.TXT's area that no block defines is a problem a run
// goes on with (its subscribers get nothing of it).
TEST_F(CheckTest, SeveralSendToLinesAreReadAndASubscribedAreaThatIsGoneIsTold) {
  std::vector<std::string> lines = kGood;
  lines.insert(lines.begin() + 8, "SENDTO 1:234/7 1:234/x");
  Configure("QUORV.CFG", lines);
  WriteFile(dir_ / "prog" / "SUBSCRIB.TXT", CrLf({"UTIL 1:234/8", "GONE 1:234/8 1:234/9"}));
  QuorvRun run = RunQuorv(dir_.path(), {"--check"});
  EXPECT_EQ(run.status, 1);
  const std::vector<std::string>& text = run.console;
  EXPECT_TRUE(Contains(text, "Area UTIL: SENDTO in line 9: 1:234/x is no zone:net/node[.point] "
                             "address, and no downlink gets it right."))
      << ::testing::PrintToString(text);
  EXPECT_TRUE(Contains(text, "SUBSCRIB.TXT names area GONE, which no AREA block defines: its 2 "
                             "subscribers get no files of it."))
      << ::testing::PrintToString(text);
  EXPECT_TRUE(Contains(text, "2 problems found: a run goes on, but not as the configuration says "
                             "(level 1)."))
      << ::testing::PrintToString(text);
}

// What a run logs and goes on with is told before it: a flag with a word that is no flag value, a
// count out of its range, a file robot that reads no request.
TEST_F(CheckTest, ValuesARunTakesOtherwiseThanWrittenAreTold) {
  std::vector<std::string> lines = kGood;
  lines.insert(lines.begin() + 5,
               {"ORPHAN YES PLEASE", "STALEDAYS soon", "DUPEDAYS 9999", "FILEFIX"});
  Configure("QUORV.CFG", lines);
  QuorvRun run = RunQuorv(dir_.path(), {"--check"});
  EXPECT_EQ(run.status, 1);
  const std::vector<std::string>& text = run.console;
  for (const char* line :
       {"ORPHAN in line 6 of the configuration: unknown value 'YES PLEASE', taken as on.",
        "  NO, OFF, FALSE or 0 after a flag turns it off.",
        "STALEDAYS in line 7 of the configuration: unknown value 'soon', taken as 7.",
        "DUPEDAYS in line 8 of the configuration: '9999' is no number of days from 0 to 3650.",
        "FILEFIX needs this system's ADDRESS and a MAILDIR: no request is read.",
        "4 problems found: a run goes on, but not as the configuration says (level 1)."}) {
    EXPECT_TRUE(Contains(text, line)) << line << "\n" << ::testing::PrintToString(text);
  }
}

TEST_F(CheckTest, AConfigurationThatCannotBeOpenedEndsWithTwo) {
  const auto before = Tree(dir_.path());
  QuorvRun run = RunQuorv(dir_.path(), {"QUORV.CGF", "--check"});
  EXPECT_EQ(run.status, 2);
  EXPECT_TRUE(
      Contains(run.console, "The configuration file QUORV.CGF cannot be opened: error level 2."))
      << ::testing::PrintToString(run.console);
  EXPECT_EQ(Tree(dir_.path()), before);
}

}  // namespace
}  // namespace quorv::test
