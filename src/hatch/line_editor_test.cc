/*
 * Plays scripted keys into both line editors and compares the returned text with what reached the
 * screen and with the matching Fits check. Each case gets a fresh test bed, so the first screen
 * row holds that editor's output alone. The key scripts end in a carriage return, except where
 * running out of keys is itself under test.
 */
#include "hatch/line_editor.h"

#include <gtest/gtest.h>

#include "context_test_bed.h"
#include "scripted_keys.h"

namespace quorv {
namespace {

TEST(LineEditorTest, KeysAreFilteredEditedAndShown) {
  struct Case {
    const char* name;
    bool fileName;
    bool upperCase;
    size_t maxLength;
    std::string keys;
    std::string text;
    std::string screen;  // the row the editor wrote
  };
  // In the backspace row the first one meets an empty line, A and B go in, the second takes B back
  // and C follows, leaving AC.
  const Case kCases[] = {
      {"file names are upper-cased", true, true, 79, "c:\\in\\foo.zip\r", "C:\\IN\\FOO.ZIP",
       "C:\\IN\\FOO.ZIP"},
      {"no blanks or asterisks in a file name", true, true, 79, "a b*c\r", "ABC", "ABC"},
      {"backspace takes back, and does nothing on an empty line", true, true, 79, "\bab\bc\r", "AC",
       "AC"},
      {"text keeps its case and takes blanks and asterisks", false, false, 79, "Hi *there*\r",
       "Hi *there*", "Hi *there*"},
      {"the greatest length", false, false, 3, "abcdef\r", "abc", "abc"},
      {"an empty line", false, true, 79, "\r", "", ""},
  };
  for (const Case& c : kCases) {
    test::TestBed bed;
    ScriptedKeys keys(c.keys);
    std::string text = c.fileName ? ReadFileNameLine(bed.console, keys, c.maxLength)
                                  : ReadTextLine(bed.console, keys, c.upperCase, c.maxLength);
    EXPECT_EQ(text, c.text) << c.name;
    std::vector<std::string> screen = bed.Screen();
    EXPECT_EQ(screen.empty() ? "" : screen[0], c.screen) << c.name;
  }
}

// An answer given another way (a hatch option) fits exactly when typing it gives it back whole:
// the check refuses what the editor would have dropped or cut, and nothing more.
TEST(LineEditorTest, AnAnswerFitsWhenTheEditorWouldTakeItWhole) {
  // With a limit of 5, XXXXX comes back whole while XXXXXX comes back as five characters, so its
  // check must refuse it. Byte 81h shows that codes above 127 pass.
  const std::string texts[] = {"TOOL",   "A B",   "T*Z",    "T\tB", "\x7F",
                               "M\x81L", "XXXXX", "XXXXXX", ""};
  for (const std::string& text : texts) {
    for (const bool fileName : {true, false}) {
      test::TestBed bed;
      ScriptedKeys keys(text + "\r");
      const std::string typed = fileName ? ReadFileNameLine(bed.console, keys, 5)
                                         : ReadTextLine(bed.console, keys, false, 5);
      EXPECT_EQ(typed == text, fileName ? FitsFileNameLine(text, 5) : FitsTextLine(text, 5))
          << text << (fileName ? " as a file name" : " as text");
    }
  }
}

TEST(LineEditorTest, TheEndOfTheKeysStopsTheRunLikeABreak) {
  test::TestBed bed;
  ScriptedKeys keys("abc");
  // No carriage return follows abc, so the editor asks for a fourth key and the stop comes from
  // the key source.
  EXPECT_EQ(test::StopLevel([&] { ReadTextLine(bed.console, keys, false, 79); }), 255);
}

}  // namespace
}  // namespace quorv
