#include "platform/breaks.h"

#include <gtest/gtest.h>

#include "platform/stop.h"

namespace quorv {
namespace {

TEST(BreakDeferralTest, ABreakInsideNestedScopesIsNoticedOnlyAfterTheOutermost) {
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

}  // namespace
}  // namespace quorv
