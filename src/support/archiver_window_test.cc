#include "support/archiver_window.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/console.h"

namespace quorv {
namespace {

using Cell = Console::Cell;

// A screen of dots in white, with a black cell and a light red one under the shadow's path, the
// main window of rows 4 to 25 in force and the cursor inside it.
class ArchiverWindowTest : public ::testing::Test {
 protected:
  ArchiverWindowTest() {
    for (int row = 1; row <= Console::kRows; ++row) {
      for (int column = 1; column <= Console::kColumns; ++column) {
        console_.SetCell(column, row, Cell{static_cast<uint8_t>('a' + row % 26), kWhite});
      }
    }
    console_.SetCell(7, 10, Cell{'z', 0});
    console_.SetCell(8, 23, Cell{'r', 12});
    console_.Window(1, 4, Console::kColumns, Console::kRows);
    console_.GotoXY(17, 5);
    console_.SetColours(kWhite, kBlack);
    InitArchiverWindow(window_);
    before_ = console_.SaveScreen();
  }

  void Open() {
    OpenArchiverWindow(window_, console_, kArchiverFrameLeft, kArchiverFrameTop,
                       kArchiverFrameRight, kArchiverFrameBottom);
  }

  static bool InBoxOrShadow(int column, int row) {
    bool box = column >= 9 && column <= 71 && row >= 6 && row <= 22;
    bool side = (column == 7 || column == 8) && row >= 7 && row <= 23;
    bool below = row == 23 && column >= 7 && column <= 71;
    return box || side || below;
  }

  Console console_;
  ArchiverWindow window_;
  Console::ScreenImage before_;
};

TEST_F(ArchiverWindowTest, TheBoxHasItsFrameShadowAndAClearedInside) {
  window_.display = DisplayKind::kEgaColour;
  Open();
  struct Case {
    int column, row;
    uint8_t ch, attribute;
  };
  const Case kCases[] = {
      {9, 6, 0xDA, kLightMagenta},
      {10, 6, 0xC4, kLightMagenta},
      {70, 6, 0xC4, kLightMagenta},
      {71, 6, 0xBF, kLightMagenta},
      {9, 7, 0xB3, kLightMagenta},
      {71, 21, 0xB3, kLightMagenta},
      {9, 22, 0xC0, kLightMagenta},
      {40, 22, 0xC4, kLightMagenta},
      {71, 22, 0xD9, kLightMagenta},
      {10, 7, ' ', kLightGrey},
      {70, 21, ' ', kLightGrey},
      // The shadow changes attributes only: dark grey under white, the dark form of light red,
      // black stays black; the characters stay.
      {7, 7, 'h', kDarkGrey},
      {8, 22, 'w', kDarkGrey},
      {7, 23, 'x', kDarkGrey},
      {71, 23, 'x', kDarkGrey},
      {7, 10, 'z', 0},
      {8, 23, 'r', 4},
      // Just past the shadow.
      {72, 23, 'x', kWhite},
      {7, 6, 'g', kWhite},
      {6, 23, 'x', kWhite},
      {9, 24, 'y', kWhite},
  };
  for (const Case& c : kCases) {
    Cell cell = console_.CellAt(c.column, c.row);
    EXPECT_EQ(c.ch, cell.ch) << c.column << "," << c.row;
    EXPECT_EQ(c.attribute, cell.attribute) << c.column << "," << c.row;
  }
  EXPECT_EQ(10, console_.windowLeft());
  EXPECT_EQ(7, console_.windowTop());
  EXPECT_EQ(70, console_.windowRight());
  EXPECT_EQ(21, console_.windowBottom());
  EXPECT_EQ(1, console_.WhereX());
  EXPECT_EQ(1, console_.WhereY());
  EXPECT_TRUE(window_.open);
}

TEST_F(ArchiverWindowTest, AMonochromeScreenHasNoShadow) {
  window_.display = DisplayKind::kEgaMonochrome;
  Open();
  for (int row = 1; row <= Console::kRows; ++row) {
    for (int column = 1; column <= Console::kColumns; ++column) {
      bool box = column >= 9 && column <= 71 && row >= 6 && row <= 22;
      if (!box) {
        EXPECT_EQ(before_[(row - 1) * 80 + column - 1], console_.CellAt(column, row))
            << column << "," << row;
      }
    }
  }
}

TEST_F(ArchiverWindowTest, OutputScrollsInsideTheBoxAndClosingRestoresEverything) {
  Open();
  const Console::ScreenImage opened = console_.SaveScreen();
  for (int i = 1; i <= 20; ++i) console_.WriteLine("  inflating: line " + std::to_string(i));
  console_.Write(std::string(70, 'w'));  // wraps at the box's right edge
  for (int row = 1; row <= Console::kRows; ++row) {
    for (int column = 1; column <= Console::kColumns; ++column) {
      bool inside = column >= 10 && column <= 70 && row >= 7 && row <= 21;
      if (!inside) {
        EXPECT_EQ(opened[(row - 1) * 80 + column - 1], console_.CellAt(column, row))
            << column << "," << row;
      }
    }
  }
  // 20 lines, a line of 61 and one of 9: the 15 rows hold lines 8 to 20 and the two rows of w.
  EXPECT_EQ('8', console_.CellAt(10 + 18, 7).ch);
  EXPECT_EQ('w', console_.CellAt(70, 20).ch);
  EXPECT_EQ('w', console_.CellAt(18, 21).ch);
  EXPECT_EQ(' ', console_.CellAt(19, 21).ch);

  CloseArchiverWindow(window_, console_);
  EXPECT_EQ(before_, console_.SaveScreen());
  EXPECT_EQ(1, console_.windowLeft());
  EXPECT_EQ(4, console_.windowTop());
  EXPECT_EQ(80, console_.windowRight());
  EXPECT_EQ(25, console_.windowBottom());
  EXPECT_EQ(17, console_.WhereX());
  EXPECT_EQ(5, console_.WhereY());
  EXPECT_FALSE(window_.open);
  // A second close (the exit procedure's) changes nothing.
  console_.GotoXY(1, 1);
  CloseArchiverWindow(window_, console_);
  EXPECT_EQ(1, console_.WhereX());
}

TEST(ShadowAttributeTest, DarkensEachColour) {
  const int kExpected[16] = {0, 8, 8, 8, 8, 8, 8, 8, 8, 1, 2, 3, 4, 5, 6, 8};
  for (int a = 0; a < 16; ++a)
    EXPECT_EQ(kExpected[a], ShadowAttribute(static_cast<uint8_t>(a))) << a;
  EXPECT_EQ(8, ShadowAttribute(0x1F));  // a coloured background
  EXPECT_EQ(8, ShadowAttribute(0x8C));  // blinking
}

}  // namespace
}  // namespace quorv
