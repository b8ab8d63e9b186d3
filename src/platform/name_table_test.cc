#include "platform/name_table.h"

#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <set>
#include <string>

#include "platform/ascii_case.h"

namespace quorv {
namespace {

std::string Folded(std::string_view name) {
  std::string folded(name);
  for (char& c : folded) c = UpperCaseChar(c);
  return folded;
}

TEST(NameTableTest, FindsTheExactOrTheFirstOtherSpelling) {
  NameTable table;
  EXPECT_EQ(std::nullopt, table.Spelling("readme", true));  // nothing read yet
  for (const char* name : {"readme", "Readme", "README", "other", "readme"}) table.Add(name);
  struct Case {
    const char* name;
    bool preferExact;
    std::optional<std::string_view> spelling;
  };
  const Case kCases[] = {
      {"ReadMe", true, "README"},  // "README" < "Readme" < "readme" in byte order
      {"Readme", true, "Readme"},
      {"Readme", false, "README"},
      {"OTHER", true, "other"},
      {"readm", true, std::nullopt},
      {"\x81readme", true, std::nullopt},  // only a to z have another case
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(c.spelling, table.Spelling(c.name, c.preferExact)) << c.name;
  }
  table.Remove("README");
  table.Remove("README");  // gone already
  table.Remove("OTHER");   // only the exact spelling is removed
  EXPECT_EQ("Readme", table.Spelling("README", true));
  EXPECT_EQ("other", table.Spelling("other", true));
  table.Clear();
  EXPECT_EQ(std::nullopt, table.Spelling("other", true));
}

// Thousands of names added and removed in turn, so that the table grows, fills with removed
// slots and copies its text anew: it answers as a plain set of the same names would.
TEST(NameTableTest, AnswersAsAPlainSetThroughGrowthAndRemovals) {
  std::mt19937 random(7);
  NameTable table;
  std::set<std::string> names;
  // Message and TIC names, which the table keeps as bits, among spellings of them that it keeps
  // as text (a leading zero, other cases, a number past 65535).
  auto randomName = [&] {
    std::string name = std::to_string(random() % 3000);
    switch (random() % 7) {
      case 0:
        return name;
      case 1:
        return name + ".msg";
      case 2:
        return name + ".MSG";
      case 3:
        return name + (random() % 2 ? ".Msg" : "00.msg");
      case 4:
        return "0" + name + ".msg";
      default: {
        const std::string sequence = std::to_string(100 + random() % 900);
        const char* prefixes[] = {"QV056", "QV05A", "qv056", "Qv05A"};
        const char* extensions[] = {".TIC", ".TIC", ".tic"};
        return prefixes[random() % 4] + sequence.substr(0, 2) + "ABZ"[random() % 3] +
               extensions[random() % 3];
      }
    }
  };
  for (int k = 0; k < 40000; ++k) {
    const std::string name = randomName();
    if (k % 3 == 2 || (k > 20000 && k % 3 != 0)) {
      table.Remove(name);
      names.erase(name);
    } else {
      table.Add(name);
      names.insert(name);
    }
    if (k % 97 == 0) {
      const std::string asked = randomName();
      std::optional<std::string_view> expected;
      for (const std::string& real : names) {
        if (Folded(real) == Folded(asked) && (!expected || real < *expected)) expected = real;
      }
      EXPECT_EQ(expected, table.Spelling(asked, false)) << asked << " at " << k;
      if (names.contains(asked)) {
        EXPECT_EQ(asked, table.Spelling(asked, true)) << k;
      }
    }
  }
}

}  // namespace
}  // namespace quorv
