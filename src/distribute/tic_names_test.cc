#include "distribute/tic_names.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace quorv {
namespace {

TEST(TicNamesTest, DecimalNamesFirstThenNamesWithLettersEachOnce) {
  struct Case {
    int number;
    const char* name;
  };
  const Case kCases[] = {{1, "001"},    {999, "999"},  {1000, "00A"}, {1025, "00Z"},
                         {1026, "01A"}, {1035, "01J"}, {1036, "01K"}, {46655, "ZZZ"}};
  for (const Case& c : kCases) {
    EXPECT_EQ(c.name, TicSequenceName(c.number)) << c.number;
    EXPECT_EQ(c.number, TicSequenceNumber(c.name)) << c.name;
  }
  // Every number has a name of its own, which gives the number back.
  std::set<std::string> names;
  for (int n = 1; n <= kLastTicSequence; ++n) {
    const std::string name = TicSequenceName(n);
    ASSERT_EQ(n, TicSequenceNumber(name)) << name;
    names.insert(name);
  }
  EXPECT_EQ(size_t{kLastTicSequence}, names.size());
  EXPECT_EQ(TicSequenceNumber("0aB"), TicSequenceNumber("0AB"));
  for (const char* none : {"000", "0-1", "AB", "ABCD", ""}) {
    EXPECT_EQ(0, TicSequenceNumber(none)) << none;
  }
}

TEST(TicNamesTest, ChoosingGoesOnThenRestartsAndNeverGivesAWaitingName) {
  TicNameRange range;
  auto take = [&](int n) {
    range.taken.set(static_cast<size_t>(n));
    range.highest = std::max(range.highest, n);
  };
  EXPECT_EQ(1, ChooseTicSequence(range, 0));
  EXPECT_EQ(1000, ChooseTicSequence(range, 999));  // on past the decimal names
  take(17);
  EXPECT_EQ(18, ChooseTicSequence(range, 3));   // after the highest waiting
  EXPECT_EQ(41, ChooseTicSequence(range, 40));  // after the counter
  take(kLastTicSequence);
  EXPECT_EQ(41, ChooseTicSequence(range, 40));  // past the last: upwards from the counter
  EXPECT_EQ(1, ChooseTicSequence(range, kLastTicSequence));
  for (int n = 1; n < kLastTicSequence; ++n) take(n);
  range.taken.reset(5);
  EXPECT_EQ(5, ChooseTicSequence(range, 40));  // none above the counter: below it
  take(5);
  for (int stored : {0, 5, 999, kLastTicSequence}) {
    EXPECT_EQ(0, ChooseTicSequence(range, stored)) << stored;  // every name is taken
  }
}

}  // namespace
}  // namespace quorv
