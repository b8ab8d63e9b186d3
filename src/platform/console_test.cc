/*
 * Checks Console by what can be read back from it: cells, cursor and attribute. GotoXY, WhereX and
 * WhereY count from the window's top-left corner, while CellAt, cursorColumn and cursorRow count
 * from the screen's, so the tests often state one position both ways. Each test makes its own
 * Console, so no window, colour or cursor carries over. A pending break belongs to no console: the
 * test that raises it also clears it.
 */
#include "platform/console.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/breaks.h"
#include "platform/stop.h"

namespace quorv {
namespace {

// The characters of screen row `row` from `from` to `to`.
std::string RowText(const Console& console, int row, int from = 1, int to = Console::kColumns) {
  std::string text;
  for (int column = from; column <= to; ++column) {
    // The cast to char lets bytes above 127 compare equal to those in a string literal.
    text += static_cast<char>(console.CellAt(column, row).ch);
  }
  return text;
}

// Goes through SetCell and not Write, because a character written into the bottom-right cell would
// scroll the screen.
void FillScreen(Console& console, char ch) {
  for (int row = 1; row <= Console::kRows; ++row) {
    for (int column = 1; column <= Console::kColumns; ++column) {
      console.SetCell(column, row, {static_cast<uint8_t>(ch), kLightGrey});
    }
  }
}

TEST(ConsoleTest, WrapsAtTheWindowEdgeAndScrollsOnlyTheWindow) {
  Console console;
  FillScreen(console, '.');
  console.Window(3, 2, 7, 4);  // 5 columns, 3 rows
  console.SetColours(kWhite, kBlue);
  // The character in the window's bottom-right cell scrolls at once, as on the PC.
  console.Write("abcdefghijklmnopqrst");
  // Twenty letters make four rows of five in a window of three. Filling the bottom row with klmno
  // scrolls abcde out, and filling it again with pqrst scrolls fghij out.
  EXPECT_EQ(RowText(console, 1), std::string(80, '.'));
  EXPECT_EQ(RowText(console, 2), "..klmno" + std::string(73, '.'));
  EXPECT_EQ(RowText(console, 3), "..pqrst" + std::string(73, '.'));
  EXPECT_EQ(RowText(console, 4), "..     " + std::string(73, '.'));
  EXPECT_EQ(RowText(console, 5), std::string(80, '.'));
  // White is 15 and blue is 1, so the attribute is 1 * 16 + 15 = 0x1F.
  EXPECT_EQ(console.CellAt(3, 4).attribute, 0x1F) << "a new row is blank in the current colours";
  EXPECT_EQ(console.CellAt(2, 4).attribute, kLightGrey);
  EXPECT_EQ(console.WhereX(), 1);
  EXPECT_EQ(console.WhereY(), 3);
}

TEST(ConsoleTest, WindowAndCursorCoordinates) {
  Console console;
  console.GotoXY(5, 6);
  console.Window(10, 5, 20, 10);  // 11 columns, 6 rows
  EXPECT_EQ(console.WhereX(), 1) << "a new window puts the cursor in its top-left corner";
  EXPECT_EQ(console.WhereY(), 1);
  EXPECT_EQ(console.cursorColumn(), 10);
  EXPECT_EQ(console.cursorRow(), 5);

  struct Case {
    int x, y;
    int column, row;  // screen position afterwards
  };
  const Case kCases[] = {
      {3, 2, 12, 6},  {11, 6, 20, 10},  // inside
      {12, 1, 20, 10}, {1, 7, 20, 10}, {0, 1, 20, 10}, {1, 0, 20, 10},  // outside: ignored
  };
  // The cases share one console, so their order matters: (11, 6) leaves the cursor at column 10 +
  // 11 - 1 = 20 and row 5 + 6 - 1 = 10, and the ignored moves after it must find it still there.
  for (const Case& c : kCases) {
    console.GotoXY(c.x, c.y);
    EXPECT_EQ(console.cursorColumn(), c.column) << c.x << "," << c.y;
    EXPECT_EQ(console.cursorRow(), c.row) << c.x << "," << c.y;
  }

  // Invalid windows leave window and cursor alone.
  console.Window(0, 1, 80, 25);
  // The right edge 4 lies before the left edge 5; the window after this one ends below the last
  // row.
  console.Window(5, 5, 4, 6);
  console.Window(1, 20, 80, 26);
  EXPECT_EQ(console.windowLeft(), 10);
  EXPECT_EQ(console.windowTop(), 5);
  EXPECT_EQ(console.windowRight(), 20);
  EXPECT_EQ(console.windowBottom(), 10);
  EXPECT_EQ(console.WhereX(), 11);
  EXPECT_EQ(console.WhereY(), 6);
}

TEST(ConsoleTest, BackspaceCarriageReturnAndLineFeed) {
  Console console;
  console.Window(5, 1, 20, 25);
  // BS stops at the window's left edge; CR goes back to it; LF keeps the column.
  console.Write("ab\b\bX\b\b\bY");
  // BS moves without erasing: X replaces a after two steps back, Y replaces X after the third BS
  // has stopped at the edge, and b is never touched.
  EXPECT_EQ(RowText(console, 1, 5, 6), "Yb");
  EXPECT_EQ(console.WhereX(), 2);
  console.Write("\rZ\nQ");
  EXPECT_EQ(RowText(console, 1, 5, 6), "Zb");
  // Z left the cursor in window column 2 and LF kept it, so Q lands in screen column 5 + 2 - 1 =
  // 6.
  EXPECT_EQ(console.CellAt(6, 2).ch, 'Q');
  console.WriteLine("!");
  EXPECT_EQ(console.WhereX(), 1);
  EXPECT_EQ(console.WhereY(), 3);
  // Every other byte is a character, ESC among them.
  console.Write("\x1B\x01");
  EXPECT_EQ(RowText(console, 3, 5, 6), "\x1B\x01");
  // The controls are acted on after long runs of characters too, and other bytes below 32 or
  // above 127 among them are characters.
  console.Write(
      "\r0123456789ab\x02\xFE"
      "c\bZ\r\nwxyz0123456789");
  // The window has 16 columns and this row uses 15: twelve characters, the two odd bytes, then c,
  // which Z replaces after the BS. The literals are split after \xFE because a c right behind it
  // would be read as another hex digit.
  EXPECT_EQ(RowText(console, 3, 5, 19),
            "0123456789ab\x02\xFE"
            "Z");
  EXPECT_EQ(RowText(console, 4, 5, 18), "wxyz0123456789");
}

TEST(ConsoleTest, AttributesAndClearing) {
  struct Case {
    const char* name;
    void (*set)(Console&);
    uint8_t attribute;
  };
  // The text colour is in the low four bits, the background in the next three and blink in the top
  // bit.
  const Case kCases[] = {
      {"start", [](Console&) {}, 0x07},
      {"yellow on blue", [](Console& c) { c.SetColours(kYellow, kBlue); }, 0x1E},
      {"text keeps background",
       [](Console& c) {
         c.SetColours(kYellow, kBlue);
         // Red is 0x04 and blink 0x80; with the blue background kept, 0x80 + 0x10 + 0x04 = 0x94.
         c.SetTextColour(kRed + kBlink);
       },
       0x94},
      {"background keeps text and blink",
       [](Console& c) {
         c.SetTextColour(kWhite + kBlink);
         c.SetBackground(kRed);
       },
       0xCF},
      {"background 0-7 only", [](Console& c) { c.SetColours(kBlack, 9); }, 0x10},
  };
  for (const Case& c : kCases) {
    // A new console for each case, since a setter that keeps part of the attribute would otherwise
    // build on the case before.
    Console console;
    c.set(console);
    EXPECT_EQ(console.attribute(), c.attribute) << c.name;
  }

  Console console;
  FillScreen(console, '.');
  console.Window(2, 2, 3, 3);
  console.SetColours(kWhite, kRed);
  // Moves the cursor off the corner first, so that finding it there afterwards is ClearScreen's
  // doing.
  console.GotoXY(2, 2);
  console.ClearScreen();
  EXPECT_EQ(RowText(console, 2, 1, 4), ".  .");
  EXPECT_EQ(RowText(console, 3, 1, 4), ".  .");
  EXPECT_EQ(RowText(console, 4, 1, 4), "....");
  EXPECT_EQ(console.CellAt(3, 3).attribute, 0x4F);
  EXPECT_EQ(console.WhereX(), 1);
  EXPECT_EQ(console.WhereY(), 1);
}

TEST(ConsoleTest, ScreenMemoryRoundTrip) {
  Console console;
  console.Write("before");
  Console::ScreenImage saved = console.SaveScreen();
  console.SetCell(1, 1, {'X', 0x4F});
  console.SetCell(81, 1, {'Y', 0x4F});  // off the screen: not written
  EXPECT_EQ(console.CellAt(1, 1), (Console::Cell{'X', 0x4F}));
  EXPECT_EQ(console.CellAt(0, 1), Console::Cell{});
  console.RestoreScreen(saved);
  EXPECT_EQ(RowText(console, 1, 1, 6), "before");
  EXPECT_EQ(console.SaveScreen(), saved);
}

TEST(ConsoleTest, WriteStopsAtAPendingBreak) {
  Console console;
  RaiseBreakForTest();
  try {
    console.Write("lost");
    ADD_FAILURE() << "no stop";
  } catch (const ErrorLevelStop& stop) {
    EXPECT_EQ(stop.level(), kBreakLevel);
  }
  // Cleared before the checks, so that the break does not stay pending beyond this test.
  ClearBreak();
  EXPECT_EQ(console.CellAt(1, 1).ch, ' ');
  EXPECT_EQ(console.WhereX(), 1);
}

}  // namespace
}  // namespace quorv
