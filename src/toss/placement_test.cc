#include "toss/placement.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "control/run_context.h"
#include "test_util.h"
#include "toss/toss_test_support.h"

namespace quorv {
namespace {

TEST(PlaceFileTest, EveryOutcomeOfPlacement) {
  struct Case {
    const char* name;
    bool inPlace;  // AREA/FOO.ZIP exists before
    bool overwrite;
    bool badDir;
    bool inBadDir;  // BAD/FOO.ZIP exists before
    bool passThrough;
    bool sourceThere;  // IN/FOO.ZIP exists
    int code;
    std::vector<std::string> screen;
    std::vector<std::string> log;
    std::string newCopyIn;  // where the incoming bytes end up: "area", "tics", "bad", "in", ""
    bool ticInBadDir;
  };
  const Case kCases[] = {
      {"new file", false, false, false, false, false, true, 0,
       {"File moved to AREA successfully!"},
       {"+ 09:05:03  Moved file FOO.ZIP to AREA", "            Area: UTIL          Size: 3"},
       "area", false},
      {"duplicate overwritten", true, true, true, false, false, true, 0,
       {"Overwriting duplicate file...", "File moved to AREA successfully!"},
       {"+ 09:05:03  Replaced AREA/FOO.ZIP with FOO.ZIP",
        "            Area: UTIL          Size: 3"},
       "area", false},
      {"duplicate to BADDIR", true, false, true, false, false, true, kPlaceDuplicateToBadDir,
       {"  Moving duplicate archive....Success!"},
       {"+ 09:05:03  Moved duplicate file FOO.ZIP to BadDir (A=UTIL)"}, "bad", true},
      {"duplicate already in BADDIR", true, false, true, true, false, true, 100,
       {"  Moving duplicate archive....File already exists!!"},
       {"+ 09:05:03  Unable to move duplicate file FOO.ZIP to BadDir (A=UTIL)"}, "in", false},
      {"duplicate dropped", true, false, false, false, false, true, kPlaceDuplicateDropped,
       {"File Exists!"},
       {"- 09:05:03  OverWrite ability disabled - deleting replacement file",
        "            File: FOO.ZIP     Area: UTIL"},
       "", false},
      {"pass-through", false, false, false, false, true, true, 0,
       {"File moved to PROG/TICS successfully!"},
       {"+ 09:05:03  Moved file FOO.ZIP to PROG/TICS", "            Area: UTIL          Size: 3"},
       "tics", false},
      {"move fails", false, false, false, false, false, false, 2,
       {"Error 2 moving IN/FOO.ZIP to AREA"}, {}, "", false},
  };
  FixedClock clock(LocalTime{1995, 6, 5, 1, 9, 5, 3});
  ScriptedKeys keys("");
  for (const Case& c : kCases) {
    test::ScopedTempDir tree;
    test::ScopedCurrentDir cwd(tree.path());
    for (const char* sub : {"in", "area", "bad", "prog/TICS"}) {
      std::filesystem::create_directories(tree / sub);
    }
    if (c.sourceThere) test::WriteFile(tree / "in" / "FOO.ZIP", "new");
    test::WriteFile(tree / "in" / "FOO.TIC", "tic");
    if (c.inPlace) test::WriteFile(tree / "area" / "FOO.ZIP", "old");
    if (c.inBadDir) test::WriteFile(tree / "bad" / "FOO.ZIP", "bad");

    Console console;
    RunContext ctx(console, clock, keys);
    // Relative paths keep the console lines short; the file layer finds the directories
    // without regard to case, as it does for the upper-cased area paths of the configuration.
    ctx.settings.ticDir = "IN/";
    ctx.settings.quorvDir = "PROG/";
    ctx.settings.overwrite = c.overwrite;
    if (c.badDir) ctx.settings.badDir = "bad/";
    ctx.tic.area = "UTIL";
    ctx.tic.file = "FOO.ZIP";
    ctx.tic.size = 3;
    AreaRecord area{"UTIL", c.passThrough ? "PASSTHRU" : "AREA/", "", "", false};
    ctx.log.OpenLog();

    EXPECT_EQ(c.code, PlaceFile(ctx, area, "FOO.TIC")) << c.name;
    ctx.log.CloseLog();

    EXPECT_EQ(c.screen, test::ScreenRows(console)) << c.name;
    EXPECT_EQ(test::CrLf(c.log), test::ReadFile(tree / "QUORV.LOG")) << c.name;
    EXPECT_EQ(c.newCopyIn == "in", test::ReadFile(tree / "in/FOO.ZIP") == "new") << c.name;
    EXPECT_EQ(c.newCopyIn == "area", test::ReadFile(tree / "area/FOO.ZIP") == "new") << c.name;
    EXPECT_EQ(c.newCopyIn == "tics", test::ReadFile(tree / "prog/TICS/FOO.ZIP") == "new")
        << c.name;
    EXPECT_EQ(c.newCopyIn == "bad", test::ReadFile(tree / "bad/FOO.ZIP") == "new") << c.name;
    EXPECT_EQ(c.ticInBadDir, test::Exists(tree / "bad/FOO.TIC")) << c.name;
    EXPECT_EQ(!c.ticInBadDir, test::Exists(tree / "in/FOO.TIC")) << c.name;
    if (c.overwrite && c.inPlace) {
      EXPECT_EQ("FOO.ZIP", ctx.tic.replaces) << c.name;
    }
  }
}

}  // namespace
}  // namespace quorv
