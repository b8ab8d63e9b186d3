/*
 * Checks NodeList lookups by address text: with and without a point, with no match, in an empty
 * table and after a late Add. PointAddress, which brings a wanted address to the table's form, is
 * tested by itself at the end.
 */
#include "config/node_list.h"

#include <gtest/gtest.h>

namespace quorv {
namespace {

TEST(NodeListTest, AnAddressWithoutPointMatchesPointZero) {
  NodeList nodes;
  nodes.Add({2, 250, 12, 0, Flavour::kCrash, "SECRET"});
  nodes.Add({2, 250, 12, 3, Flavour::kHold, ""});
  struct Case {
    const char* address;
    int position;  // of the node found, -1 for none
    const char* password;
    Flavour flavour;
  };
  // "2:250/012" names the same node number as the first record, but its text differs from
  // "2:250/12.0", so it finds nothing. The empty address becomes ".0" and finds nothing either.
  const Case kCases[] = {
      {"2:250/12", 0, "SECRET", Flavour::kCrash}, {"2:250/12.0", 0, "SECRET", Flavour::kCrash},
      {"2:250/12.3", 1, "", Flavour::kHold},      {"2:250/12.1", -1, "", Flavour::kNormal},
      {"2:250/012", -1, "", Flavour::kNormal},    {"", -1, "", Flavour::kNormal},
  };
  for (const Case& c : kCases) {
    const NodeRecord* found = nodes.FindNode(c.address);
    // Subtracting the start of the table turns the found pointer into a position, which shows
    // which record was hit.
    EXPECT_EQ(found == nullptr ? -1 : found - nodes.records().data(), c.position) << c.address;
    EXPECT_EQ(nodes.NodePassword(c.address), c.password) << c.address;
    EXPECT_EQ(nodes.NodeFlavour(c.address), c.flavour) << c.address;
  }
  EXPECT_EQ(NodeAddressText(nodes.records()[1]), "2:250/12.3");

  // A node added after a lookup is found too.
  nodes.Add({1, 1, 1, 0, Flavour::kNormal, "LATE"});
  EXPECT_EQ(nodes.NodePassword("1:1/1"), "LATE");
}

TEST(NodeListTest, EmptyTableFindsNothing) {
  NodeList nodes;
  EXPECT_EQ(nodes.FindNode("2:250/12"), nullptr);
  EXPECT_EQ(nodes.NodePassword("2:250/12"), "");
  EXPECT_EQ(nodes.NodeFlavour("2:250/12"), Flavour::kNormal);
}

TEST(PointAddressTest, AppendsPointZeroOnlyWithoutAFullStop) {
  EXPECT_EQ(PointAddress("2:250/12"), "2:250/12.0");
  EXPECT_EQ(PointAddress("2:250/12.0"), "2:250/12.0");
  EXPECT_EQ(PointAddress("2:250/12."), "2:250/12.");
}

}  // namespace
}  // namespace quorv
