#include "toss/toss_loop.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "context_test_bed.h"
#include "run/run_context.h"

namespace quorv {
namespace {

class TossLoopTest : public ::testing::Test {
 protected:
  TossLoopTest() : keys_(""), ctx_(console_, clock_, keys_) {}

  void AddArea(const std::string& tag, bool prefix, const std::string& path = "/FILES/") {
    ctx_.areas.GoTo(ctx_.areas.Count());
    ctx_.areas.AddArea(AreaRecord{tag, path, "PW" + tag, "", prefix});
  }

  Console console_;
  FixedClock clock_{LocalTime{}};
  ScriptedKeys keys_;
  RunContext ctx_;
};

TEST_F(TossLoopTest, LookupTakesTheFirstExactOrPrefixMatchAndLeavesTheCursorThere) {
  AddArea("NODEDIFF", false);
  AddArea("FIDO", true);
  AddArea("FIDONEWS", false);
  AddArea("*", false);
  AddArea("UTIL", true);
  struct Case {
    const char* tag;
    int32_t index;
  };
  const Case kCases[] = {
      {"NODEDIFF", 1},  {"FIDONEWS", 2}, {"FIDO", 2},      {"FID", 0}, {"NODEDIF", 0},
      {"NODEDIFFS", 0}, {"*", 4},        {"UTILITIES", 5}, {"", 0},    {"util", 0},
  };
  for (const Case& c : kCases) {
    ctx_.areas.GoTo(1);
    EXPECT_EQ(c.index, LookupArea(ctx_.areas, c.tag)) << c.tag;
    if (c.index != 0) {
      EXPECT_EQ(c.index, ctx_.areas.CurrentIndex()) << c.tag;
    }
  }
  ctx_.areas.Clear();
  EXPECT_EQ(0, LookupArea(ctx_.areas, "NODEDIFF"));
}

TEST_F(TossLoopTest, SummaryShowsTheConfiguredTagTheNameAndTheMarks) {
  AddArea("FIDO", true, "PASSTHRU");
  ctx_.tic.area = "FIDONEWS";
  ctx_.tic.file = "FNEWS123.ZIP";
  ctx_.tic.replaces = "FNEWS122.ZIP";
  ctx_.tic.orphan = true;
  ctx_.tic.descLines[0] = std::string(70, 'd');
  EXPECT_EQ(1, ShowTicSummary(ctx_));

  ctx_.tic.area = "OTHER";
  ctx_.tic.file = "A_TWENTY_CHARS_NAME_";
  ctx_.tic.replaces.clear();
  ctx_.tic.orphan = false;
  ctx_.tic.descLines[0] = "Short";
  EXPECT_EQ(0, ShowTicSummary(ctx_));

  EXPECT_EQ((std::vector<std::string>{
                "",
                " AREA: FIDO                FILENAME: FNEWS123.ZIP   Orph Repl Passthru",
                " DESC: " + std::string(60, 'd'),
                "",
                " AREA: Area not found!!    FILENAME: A_TWENTY_CHARS_NAME_",
                " DESC: Short",
            }),
            test::ScreenRows(console_));
  EXPECT_EQ(kYellow, console_.CellAt(2, 2).attribute);
  EXPECT_EQ(kLightGrey, console_.CellAt(8, 2).attribute);
}

}  // namespace
}  // namespace quorv
