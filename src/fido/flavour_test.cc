/*
 * Checks the flavour functions row by row: first from word to flavour and on to its netmail bits
 * and extension, then the choice between node definition and MAILSTATUS.
 */
#include "fido/flavour.h"

#include <gtest/gtest.h>

namespace quorv {
namespace {

TEST(FlavourTest, WordsBitsAndExtensions) {
  struct Case {
    const char* word;
    Flavour flavour;
    uint16_t netmailBits;
    const char* extension;
  };
  // "CRASHED" shows that the whole word has to match, not just its beginning; "NORMAL" has no
  // branch of its own and ends in the fallback.
  const Case kCases[] = {
      {"", Flavour::kNormal, 0, ".flo"},
      {"CRASH", Flavour::kCrash, 0x0002, ".clo"},
      {"HOLD", Flavour::kHold, 0x0200, ".hlo"},
      {"DIRECT", Flavour::kDirect, 0, ".dlo"},  // a stored message has no direct attribute
      {"NORMAL", Flavour::kNormal, 0, ".flo"},
      {"CRASHED", Flavour::kNormal, 0, ".flo"},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(c.flavour, ParseFlavour(c.word)) << c.word;
    EXPECT_EQ(c.netmailBits, NetmailFlavourBits(c.flavour)) << c.word;
    EXPECT_EQ(c.extension, FlowExtension(c.flavour)) << c.word;
  }
}

// The node definition's flavour wins over MAILSTATUS, but DIRECT only for the flow file.
TEST(FlavourTest, NodeDefinitionElseMailStatus) {
  struct Case {
    Flavour node;
    Flavour mailStatus;
    Flavour netmail;
    Flavour flow;
  };
  // The crash and hold nodes have a different MAILSTATUS, so a wrong precedence would show. Only
  // the direct rows expect different flavours for netmail and flow file.
  const Case kCases[] = {
      {Flavour::kNormal, Flavour::kNormal, Flavour::kNormal, Flavour::kNormal},
      {Flavour::kNormal, Flavour::kHold, Flavour::kHold, Flavour::kHold},
      {Flavour::kCrash, Flavour::kHold, Flavour::kCrash, Flavour::kCrash},
      {Flavour::kHold, Flavour::kCrash, Flavour::kHold, Flavour::kHold},
      {Flavour::kDirect, Flavour::kNormal, Flavour::kNormal, Flavour::kDirect},
      {Flavour::kDirect, Flavour::kCrash, Flavour::kCrash, Flavour::kDirect},
  };
  for (const Case& c : kCases) {
    // The failure label is made of extensions: ".dlo .clo" is a direct node with a crash
    // MAILSTATUS.
    const std::string row =
        std::string(FlowExtension(c.node)) + " " + std::string(FlowExtension(c.mailStatus));
    EXPECT_EQ(c.netmail, NetmailFlavourFor(c.node, c.mailStatus)) << row;
    EXPECT_EQ(c.flow, FlowFlavourFor(c.node, c.mailStatus)) << row;
  }
}

}  // namespace
}  // namespace quorv
