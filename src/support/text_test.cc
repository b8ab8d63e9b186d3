/*
 * Checks the text utilities mostly through tables: a row pairs an input or a ready result with
 * what is expected, and a loop compares them, adding a text from the row to the failure message so
 * that the row can be found. The word-taking tests instead run calls in sequence on one list,
 * since a call changes what the next one sees. The tests share no state.
 */
#include "support/text.h"

#include <gtest/gtest.h>

#include <string>

namespace quorv {
namespace {

TEST(TextTest, CutAndFill) {
  struct Case {
    const char* name;
    std::string result;
    std::string expected;
  };
  // The results are computed while the table is built, so rows for different functions fit one
  // loop. The expected NUL padding is given with its length 4, since a string built from the bare
  // literal would end at the first NUL and hold only "AB".
  const Case kCases[] = {
      {"LeftChars cut", LeftChars("ABCDEF", 3), "ABC"},
      {"LeftChars short", LeftChars("AB", 3), "AB"},
      {"LeftChars empty", LeftChars("", 3), ""},
      {"PadRightBlanks fills", PadRightBlanks("AB", 5), "AB   "},
      {"PadRightBlanks never cuts", PadRightBlanks("ABCDE", 3), "ABCDE"},
      {"PadRightNul fills", PadRightNul("AB", 4), std::string("AB\0\0", 4)},
      {"PadRightNul never cuts", PadRightNul("ABCDE", 3), "ABCDE"},
      {"PadLeftBlanks fills", PadLeftBlanks("42", 5), "   42"},
      {"PadLeftBlanks never cuts", PadLeftBlanks("123456", 5), "123456"},
      {"FitRight fills in front", FitRight("5", '0', 3), "005"},
      {"FitRight keeps the first characters", FitRight("4096", '0', 3), "409"},
      {"FitRight of empty", FitRight("", '0', 3), "000"},
      {"FitLeft fills behind", FitLeft("ABC", '.', 5), "ABC.."},
      {"FitLeft cuts", FitLeft("ABCDEFG", ' ', 5), "ABCDE"},
      {"FitLeft width 0", FitLeft("ABC", ' ', 0), ""},
  };
  for (const Case& c : kCases) EXPECT_EQ(c.expected, c.result) << c.name;
}

TEST(TextTest, TrimsTouchOnlyBlanks) {
  struct Case {
    const char* text;
    const char* leading;
    const char* trailing;
  };
  const Case kCases[] = {
      {"  AB C  ", "AB C  ", "  AB C"},
      {"    ", "", ""},
      {"", "", ""},
      // A tab is not a blank.
      {"\tA\t", "\tA\t", "\tA\t"},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(c.leading, TrimLeadingBlanks(c.text)) << c.text;
    EXPECT_EQ(c.trailing, TrimTrailingBlanks(c.text)) << c.text;
  }
}

TEST(TextTest, TakeWordConsumesAListWordByWord) {
  std::string list = "  1:234/5   2:250/7 3:633/2";
  EXPECT_EQ("1:234/5", TakeWord(list));
  // The three blanks between the words are still there; the next call skips them.
  EXPECT_EQ("   2:250/7 3:633/2", list);
  EXPECT_EQ("2:250/7", TakeWord(list));
  EXPECT_EQ("3:633/2", TakeWord(list));
  EXPECT_EQ("", list);
  // A used-up list goes on giving the empty text, which is what lets a loop stop on it.
  EXPECT_EQ("", TakeWord(list));
}

TEST(TextTest, TakeWordOnBlanksLeavesTheList) {
  std::string list = "   ";
  EXPECT_EQ("", TakeWord(list));
  EXPECT_EQ("   ", list);
}

TEST(TextTest, TakeWordUpperCasesOnlyTheWord) {
  std::string list = "abc@fido def";
  EXPECT_EQ("ABC@FIDO", TakeWord(list));
  EXPECT_EQ(" def", list);
}

// A list seen through a view is taken apart word by word as the list itself is.
TEST(TextTest, TakeWordOfAViewTakesTheSameWords) {
  for (const char* text : {"  1:234/5   2:250/7 3:633/2", "   ", "", "abc@fido def", "x\ty z"}) {
    std::string list = text;
    std::string_view view = text;
    for (;;) {
      const std::string word = TakeWord(list);
      EXPECT_EQ(word, TakeWord(view)) << text;
      EXPECT_EQ(list, view) << text;
      // Only an empty word ends the loop, after both lists were compared, so what remains of a
      // list of blanks is checked too. In "x\ty z" the tab does not split: the words are "X\tY"
      // and "Z".
      if (word.empty()) break;
    }
  }
}

TEST(TextTest, UpperCaseChangesOnlyAToZ) {
  // The characters "@", "[", "`" and "{" are the direct neighbours of A to Z and a to z, so a
  // range off by one would show here.
  EXPECT_EQ("ABC XYZ 09 !@[`{ \x81\xA4\xE1", UpperCase("abc xYz 09 !@[`{ \x81\xA4\xE1"));
}

TEST(TextTest, KeywordValue) {
  struct Case {
    const char* keyword;
    const char* line;
    const char* value;
  };
  // The TICDIR row has a tab behind the keyword, which the skipping of blanks leaves and the later
  // trimming of control characters removes. "FILE " is longer than "File" and so cannot occur in
  // it.
  const Case kCases[] = {
      {"DESC ", "Desc This is a test; really", "This is a test"},
      {"AREA ", "area   UTILS  ", "UTILS"},
      {"TICDIR", "TICDIR\tC:\\IN\\\t\r", "C:\\IN\\"},
      {"ORIGIN ", "Origin ;nothing", ""},
      {"FILE ", "File", ""},
      {"PW ", "Area X", ""},
      // The first occurrence counts, wherever it is.
      {"AREA ", "; AREA ONE AREA TWO", "ONE AREA TWO"},
      // Bytes above 127 are not stripped from the ends.
      {"DESC ", "Desc \xE1\xFE", "\xE1\xFE"},
  };
  for (const Case& c : kCases) EXPECT_EQ(c.value, KeywordValue(c.keyword, c.line)) << c.line;
}

TEST(TextTest, PathAndAddressParts) {
  struct Case {
    const char* path;
    const char* name;
  };
  const Case kCases[] = {
      {"D:\\FILES\\FOO.ZIP", "FOO.ZIP"},
      {"A:FOO.ZIP", "FOO.ZIP"},
      {"FOO.ZIP", "FOO.ZIP"},
      {"/srv/files/foo.zip", "foo.zip"},
      {"D:\\FILES\\", "FILES\\"},
      {"\\", "\\"},
      {"", ""},
  };
  for (const Case& c : kCases) EXPECT_EQ(c.name, FileNamePart(c.path)) << c.path;

  EXPECT_EQ("1:234/5", BeforeAt("1:234/5"));
  EXPECT_EQ("1:234/5", BeforeAt("1:234/5@fidonet"));
  EXPECT_EQ("", BeforeAt("@fidonet"));
}

TEST(TextTest, AddSeparatorUsesThePathsOwnSeparator) {
  struct Case {
    const char* text;
    const char* result;
  };
  const Case kCases[] = {
      {"", ""},
      {"D:\\MAIL\\", "D:\\MAIL\\"},
      {"D:\\MAIL", "D:\\MAIL\\"},
      {"D:", "D:\\"},
      {"WORK", "WORK\\"},
      {"/srv/mail", "/srv/mail/"},
      {"/srv/mail/", "/srv/mail/"},
      {"mail/in", "mail/in/"},
      // Either separator ends a path.
      {"D:\\MAIL/", "D:\\MAIL/"},
  };
  for (const Case& c : kCases) {
    // AddSeparator works in place, so it gets a copy and the row stays usable for WithSeparator.
    std::string text = c.text;
    AddSeparator(text);
    EXPECT_EQ(c.result, text) << c.text;
    EXPECT_EQ(c.result, WithSeparator(c.text)) << c.text;
  }
}

TEST(TextTest, NumberTexts) {
  struct Case {
    std::string result;
    const char* expected;
  };
  const Case kCases[] = {
      {DecimalText(0), "0"},
      {DecimalText(65535), "65535"},
      {DecimalText(-2147483647 - 1), "-2147483648"},
      {DecimalText(int64_t{1} << 32), "4294967296"},
      {DecimalText(2147483647), "2147483647"},
      {TwoDigits(0), "00"},
      {TwoDigits(7), "07"},
      {TwoDigits(12), "12"},
      {TwoDigits(65535), "65535"},
      {HexByte(0x0A), "0A"},
      {HexWord(0xBEEF), "BEEF"},
      {HexLong(0x0000ABCD), "0000ABCD"},
      {HexLong(0xFFFFFFFF), "FFFFFFFF"},
      {HexLong(0x12345678), "12345678"},
  };
  for (const Case& c : kCases) EXPECT_EQ(c.expected, c.result) << c.expected;
  // Appended, as TwoDigits gives them.
  for (int n : {0, 7, 12, 99, 100, 65535}) {
    // The "x" in front shows that the digits are appended and nothing is replaced. 100 and 65535
    // leave the two-digit branch and go through TwoDigits.
    std::string out = "x";
    AppendTwoDigits(out, n);
    EXPECT_EQ("x" + TwoDigits(static_cast<uint16_t>(n)), out) << n;
  }
}

TEST(TextTest, ParseWholeNumber) {
  struct Case {
    const char* text;
    bool ok;
    int64_t value;
  };
  // The rows on either side of both ends of the 64-bit range test the overflow check;
  // "-9223372036854775808" fits only because the negative limit is one larger.
  const Case kCases[] = {
      {"0", true, 0},
      {"42", true, 42},
      {"+42", true, 42},
      {"-5", true, -5},
      {"007", true, 7},
      {"9223372036854775807", true, INT64_MAX},
      {"-9223372036854775808", true, INT64_MIN},
      {"9223372036854775808", false, 0},
      {"-9223372036854775809", false, 0},
      {"99999999999999999999", false, 0},
      {"", false, 0},
      {"-", false, 0},
      {" 1", false, 0},
      {"1 ", false, 0},
      {"1a", false, 0},
      {"--1", false, 0},
      {"0x10", false, 0},
  };
  for (const Case& c : kCases) {
    // A value that no row expects: finding it again after a refusal shows that the output was not
    // touched.
    int64_t value = 12345;
    EXPECT_EQ(c.ok, ParseWholeNumber(c.text, &value)) << c.text;
    EXPECT_EQ(c.ok ? c.value : 12345, value) << c.text;
  }
}

}  // namespace
}  // namespace quorv
