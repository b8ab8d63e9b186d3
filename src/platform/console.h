// The text screen: a model of the PC's 80 x 25 colour text console, with the text window, cursor,
// colours, wrap, scroll, BEL, backspace, CR and LF of the DOS console. Every part of the program
// writes through it; a renderer shows it on the host (see renderer.h). Coordinates are 1-based;
// window coordinates are screen columns and rows, cursor coordinates are relative to the window.
// An attribute is the text colour (0-15, plus kBlink) | background << 4, as in PC screen memory.
//
// The renderer hears of written text as it is written (text, line feeds, backspaces, bells, wraps
// and scrolls); direct changes of screen memory (SetCell, RestoreScreen) change cells only, so the
// teletype, which shows the written text, does not repeat them.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace quorv {

class ScreenRenderer;

// PC text colours by number.
enum Colour : int {
  kBlack = 0,
  kBlue = 1,
  kRed = 4,
  kLightGrey = 7,
  kDarkGrey = 8,
  kLightMagenta = 13,
  kYellow = 14,
  kWhite = 15,
  kBlink = 128,
};

class Console {
 public:
  static constexpr int kColumns = 80;
  static constexpr int kRows = 25;

  struct Cell {
    uint8_t ch = ' ';
    uint8_t attribute = kLightGrey;
    bool operator==(const Cell&) const = default;
  };
  using ScreenImage = std::array<Cell, kColumns * kRows>;

  Console();

  // The renderer that shows the model; none (the default) shows nothing. Not owned. With a
  // renderer that shows no cells (the teletype of a run's output to a file or a pipe) the console
  // keeps none: its cells stay blank, since nothing but a display of them reads them.
  void SetRenderer(ScreenRenderer* renderer);

  // Writes code page 437 bytes at the cursor in the current attribute. BEL sounds, BS moves one
  // column left (not past the window's left edge), CR goes to the window's first column, LF to the
  // next row; every other byte is placed as a character. Output wraps at the window's right edge
  // and scrolls the window up at its bottom (the new row blank in the current attribute). Checks
  // for an operator break first, and brings the renderer up to date afterwards.
  void Write(std::string_view text);
  // The text, then CR LF.
  void WriteLine(std::string_view text = {});

  void SetColours(int text, int background);
  void SetTextColour(int text);        // 0-15, plus kBlink
  void SetBackground(int background);  // 0-7
  uint8_t attribute() const { return attribute_; }

  // Sets the text window (screen coordinates) and puts the cursor in its top-left corner.
  // Invalid coordinates leave the window as it was.
  void Window(int left, int top, int right, int bottom);
  // Clears the window in the current attribute; the cursor goes to its top-left corner.
  void ClearScreen();
  // Moves the cursor within the window; coordinates outside it are ignored.
  void GotoXY(int x, int y);
  int WhereX() const;  // cursor column within the window
  int WhereY() const;  // cursor row within the window

  int windowLeft() const { return left_; }
  int windowTop() const { return top_; }
  int windowRight() const { return right_; }
  int windowBottom() const { return bottom_; }
  // The cursor in screen coordinates.
  int cursorColumn() const { return cursorColumn_; }
  int cursorRow() const { return cursorRow_; }

  // Direct access to screen memory (screen coordinates), as the archiver window uses it. A cell
  // outside the screen reads as a blank and is not written. SetCell does not refresh the display
  // (the next Write or Flush does), so that a loop over many cells costs one refresh.
  Cell CellAt(int column, int row) const {
    if (column < 1 || row < 1 || column > kColumns || row > kRows) return Cell{};
    return cells_[Index(column, row)];
  }
  void SetCell(int column, int row, Cell cell) {
    if (!keepCells_ || column < 1 || row < 1 || column > kColumns || row > kRows) return;
    cells_[Index(column, row)] = cell;
  }
  // False when the console keeps no cells (see SetRenderer): SetCell and RestoreScreen change
  // nothing then, and the cells read as blanks.
  bool keepsCells() const { return keepCells_; }
  ScreenImage SaveScreen() const { return cells_; }
  // Screen memory as it stands, for a renderer to compare with what it shows.
  const ScreenImage& screen() const { return cells_; }
  void RestoreScreen(const ScreenImage& image);

  // Brings the renderer up to date.
  void Flush();

 private:
  static int Index(int column, int row) { return (row - 1) * kColumns + (column - 1); }
  // Places a run of characters of one row, from the cursor on, and tells the renderer.
  void PutRun(std::string_view bytes);
  void NextRow();
  void Scroll();

  ScreenImage cells_;
  int left_ = 1, top_ = 1, right_ = kColumns, bottom_ = kRows;
  int cursorColumn_ = 1, cursorRow_ = 1;  // screen coordinates
  uint8_t attribute_ = kLightGrey;
  ScreenRenderer* renderer_ = nullptr;
  bool keepCells_ = true;  // the renderer shows cells, or there is none
  std::string line_;  // the line WriteLine writes, kept from line to line
  bool lineInUse_ = false;
};

}  // namespace quorv
