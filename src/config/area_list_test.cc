/*
 * Expects area numbers to start at 1, a number past the end to give an empty text, and the current
 * password to follow the area last found.
 */
#include "config/area_list.h"

#include <gtest/gtest.h>

namespace quorv {
namespace {

TEST(AreaListTest, LookupsLeaveTheCursorOnTheAreaFound) {
  AreaList areas;
  EXPECT_EQ(areas.AreaTag(1), "");
  EXPECT_EQ(areas.AreaPath(1), "");
  EXPECT_EQ(areas.CurrentAreaPassword(), "");

  areas.AddArea({"ONE", "PASSTHRU", "P1", "1:1/1", false});
  areas.AddArea({"TWO", "/F/TWO/", "P2", "", false});
  areas.AddArea({"FIDO", "/F/FIDO/", "P3", "2:2/2", true});
  EXPECT_EQ(areas.AreaTag(3), "FIDO");
  EXPECT_EQ(areas.CurrentAreaPassword(), "P3");
  EXPECT_EQ(areas.CurrentAreaSendTo(), "2:2/2");
  EXPECT_TRUE(areas.CurrentAreaIsPrefix());
  // Number 99 finds nothing, so area 3 must stay current and P3 is expected again.
  EXPECT_EQ(areas.AreaTag(99), "");
  EXPECT_EQ(areas.CurrentAreaPassword(), "P3");
  EXPECT_EQ(areas.AreaPath(2), "/F/TWO/");
  EXPECT_EQ(areas.CurrentAreaPassword(), "P2");
  EXPECT_FALSE(areas.CurrentAreaIsPrefix());
}

}  // namespace
}  // namespace quorv
