/*
 * Checks area lookup, the summary lines of a TIC and what a break leaves behind. The fixture's
 * tests fill config_ through AddArea, so the order of those calls is the order of lookup. The
 * break test takes a full bed instead: it repeats the whole toss on real files, raising the break
 * one file service call later in each round, and judges the round by the directories and the log
 * it left.
 */
#include "toss/toss_loop.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "context_test_bed.h"
#include "fixed_clock.h"
#include "platform/breaks.h"
#include "platform/file_system.h"
#include "scripted_keys.h"

namespace quorv {
namespace {

class TossLoopTest : public ::testing::Test {
 protected:
  void AddArea(const std::string& tag, bool prefix, const std::string& path = "/FILES/") {
    config_.areas.push_back(AreaRecord{tag, path, "PW" + tag, "", prefix});
  }

  Console console_;
  FixedClock clock_{LocalTime{}};
  Configuration config_;
  TicRecord tic_;
};

// List order decides, not the closest match: FIDONEWS gives 1, since the prefix area FIDO stands
// before the exact FIDONEWS at 2. A prefix must be there in full (FID gives -1), `*` is matched as
// a plain character, and case counts.
TEST_F(TossLoopTest, LookupTakesTheFirstExactOrPrefixMatch) {
  AddArea("NODEDIFF", false);
  AddArea("FIDO", true);
  AddArea("FIDONEWS", false);
  AddArea("*", false);
  AddArea("UTIL", true);
  struct Case {
    const char* tag;
    int index;  // of the area found, -1 for none
  };
  const Case kCases[] = {
      {"NODEDIFF", 0},   {"FIDONEWS", 1}, {"FIDO", 1},      {"FID", -1}, {"NODEDIF", -1},
      {"NODEDIFFS", -1}, {"*", 3},        {"UTILITIES", 4}, {"", -1},    {"util", -1},
  };
  for (const Case& c : kCases) {
    const AreaRecord* found = LookupArea(config_.areas, c.tag);
    EXPECT_EQ(c.index, found == nullptr ? -1 : found - config_.areas.data()) << c.tag;
  }
  config_.areas.clear();
  EXPECT_EQ(nullptr, LookupArea(config_.areas, "NODEDIFF"));
}

TEST_F(TossLoopTest, SummaryShowsTheConfiguredTagTheNameAndTheMarks) {
  AddArea("FIDO", true, "PASSTHRU");
  tic_.area = "FIDONEWS";
  tic_.file = "FNEWS123.ZIP";
  tic_.replaces = "FNEWS122.ZIP";
  tic_.orphan = true;
  // Ten characters more than the DESC line shows: the expected row stops after 60.
  tic_.description.descLines[0] = std::string(70, 'd');
  EXPECT_EQ(&config_.areas[0], ShowTicSummary(console_, config_.areas, tic_));

  tic_.area = "OTHER";
  tic_.file = "A_TWENTY_CHARS_NAME_";
  tic_.replaces.clear();
  tic_.orphan = false;
  tic_.description.descLines[0] = "Short";
  EXPECT_EQ(nullptr, ShowTicSummary(console_, config_.areas, tic_));

  EXPECT_EQ((std::vector<std::string>{
                "",
                " AREA: FIDO                FILENAME: FNEWS123.ZIP   Orph Repl Passthru",
                " DESC: " + std::string(60, 'd'),
                "",
                " AREA: Area not found!!    FILENAME: A_TWENTY_CHARS_NAME_",
                " DESC: Short",
            }),
            test::ScreenRows(console_));
  // Column 2 of row 2 is the A of `AREA:`, column 8 the F of `FIDO`: label and value differ in
  // colour.
  EXPECT_EQ(kYellow, console_.CellAt(2, 2).attribute);
  EXPECT_EQ(kLightGrey, console_.CellAt(8, 2).attribute);
}

// A break may arrive at any moment. At whichever file service it is noticed, a file that lies in
// its area has had its whole TIC's work done: its entry in the log and its TIC gone from the
// inbound; otherwise file and TIC are both still in the inbound for the next run.
TEST(TossLoopBreakTest, ABreakNeverSplitsATicsWork) {
  constexpr int kTics = 4;
  bool completed = false;
  // Ends with the first run that returns normally, once `moment` lies past the calls at which a
  // break is still noticed. The cap bounds the loop if that never happens, and the last check then
  // fails.
  for (int moment = 1; !completed && moment < 5000; ++moment) {
    test::TestBed bed;
    bed.config.settings.ticDir = bed.MakeDir("in") + "/";
    bed.config.settings.quorvDir = bed.MakeDir("prog") + "/";
    const std::string area = bed.MakeDir("area") + "/";
    bed.config.areas.push_back(AreaRecord{"UTIL", area, "", "", false});
    for (int n = 0; n < kTics; ++n) {
      const std::string file = "F" + std::to_string(n) + ".ZIP";
      test::WriteFile(bed.dir / "in" / file, "data");
      test::WriteFile(bed.dir / "in" / ("T" + std::to_string(n) + ".TIC"),
                      test::CrLf({"Area UTIL", "File " + file, "Desc x", "From 1:1/1"}));
    }
    int calls = 0;
    fs::SetFaultHook([&](IoOp, const std::string&) {
      if (++calls == moment) RaiseBreakForTest();
      return 0;
    });
    // The Outbound is made inside the step, so file calls of its constructor count too, and it is
    // destroyed before the results are looked at.
    int level = test::StopLevel([&] {
      Outbound outbound(bed.config, bed.clock, bed.log);
      RunTossLoop(bed.console, bed.log, bed.clock, bed.config, outbound, bed.archiverWindow);
    });
    // The hook holds `calls` by reference, so it must go before this round ends; a break still
    // pending must not reach the next round.
    fs::SetFaultHook({});
    ClearBreak();
    completed = level == 0;
    ASSERT_TRUE(level == 0 || level == kBreakLevel) << moment;
    bed.log.CloseLog();
    const std::vector<std::string> log = bed.LogLines();
    for (int n = 0; n < kTics; ++n) {
      const std::string file = "F" + std::to_string(n) + ".ZIP";
      const bool placed = test::Exists(bed.dir / "area" / file);
      const bool ticLeft = test::Exists(bed.dir / "in" / ("T" + std::to_string(n) + ".TIC"));
      bool logged = false;
      for (const std::string& line : log)
        logged |= line.find("Moved file " + file) != std::string::npos;
      SCOPED_TRACE("break at service call " + std::to_string(moment) + ", " + file);
      // If only F0 was done when the break came, F0 must be in the area, logged and gone from `in`
      // with T0.TIC, while F1 to F3 still lie there with their TICs, unlogged.
      EXPECT_NE(placed, ticLeft);
      EXPECT_EQ(placed, logged);
      EXPECT_NE(placed, test::Exists(bed.dir / "in" / file));
    }
  }
  EXPECT_TRUE(completed);
}

}  // namespace
}  // namespace quorv
