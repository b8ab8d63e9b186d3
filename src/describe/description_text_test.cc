/*
 * Checks how description lines are broken, flowed down and filled. Shaped builds a description
 * from plain strings, shapes it in place and returns the lines without their padding, so that the
 * expected texts stay readable. The tests cover single breaks, the limit of twenty lines with what
 * is lost there, and the word that ends the progress line.
 */
#include "describe/description_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "context_test_bed.h"

namespace quorv {
namespace {

// The shaped lines without their filling blanks; every line must be exactly 42 wide.
std::vector<std::string> Shaped(const std::vector<std::string>& lines, int count) {
  Description tic;
  for (size_t i = 0; i < lines.size(); ++i) tic.descLines[i] = lines[i];
  tic.descLineCount = static_cast<uint8_t>(count);
  ShapeDescriptionLines(tic);
  std::vector<std::string> result;
  for (int i = 0; i < tic.descLineCount; ++i) {
    const std::string& line = tic.descLines[i];
    EXPECT_EQ(kDescriptionWidth, line.size()) << "line " << i + 1 << ": \"" << line << "\"";
    // For a line of blanks find_last_not_of gives npos, and npos + 1 wraps to 0: an empty string.
    result.push_back(line.substr(0, line.find_last_not_of(' ') + 1));
  }
  return result;
}

std::string Repeat(char c, size_t n) { return std::string(n, c); }

TEST(FormatDescriptionTest, BreaksFlowsAndFills) {
  const std::string k41 = Repeat('a', 20) + " " + Repeat('b', 20);
  const std::string k42 = Repeat('a', 20) + " " + Repeat('b', 21);
  struct Case {
    const char* name;
    std::vector<std::string> lines;
    int count;
    std::vector<std::string> expected;
  };
  // In the row with two lines, the first breaks at index 30 and its 15 b's go before the second,
  // making 15 + 1 + 31 = 47 characters. That is over 41, so it breaks again at index 26 and the
  // d's start a third line.
  const Case kCases[] = {
      {"41 characters stay one line", {k41}, 1, {k41}},
      {"42 characters are broken", {k42}, 1, {Repeat('a', 20), Repeat('b', 21)}},
      {"the last blank within 40 columns breaks, and is dropped",
       {"Useful archive utility with many features and a long line here"},
       1,
       {"Useful archive utility with many", "features and a long line here"}},
      {"without a blank, 40 characters stay",
       {Repeat('x', 60)},
       1,
       {Repeat('x', 40), Repeat('x', 20)}},
      {"the remainder goes before the next line's text, which is then broken in its turn",
       {Repeat('a', 30) + " " + Repeat('b', 15), Repeat('c', 10) + " " + Repeat('d', 20)},
       2,
       {Repeat('a', 30), Repeat('b', 15) + " " + Repeat('c', 10), Repeat('d', 20)}},
      {"a blank in column 1 only leaves an empty line",
       {" " + Repeat('q', 45)},
       1,
       {"", Repeat('q', 40), Repeat('q', 5)}},
      {"trailing blanks go, a line of blanks becomes empty",
       {"Tool   ", "    ", "end "},
       3,
       {"Tool", "", "end"}},
      {"count 0 keeps the TIC's description in line 1", {"A test file"}, 0, {"A test file"}},
      {"a blank past column 40 is no break", {Repeat('d', 41) + " e"}, 1, {Repeat('d', 40), "d e"}},
  };
  for (const Case& c : kCases) EXPECT_EQ(c.expected, Shaped(c.lines, c.count)) << c.name;
}

TEST(FormatDescriptionTest, NoMoreThanTwentyLinesSurvive) {
  // 19 short lines and a last one that would flow into five more.
  std::vector<std::string> lines(19, "short");
  lines.push_back(Repeat('z', 200));
  std::vector<std::string> shaped = Shaped(lines, 20);
  ASSERT_EQ(20u, shaped.size());
  EXPECT_EQ(Repeat('z', 40), shaped[19]);

  // One long line flows down until 20 lines are held; the rest of line 20 is lost.
  std::string words;
  // Each word takes 6 characters with its blank, so the last blank within 40 columns is at index
  // 35 and a line holds six words: 120 of the 200 survive.
  for (int i = 0; i < 200; ++i) words += "word" + std::to_string(i % 10) + " ";
  shaped = Shaped({words}, 1);
  ASSERT_EQ(20u, shaped.size());
  EXPECT_EQ("word0 word1 word2 word3 word4 word5", shaped[0]);
  EXPECT_EQ("word4 word5 word6 word7 word8 word9", shaped[19]);
}

TEST(FormatDescriptionTest, FinishesTheProgressLine) {
  test::TestBed bed;
  // No line end here: the backspace must find the cursor just after the third point.
  bed.console.Write("Processing Description...");
  Description tic;
  tic.descLines[0] = "A useful tool";
  tic.descLineCount = 1;
  FormatDescription(bed.console, tic);
  EXPECT_EQ("Processing Description..Finished!", bed.Screen()[0]);
}

}  // namespace
}  // namespace quorv
