/*
 * Checks how NODE lines become records and how a whole configuration fills a NodeList. A table of
 * lines pins zone, net, node, point, flavour and password for single lines, and a further test
 * holds DIRECT apart from the netmail bits. The last test runs several lines through
 * ReadNodeDefinitions and looks at their order and at the lookup of a repeated address.
 */
#include "config/node_definitions.h"

#include <gtest/gtest.h>

namespace quorv {
namespace {

TEST(ParseNodeLineTest, AddressFlavourAndPassword) {
  struct Case {
    const char* line;
    uint16_t zone, net, node, point;
    Flavour flavour;
    const char* password;
  };
  // The net 70000 does not fit 16 bits (65535 at most) and comes out as 0, while zone 2 and node
  // 12 beside it survive. The 25 letters A to Y are cut to the 20 from A to T, and "pw ; the hub"
  // leaves just PW.
  const Case kCases[] = {
      {"node 2:250/12 crash secret", 2, 250, 12, 0, Flavour::kCrash, "SECRET"},
      {"NODE 2:250/12.3 HOLD", 2, 250, 12, 3, Flavour::kHold, ""},
      {"NODE 2:250/12 NORMAL pw ; the hub", 2, 250, 12, 0, Flavour::kNormal, "PW"},
      // A password alone stands in the flavour word's place.
      {"NODE 2:250/12 pw", 2, 250, 12, 0, Flavour::kNormal, ""},
      {"NODE 2:250/12", 2, 250, 12, 0, Flavour::kNormal, ""},
      {"NODE 2:250/12 hold ABCDEFGHIJKLMNOPQRSTUVWXY", 2, 250, 12, 0, Flavour::kHold,
       "ABCDEFGHIJKLMNOPQRST"},
      {"NODE 2:250/12 hold two words", 2, 250, 12, 0, Flavour::kHold, "TWO WORDS"},
      {"NODE 2:70000/12", 2, 0, 12, 0, Flavour::kNormal, ""},
      {"NODE nowhere crash", 0, 0, 0, 0, Flavour::kCrash, ""},
      // An area's SENDTO line with the word in it is read as well.
      {"SENDTO 2:250/1 NODE 2:250/2 crash", 2, 250, 2, 0, Flavour::kCrash, ""},
  };
  for (const Case& c : kCases) {
    NodeRecord r = ParseNodeLine(c.line);
    EXPECT_EQ(r.zone, c.zone) << c.line;
    EXPECT_EQ(r.net, c.net) << c.line;
    EXPECT_EQ(r.node, c.node) << c.line;
    EXPECT_EQ(r.point, c.point) << c.line;
    EXPECT_EQ(r.flavour, c.flavour) << c.line;
    EXPECT_EQ(r.password, c.password) << c.line;
  }
}

TEST(ParseNodeLineTest, DirectIsAFlavourWordOfTheOutboundOnly) {
  NodeRecord r = ParseNodeLine("NODE 2:250/12 direct secret");
  EXPECT_EQ(r.flavour, Flavour::kDirect);
  EXPECT_EQ(NetmailFlavourBits(r.flavour), 0);  // the netmail has no direct attribute
  EXPECT_EQ(r.password, "SECRET");
}

TEST(ReadNodeDefinitionsTest, EveryLineWithTheWordInFileOrder) {
  NodeList nodes;
  ReadNodeDefinitions(
      nodes, {"NODE 1:1/1", "AREA NODES", "PASSTHRU", "  Node 1:1/2 hold", "NODE 1:1/1 crash"});
  // Stops the test here on a wrong count, since records()[2] below would reach past the end of a
  // shorter table.
  ASSERT_EQ(nodes.size(), 3u);
  EXPECT_EQ(NodeAddressText(nodes.records()[0]), "1:1/1.0");
  EXPECT_EQ(NodeAddressText(nodes.records()[1]), "1:1/2.0");
  EXPECT_EQ(NodeAddressText(nodes.records()[2]), "1:1/1.0");
  // Two definitions of one address: the first is found.
  EXPECT_EQ(nodes.NodeFlavour("1:1/1"), Flavour::kNormal);
}

}  // namespace
}  // namespace quorv
