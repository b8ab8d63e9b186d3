#include "support/archiver_window.h"

#include <cstdlib>

#include "platform/breaks.h"

namespace quorv {
namespace {

// The single-line box style: top-left, horizontal, top-right, vertical, bottom-right, bottom-left.
constexpr char kTopLeft = '\xDA';
constexpr char kHorizontal = '\xC4';
constexpr char kTopRight = '\xBF';
constexpr char kVertical = '\xB3';
constexpr char kBottomRight = '\xD9';
constexpr char kBottomLeft = '\xC0';

bool ShowsShadow(DisplayKind display) {
  return display == DisplayKind::kColour || display == DisplayKind::kEgaColour;
}

void Shade(Console& console, int column, int row) {
  Console::Cell cell = console.CellAt(column, row);
  if (cell.attribute == 0) return;
  cell.attribute = ShadowAttribute(cell.attribute);
  console.SetCell(column, row, cell);
}

}  // namespace

DisplayKind DetectDisplay() {
  const char* noColour = std::getenv("NO_COLOR");
  return noColour != nullptr && *noColour != '\0' ? DisplayKind::kEgaMonochrome
                                                  : DisplayKind::kEgaColour;
}

void InitArchiverWindow(ArchiverWindow& window) {
  window = ArchiverWindow{};
  window.display = DetectDisplay();
}

uint8_t ShadowAttribute(uint8_t attribute) {
  if (attribute == 0) return 0;
  if (attribute >= 9 && attribute <= 14) return static_cast<uint8_t>(attribute - 8);
  return kDarkGrey;
}

namespace {

// The frame and its shadow, straight into screen memory: they are no text the program writes, so
// the teletype, which shows the written text, does not repeat them for every archive.
void DrawFrame(const ArchiverWindow& window, Console& console, int left, int top, int right,
               int bottom) {
  const uint8_t frame = console.attribute();
  auto put = [&](int column, int row, char ch) {
    console.SetCell(column, row, Console::Cell{static_cast<uint8_t>(ch), frame});
  };
  put(left, top, kTopLeft);
  put(right, top, kTopRight);
  put(left, bottom, kBottomLeft);
  put(right, bottom, kBottomRight);
  for (int column = left + 1; column < right; ++column) {
    put(column, top, kHorizontal);
    put(column, bottom, kHorizontal);
  }
  for (int row = top + 1; row < bottom; ++row) {
    put(left, row, kVertical);
    put(right, row, kVertical);
  }

  // The shadow falls to the lower left: two columns beside the box, one row below it.
  if (ShowsShadow(window.display)) {
    for (int row = top + 1; row <= bottom; ++row) {
      Shade(console, left - 2, row);
      Shade(console, left - 1, row);
    }
    for (int column = left - 2; column <= right; ++column) Shade(console, column, bottom + 1);
  }
}

}  // namespace

void OpenArchiverWindow(ArchiverWindow& window, Console& console, int left, int top, int right,
                        int bottom) {
  BreakDeferral drawing;
  // A console that keeps no cells (its output is the written text only) has none to save or to
  // draw into.
  const bool cells = console.keepsCells();
  if (cells) window.saved = console.SaveScreen();
  window.savedX = console.WhereX();
  window.savedY = console.WhereY();
  window.open = true;

  console.Window(1, 1, Console::kColumns, Console::kRows);
  console.SetTextColour(kLightMagenta);
  if (cells) DrawFrame(window, console, left, top, right, bottom);

  console.Window(left + 1, top + 1, right - 1, bottom - 1);
  console.SetColours(kLightGrey, kBlack);
  console.ClearScreen();
}

void CloseArchiverWindow(ArchiverWindow& window, Console& console) {
  if (!window.open) return;
  BreakDeferral restoring;
  console.Window(1, 1, Console::kColumns, Console::kRows);
  console.ClearScreen();
  console.RestoreScreen(window.saved);
  console.Window(1, 4, Console::kColumns, Console::kRows);
  console.GotoXY(window.savedX, window.savedY);
  window.open = false;
  console.Flush();
}

}  // namespace quorv
