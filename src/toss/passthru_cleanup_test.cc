/*
 * Exercises the clean-up of sent pass-through files against real files in a temporary directory.
 * The first two tests cover its building blocks, the name check and the reading of a TIC's File
 * line. The others fill TICS, run the deletion and compare what is left on disk, on the console
 * and in the log. Failures of the file system are injected through a hook, which each test that
 * sets it also takes off again.
 */
#include "toss/passthru_cleanup.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "context_test_bed.h"
#include "fixed_clock.h"
#include "log/log_file.h"
#include "platform/console.h"
#include "platform/file_system.h"
#include "platform/stop.h"
#include "scripted_keys.h"
#include "support/text.h"
#include "test_util.h"

namespace quorv {
namespace {

TEST(PassThroughCleanupTest, TicAndMsgNamesAreKnownByTheirLastThreeCharacters) {
  struct Case {
    const char* name;
    bool expected;
  };
  // The dot is not looked at, but at least two characters must precede the last three: XXTIC
  // passes while XTIC and .TIC fail. Lower case fails here too.
  const Case kCases[] = {
      {"QV001.TIC", true}, {"1.MSG", true},    {"XTIC", false},    {"XXTIC", true},
      {"A.TIC", true},     {".TIC", false},    {"FOO.ZIP", false}, {"qv001.tic", false},
      {"FOO.TICX", false}, {"NOTE.MSG", true}, {"", false},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(c.expected, IsTicOrMsgName(c.name)) << c.name;
    // The any-case check must agree with upper-casing first, so it accepts qv001.tic, which the
    // plain one refuses.
    EXPECT_EQ(IsTicOrMsgName(UpperCase(c.name)), IsTicOrMsgNameInAnyCase(c.name)) << c.name;
  }
}

TEST(PassThroughCleanupTest, TicFileLineTakesTheRestOfTheFirstLineStartingWithFile) {
  test::ScopedTempDir dir;
  struct Case {
    const char* name;
    std::string bytes;
    const char* expected;
  };
  // Exactly five characters are cut off, so the second blank of "file  foo.zip" stays in the
  // value. "Filesize 10" is no match, its fifth character being no blank.
  const Case kCases[] = {
      {"plain", test::CrLf({"Area UTIL", "File FOO.ZIP", "File BAR.ZIP"}), "FOO.ZIP"},
      {"untrimmed", test::CrLf({"file  foo.zip ; x "}), " foo.zip ; x "},
      {"keyword must start the line", test::CrLf({" File FOO.ZIP", "Filesize 10"}), ""},
      {"LF lines", "Area X\nFILE lf.zip\n", "lf.zip"},
      {"empty file", "", ""},
  };
  for (const Case& c : kCases) {
    test::WriteFile(dir / "X.TIC", c.bytes);
    EXPECT_EQ(c.expected, TicFileLine((dir / "X.TIC").string())) << c.name;
  }
  // Code 2 is DOS's "file not found". Without ADD_FAILURE a call that returned normally would pass
  // unnoticed.
  try {
    TicFileLine((dir / "MISSING.TIC").string());
    ADD_FAILURE() << "a missing TIC must end the run";
  } catch (const RunTimeFailure& failure) {
    EXPECT_EQ(2, failure.code());
  }
}

// Gives each test its own program directory and an open log. The log's times come from the fixed
// clock, so whole log lines can be compared.
class DeleteSentPassThroughTest : public ::testing::Test {
 protected:
  DeleteSentPassThroughTest() : cwd_(dir_.path()) {
    settings_.quorvDir = (dir_ / "prog").string() + "/";
    log_.OpenLog();
  }

  std::filesystem::path Tics(const std::string& name) { return dir_ / "prog" / "TICS" / name; }

