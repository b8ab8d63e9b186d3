/*
 * Checks that a break, raised by hand or by a real signal, stays pending until a check outside
 * every deferral turns it into one stop.
 */
#include "platform/breaks.h"

#include <gtest/gtest.h>
#include <signal.h>

#include "platform/stop.h"

namespace quorv {
namespace {

TEST(BreakDeferralTest, ABreakInsideNestedScopesIsNoticedOnlyAfterTheOutermost) {
  // The flag is shared by the whole process, so a break left by another test must go first.
  ClearBreak();
  {
    BreakDeferral outer;
    {
      BreakDeferral inner;
      RaiseBreakForTest();
      EXPECT_NO_THROW(CheckBreak());
    }
    EXPECT_TRUE(BreaksDeferred());
    EXPECT_NO_THROW(CheckBreak());
    EXPECT_TRUE(BreakPending());
  }
  EXPECT_FALSE(BreaksDeferred());
  try {
    CheckBreak();
    ADD_FAILURE() << "no stop after the scope ended";
  } catch (const ErrorLevelStop& stop) {
    EXPECT_EQ(kBreakLevel, stop.level());
  }
  EXPECT_FALSE(BreakPending());
}

TEST(BreakSignalTest, EachBreakSignalOnlyLeavesTheBreakPending) {
  InstallBreakHandlers();
  for (int signalNumber : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
    ClearBreak();
    // The call returns after the handler has run, so the flag can be read at once.
    raise(signalNumber);
    EXPECT_TRUE(BreakPending()) << signalNumber;
  }
  ClearBreak();
}

}  // namespace
}  // namespace quorv
