/*
 * Checks the wildcard matching of area tags through a table of patterns, then the answer to a
 * request that holds no command, which must leave the sender's subscriptions as they were.
 */
#include "robot/robot_commands.h"

#include <gtest/gtest.h>

namespace quorv {
namespace {

TEST(TagMatchesTest, StarsAndQuestionMarksOverTags) {
  struct Case {
    const char* pattern;
    const char* tag;
    bool matches;
  };
  // The whole tag must match: "N*DIF" fails on NODEDIFF because its last F is left over. A star
  // may stand for nothing, as the second one in "*LS*" does.
  const Case kCases[] = {
      {"UTILS", "UTILS", true},
      {"utils", "UTILS", true},
      {"UTIL", "UTILS", false},
      {"*", "UTILS", true},
      {"*", "", true},
      {"U*", "UTILS", true},
      {"*S", "UTILS", true},
      {"*T*L*", "UTILS", true},
      {"U?ILS", "UTILS", true},
      {"U?LS", "UTILS", false},
      {"??????", "UTILS", false},
      {"*LS*", "UTILS", true},
      {"A*B*C", "AXBXBXC", true},
      {"A*B*C", "AXBXBX", false},
      {"**", "X", true},
      {"N*DIFF", "NODEDIFF", true},
      {"N*DIF", "NODEDIFF", false},
      {"", "UTILS", false},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(c.matches, TagMatches(c.pattern, c.tag)) << c.pattern << " " << c.tag;
  }
}

TEST(CarryOutCommandsTest, ATextWithoutCommandsIsAnsweredWithTheHelp) {
  AreaList areas(1);
  areas[0].tag = "UTILS";
  Subscriptions subscriptions;
  const CommandOutcome outcome = CarryOutCommands(
      areas, {1, 234, 58, 0}, 1, {"", "  ", "--- Ed", " * Origin: x"}, subscriptions);
  // Stops the test here on an empty answer, since the next line reads its first element.
  ASSERT_FALSE(outcome.answer.empty());
  EXPECT_EQ("Your request holds no command. The commands:", outcome.answer[0]);
  EXPECT_EQ(RobotHelp().size() + 1, outcome.answer.size());
  EXPECT_TRUE(outcome.changes.empty());
  EXPECT_TRUE(subscriptions.areas.empty());
}

}  // namespace
}  // namespace quorv