  // The order of these members matters: cwd_ is built from dir_, and log_ from clock_.
  test::ScopedTempDir dir_;
  test::ScopedCurrentDir cwd_;
  Console console_;
  FixedClock clock_{LocalTime{1995, 6, 5, 1, 9, 5, 3}};
  Settings settings_;
  LogFile log_{clock_};
};

TEST_F(DeleteSentPassThroughTest, DeletesOnlyFilesThatNoOutboundTicNames) {
  // The TIC says foo.zip and the disk FOO.ZIP; both are upper-cased before the comparison, so the
  // file stays.
  test::WriteFile(Tics("QV0010001.TIC"), test::CrLf({"Area UTIL", "File foo.zip"}));
  // Without a File line this TIC adds an empty name to the set, which protects no file.
  test::WriteFile(Tics("QV0010002.TIC"), test::CrLf({"Area UTIL", "Desc no file line"}));
  test::WriteFile(Tics("FOO.ZIP"), "keep");
  test::WriteFile(Tics("bar.zip"), "sent");
  test::WriteFile(Tics("00000001.MSG"), "message");
  test::WriteFile(Tics("2.msg"), "message");
  test::WriteFile(Tics("README"), "sent too");
  // README goes before bar.zip because R sorts before a lower-case b in byte order, though the
  // console shows BAR.ZIP.
  DeleteSentPassThrough(console_, log_, settings_);

  EXPECT_TRUE(test::Exists(Tics("FOO.ZIP")));
  EXPECT_FALSE(test::Exists(Tics("bar.zip")));
  EXPECT_FALSE(test::Exists(Tics("README")));
  EXPECT_TRUE(test::Exists(Tics("00000001.MSG")));
  EXPECT_TRUE(test::Exists(Tics("2.msg")));
  EXPECT_TRUE(test::Exists(Tics("QV0010002.TIC")));
  // In the byte order of the real names, shown as the directory search gives them.
  EXPECT_EQ((std::vector<std::string>{"  Deleted README", "  Deleted BAR.ZIP"}),
            test::ScreenRows(console_));
  // The log is closed before its file is read back, so that its entries are on disk.
  log_.CloseLog();
  EXPECT_EQ(test::CrLf({"- 09:05:03  Deleted sent passthru README",
                        "- 09:05:03  Deleted sent passthru BAR.ZIP"}),
            test::ReadFile(dir_ / "QUORV.LOG"));
}

TEST_F(DeleteSentPassThroughTest, AnOutboundTicThatCannotBeOpenedEndsTheRun) {
  test::WriteFile(Tics("QV0010001.TIC"), test::CrLf({"File FOO.ZIP"}));
  // This file is also what gets the TIC opened: with only TICs and messages in TICS the clean-up
  // returns before reading one.
  test::WriteFile(Tics("BAR.ZIP"), "sent");
  fs::SetFaultHook([](IoOp op, const std::string& hostPath) {
    return op == IoOp::kOpen && hostPath.ends_with("QV0010001.TIC") ? kDosHardwareFailure : 0;
  });
  int code = 0;
  try {
    DeleteSentPassThrough(console_, log_, settings_);
  } catch (const RunTimeFailure& failure) {
    code = failure.code();
  }
  // The hook does not belong to the fixture, so it is cleared here, after the catch, or it would
  // still be set for later tests.
  fs::SetFaultHook({});
  EXPECT_EQ(kDosHardwareFailure, code);
  // All TICs are read before the first delete, so a TIC that fails to open costs no file.
  EXPECT_TRUE(test::Exists(Tics("BAR.ZIP")));
}

TEST_F(DeleteSentPassThroughTest, AMissingTicsDirectoryDeletesNothing) {
  // The search for other files finds no name, so the call returns before it reads or deletes
  // anything.
  DeleteSentPassThrough(console_, log_, settings_);
  EXPECT_TRUE(test::ScreenRows(console_).empty());
}

// Both spellings of one name are two outbound TICs, each read once; a delete that fails is
// reported as a failure, not as done.
TEST_F(DeleteSentPassThroughTest, RealSpellingsAreReadAndAFailedDeleteIsReported) {
  // These two need a host that tells case apart. Were one of them opened twice, the other's file
  // would be missing from the names to keep.
  test::WriteFile(Tics("a.tic"), test::CrLf({"File ONE.ZIP"}));
  test::WriteFile(Tics("A.TIC"), test::CrLf({"File TWO.ZIP"}));
  test::WriteFile(Tics("ONE.ZIP"), "waiting");
  test::WriteFile(Tics("TWO.ZIP"), "waiting");
  test::WriteFile(Tics("SENT.ZIP"), "sent");
  // Every delete fails with code 5, so the files stay whatever is chosen for deletion; it is the
  // single console row below that shows only SENT.ZIP was tried.
  fs::SetFaultHook([](IoOp op, const std::string&) { return op == IoOp::kDelete ? 5 : 0; });
  DeleteSentPassThrough(console_, log_, settings_);
  fs::SetFaultHook({});
  EXPECT_TRUE(test::Exists(Tics("ONE.ZIP")));
  EXPECT_TRUE(test::Exists(Tics("TWO.ZIP")));
  EXPECT_TRUE(test::Exists(Tics("SENT.ZIP")));
  EXPECT_EQ((std::vector<std::string>{"  Unable to delete SENT.ZIP (Error 5)"}),
            test::ScreenRows(console_));
  log_.CloseLog();
  EXPECT_EQ(test::CrLf({"! 09:05:03  Unable to delete sent passthru SENT.ZIP (Error 5)"}),
            test::ReadFile(dir_ / "QUORV.LOG"));
}

}  // namespace
}  // namespace quorv
