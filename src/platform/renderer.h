// Renderers show the text screen model on the host. The terminal renderer (standard output is a
// terminal of at least 80 x 25 and TERM is not "dumb") draws the model with ANSI sequences; the
// teletype renderer (anything else) writes the text in order as UTF-8 lines ending in LF, for
// scripts and logs, and for terminals that cannot show the screen.
// Neither passes a control byte through: a byte below 20h that the console does not act on is
// shown as its code page 437 glyph.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/console.h"
#include "platform/terminal_guard.h"

namespace quorv {

// Where a renderer's bytes go: the process's standard output, or a string in tests.
using RendererOutput = std::function<void(std::string_view bytes)>;

// Writes to a file descriptor, whole, retrying after signals. A reader that went away (a closed
// pipe) does not end the run: the output is dropped from then on.
RendererOutput FileDescriptorOutput(int fd);

// Standard output when it is a file: held back and written in blocks, since a line at a time
// would cost a system call per console line. What is held is written when 32 KiB are held, with
// the first output that comes a second or more after the oldest held byte, by
// FlushStandardOutput, at the process's exit, and by the handler of a fatal signal.
RendererOutput HeldStandardOutput();
// Writes out what HeldStandardOutput holds. Called wherever the order of the output and something
// else shows: before a child program runs, before a wait for a key, at the end of the run.
void FlushStandardOutput();

// A line that the operator must see even when no one watches the console: on a terminal it is
// written on the console; anywhere else (cron, a mailer's exec, a service manager) on standard
// error, after all that the console has written, where the scheduler keeps what went wrong. A
// control byte is written as "?".
void TellOperator(Console& console, std::string_view line);

// What the console tells its renderer. Positions are screen coordinates of the cursor before the
// event. Every event has a default that ignores it; Finish must be implemented.
class ScreenRenderer {
 public:
  virtual ~ScreenRenderer() = default;

  // Bytes placed as characters from (column, row) to the right on that row. Never a byte that the
  // console acts on (BEL, BS, CR, LF); a text that wraps arrives in pieces, one per row.
  virtual void OnText(int /*column*/, int /*row*/, std::string_view /*bytes*/) {}
  // A character went into the window's last column and the cursor went on to the next row.
  virtual void OnWrap() {}
  virtual void OnLineFeed(int /*column*/, int /*row*/) {}
  // A backspace that moved the cursor one column left from (column, row).
  virtual void OnBackspace(int /*column*/, int /*row*/) {}
  virtual void OnBell() {}
  // The cells of the window moved up one row; its bottom row is new and blank.
  virtual void OnScroll(int /*left*/, int /*top*/, int /*right*/, int /*bottom*/) {}
  // Cells or the cursor may have changed: bring the display up to date.
  virtual void Refresh() {}
  // False for a renderer that shows the written text only, never the cells of the screen: the
  // console keeps no cells for it.
  virtual bool ShowsCells() const { return true; }

  // At the end of the run: the cursor below the program's output, the terminal's modes restored.
  // Safe to call once at any point, after a break or a failure too; later calls do nothing.
  virtual void Finish() = 0;
};

// The written text, line by line. A line ends at a line feed (so an empty line is written as one),
// at a wrap, and where the cursor went to another row before the next text; a line left by a
// cursor move continues when the cursor comes back to where it left off before anything else is
// written (a line finished after the archiver window closed). On the same row, text after a move
// to the right is put after blanks; a carriage return alone does not start a line. A line feed
// that only passes over rows already shown, after the cursor was moved back up (as the exit
// procedure and the usage screen do before their first lines), writes no empty line, since the
// screen shows no new row there. A backspace takes back the last character of the line being
// built; bells are dropped. Each line is written when it ends; Finish ends a line still open.
// A live teletype (on a terminal) also shows the line being built at each refresh, so that a
// prompt and the keys typed after it are seen, and takes back a character already shown with
// BS, blank, BS; after the program was stopped and continued it shows that line again from its
// start, since the shell has written its own lines meanwhile.
class TeletypeRenderer : public ScreenRenderer, private ContinueListener {
 public:
  explicit TeletypeRenderer(RendererOutput output, bool live = false);
  ~TeletypeRenderer() override;
  TeletypeRenderer(TeletypeRenderer&&) = delete;

  void OnText(int column, int row, std::string_view bytes) override;
  void OnWrap() override;
  void OnLineFeed(int column, int row) override;
  void OnBackspace(int column, int row) override;
  void OnScroll(int left, int top, int right, int bottom) override;
  void Refresh() override;
  bool ShowsCells() const override { return false; }
  void Finish() override;

 private:
  // Writes the line built so far, which stood on `row`.
  void EndLine(int row);
  void OnContinued() override;

  RendererOutput output_;
  bool live_;
  std::string line_;  // code page 437
  std::string utf8_;  // what is written of it, kept from line to line
  size_t shown_ = 0;  // how much of line_ a live teletype has written
  bool open_ = false;
  int nextColumn_ = 0, nextRow_ = 0;  // where the open line's next character would go
  int freshRow_ = 1;  // the row below the last line written: the rows above it are shown
};

// The model drawn in the top-left 80 x 25 cells of an ANSI terminal. The first refresh clears the
// terminal; each refresh draws only the cells that differ from what was drawn before and then
// puts the terminal's cursor at the console's. A scroll of a window as wide as the screen is done
// by the terminal, so that scrolling output does not redraw the window. PC colours become ANSI
// colours (bright forms for 8-15), blink is SGR 5; a monochrome display uses no colours. While it
// draws, the terminal does not wrap at its right edge; Finish turns wrapping on again.
// Given the terminal's descriptor, the renderer also has its modes given back when the program is
// stopped (Ctrl-Z) or dies of a signal, and draws the whole screen again when the program is
// continued in the foreground.
class TerminalRenderer : public ScreenRenderer, private ContinueListener {
 public:
  TerminalRenderer(const Console& console, RendererOutput output, bool colour, int terminalFd = -1);
  ~TerminalRenderer() override;
  TerminalRenderer(TerminalRenderer&&) = delete;

  void OnBell() override;
  void OnScroll(int left, int top, int right, int bottom) override;
  void Refresh() override;
  void Finish() override;

 private:
  void MoveTo(int column, int row);
  void RewriteGap(const Console::Cell* model, int column, int row);
  void SetAttribute(uint8_t attribute);
  void Draw();
  void Send();
  void OnContinued() override;

  const Console& console_;
  RendererOutput output_;
  bool colour_;
  int terminalFd_;
  bool started_ = false;
  bool finished_ = false;
  // What the terminal shows, where rowKnown_ says it is known (a row is known or not as a whole).
  Console::ScreenImage drawn_;
  std::array<bool, Console::kRows> rowKnown_ = {};
  int column_ = 0, row_ = 0;    // the terminal's cursor; 0 when not known
  std::optional<uint8_t> sgr_;  // the attribute of the terminal's current rendition
  std::string pending_;
};

// The renderer for this process's standard output: the terminal renderer when standard output is a
// terminal of at least 80 x 25 (or of unknown size) and TERM is set and not "dumb" (in monochrome
// when NO_COLOR is set); a live teletype on any other terminal, where drawing the screen would cut
// and overlay its rows; else the teletype. Installs the terminal guards (terminal_guard.h).
std::unique_ptr<ScreenRenderer> MakeStandardRenderer(Console& console);

}  // namespace quorv
