#include "fido/tic_search.h"

#include <gtest/gtest.h>

namespace quorv {
namespace {

// One TIC read by all three rules, so that a rule taken for another shows in its row.
TEST(TicSearchTest, EachRuleFindsItsOwnLines) {
  TicLines tic;
  tic.lines = {"Desc the area of this file",
               "  pw secret",
               "Password none",
               "X File FOO.ZIP",
               "FILE BAR.ZIP",
               "\tReplaces\tOLD.ZIP",
               "Replacement"};
  struct Case {
    const char* keyword;
    int contains;   // FindLineContaining from the start
    int firstWord;  // FindFirstWordLine
    int starting;   // FindNextLineStarting from the start
  };
  const Case kCases[] = {
      {"Area ", 1, 0, 0},  // inside a description
      {"File ", 4, 0, 5},    {"Pw", 2, 2, 0},      {"Password", 3, 3, 3},
      {"Replaces", 6, 6, 0}, {"Replace", 6, 0, 7}, {"Desc", 1, 1, 1},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(c.contains, FindLineContaining(tic, c.keyword, 0)) << c.keyword;
    EXPECT_EQ(c.firstWord, FindFirstWordLine(tic, c.keyword)) << c.keyword;
    int index = 0;
    EXPECT_EQ(c.starting, FindNextLineStarting(tic, c.keyword, index)) << c.keyword;
  }
  EXPECT_EQ(5, FindLineContaining(tic, "file ", 4));  // after the line given
  EXPECT_EQ("secret", FirstWordValue(tic, "Pw", 2));
  EXPECT_EQ("OLD.ZIP", FirstWordValue(tic, "Replaces", 6));
}

TEST(TicSearchTest, StartingPrefixesWithoutRegardToCase) {
  TicLines tic;
  tic.lines = {"Area X", "LOG one ; note", "Logfile", "log two", "Path"};
  int index = 0;
  EXPECT_EQ(2, FindNextLineStarting(tic, "Log ", index));
  EXPECT_EQ("two", (NextStartingValue(tic, "Log ", index)));
  EXPECT_EQ(4, index);
  EXPECT_EQ("", NextStartingValue(tic, "Log ", index));
  index = 0;
  EXPECT_EQ("one", NextStartingValue(tic, "log ", index));
  index = 0;
  EXPECT_EQ(5, FindNextLineStarting(tic, "Path", index));  // the last line too
}

}  // namespace
}  // namespace quorv
