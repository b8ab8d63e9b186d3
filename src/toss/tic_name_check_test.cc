#include "toss/tic_name_check.h"

#include <gtest/gtest.h>

#include <string>

namespace quorv {
namespace {

TEST(TicNameCheckTest, FileAndReplacesValuesMustBePlainSafeNames) {
  struct Case {
    std::string name;
    bool safeFile;
    bool safeReplaces;
  };
  const Case kCases[] = {
      {"foo.zip", true, true},
      {"NODEDIFF.A23", true, true},
      {"nodelist_2026_357.txt", true, true},  // a Linux inbound has long names
      {"release.tar.gz", true, true},
      {"A-B_C~D!#$%&'()@^`{}.ZIP", true, true},  // what a DOS name can hold
      {"BL ANK.ZIP", false, false},              // a mailer would send BL and ANK.ZIP
      {" LEAD.ZIP", false, false},
      {"README", true, true},
      {"../../etc/x", false, false},
      {"/etc/passwd", false, false},
      {"C:\\AUTOEXEC.BAT", false, false},
      {"..\\OTHER.ZIP", false, false},
      {"C:FOO.ZIP", false, false},
      {"OTHER.TIC", false, false},
      {"other.tic", false, false},
      {"FILES.LST", false, false},
      {"files~.lst", false, false},
      {"FILES.LSTX", true, true},
      {".", false, false},
      {"..", false, false},
      {"...", true, true},
      {"A\x1B[2JB.ZIP", false, false},
      {"TAB\tNAME", false, false},
      {"DEL\x7F.ZIP", false, false},
      {"", false, false},
      {"\xE4\xF6.ZIP", true, true},  // code page 437 letters are ordinary characters
  };
  // What DOS refuses in a name; a semicolon never reaches a value, which ends there.
  for (char refused : std::string("\"*+,;<=>?[]|")) {
    const std::string name = std::string("A") + refused + "B.ZIP";
    EXPECT_FALSE(IsSafeTicFileValue(name)) << name;
    EXPECT_FALSE(IsSafeReplacesValue(name)) << name;
  }
  for (const Case& c : kCases) {
    EXPECT_EQ(c.safeFile, IsSafeTicFileValue(c.name)) << c.name;
    EXPECT_EQ(c.safeReplaces, IsSafeReplacesValue(c.name)) << c.name;
  }
}

}  // namespace
}  // namespace quorv
