#include "config/node_list.h"

#include <gtest/gtest.h>

namespace quorv {
namespace {

TEST(NodeListTest, AnAddressWithoutPointMatchesPointZero) {
  NodeList nodes;
  nodes.AddNode({2, 250, 12, 0, Flavour::kCrash, "SECRET"});
  nodes.AddNode({2, 250, 12, 3, Flavour::kHold, ""});
  struct Case {
    const char* address;
    int32_t position;
    const char* password;
    Flavour flavour;
  };
  const Case kCases[] = {
      {"2:250/12", 1, "SECRET", Flavour::kCrash}, {"2:250/12.0", 1, "SECRET", Flavour::kCrash},
      {"2:250/12.3", 2, "", Flavour::kHold},      {"2:250/12.1", 0, "", Flavour::kNormal},
      {"2:250/012", 0, "", Flavour::kNormal},     {"", 0, "", Flavour::kNormal},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(nodes.FindNode(c.address), c.position) << c.address;
    EXPECT_EQ(nodes.NodePassword(c.address), c.password) << c.address;
    EXPECT_EQ(nodes.NodeFlavour(c.address), c.flavour) << c.address;
  }
  EXPECT_EQ(nodes.NodeAddressText(2), "2:250/12.3");
  EXPECT_EQ(nodes.CurrentIndex(), 2);

  // A node added after a lookup is found too.
  nodes.AddNode({1, 1, 1, 0, Flavour::kNormal, "LATE"});
  EXPECT_EQ(nodes.NodePassword("1:1/1"), "LATE");
}

TEST(NodeListTest, EmptyTableFindsNothing) {
  NodeList nodes;
  EXPECT_EQ(nodes.FindNode("2:250/12"), 0);
  EXPECT_EQ(nodes.NodePassword("2:250/12"), "");
  EXPECT_EQ(nodes.NodeFlavour("2:250/12"), Flavour::kNormal);
  EXPECT_EQ(nodes.NodeAddressText(1), "");
}

TEST(PointAddressTest, AppendsPointZeroOnlyWithoutAFullStop) {
  EXPECT_EQ(PointAddress("2:250/12"), "2:250/12.0");
  EXPECT_EQ(PointAddress("2:250/12.0"), "2:250/12.0");
  EXPECT_EQ(PointAddress("2:250/12."), "2:250/12.");
}

}  // namespace
}  // namespace quorv
