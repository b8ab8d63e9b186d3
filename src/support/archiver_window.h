// The archiver window: while an archiver runs, a framed box with a shadow in the middle of the
// text screen, with console output narrowed to its inside, so that the archiver's output (its
// standard output and error, which the program writes into the window) does not scroll the
// program's own screen away. Closing puts the whole screen and the cursor back exactly as they
// were before opening. Windows do not nest.
#pragma once

#include <cstdint>

#include "platform/console.h"

namespace quorv {

// The kind of text screen: only a colour screen shows the shadow.
enum class DisplayKind : int { kMonochrome = 0, kColour = 1, kEgaMonochrome = 2, kEgaColour = 3 };

// The frame that every archiver window of the program uses: the box spans columns 9 to 71 and
// rows 6 to 22, the window inside it 61 x 15 cells.
inline constexpr int kArchiverFrameLeft = 9;
inline constexpr int kArchiverFrameTop = 6;
inline constexpr int kArchiverFrameRight = 71;
inline constexpr int kArchiverFrameBottom = 22;

struct ArchiverWindow {
  Console::ScreenImage saved{};  // the whole screen as it was when the window opened
  int savedX = 1;                // the cursor then, relative to the window then in force
  int savedY = 1;
  DisplayKind display = DisplayKind::kEgaColour;
  bool open = false;
};

// The host's terminal stands in for the video adapter: a colour display unless NO_COLOR is set.
DisplayKind DetectDisplay();

// Once at start-up, before any window is opened.
void InitArchiverWindow(ArchiverWindow& window);

// Saves the screen and the cursor, draws the single-line box in light magenta (with the shadow on
// a colour screen), makes its inside the output window in light grey on black and clears it.
// Requires left >= 3 and bottom <= 24 (the shadow lies on the screen), right - left >= 2 and
// bottom - top >= 2. Neither opening nor closing is cut short by an operator break.
void OpenArchiverWindow(ArchiverWindow& window, Console& console, int left, int top, int right,
                        int bottom);

// Restores the saved screen, makes rows 4 to 25 the output window again and puts the cursor back.
// The text colours are left as they are. Does nothing when no window is open, so that every way
// out of the program may call it.
void CloseArchiverWindow(ArchiverWindow& window, Console& console);

// The attribute of a cell under the shadow: black stays black, a dark colour becomes dark grey,
// a bright colour its dark form, white dark grey. An attribute with a background (16 or more)
// becomes dark grey on black.
uint8_t ShadowAttribute(uint8_t attribute);

}  // namespace quorv
