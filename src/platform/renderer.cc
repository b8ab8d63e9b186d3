#include "platform/renderer.h"

#include <errno.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/byte_words.h"
#include "platform/cp437.h"

namespace quorv {
namespace {

// ANSI colour numbers of the PC colours 0-7 (the PC counts blue as 1, ANSI counts red as 1).
constexpr int kAnsiColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

std::string CursorTo(int column, int row) {
  return "\x1b[" + std::to_string(row) + ";" + std::to_string(column) + "H";
}

// The display's modes as the shell needs them, for a stop or a fatal signal, when nothing is known
// of where the output ended: the default rendition, wrapping on, and the cursor below the screen.
constexpr std::string_view kGiveBackDisplay = "\x1b[0m\x1b[?7h\x1b[25;1H\r\n";

bool IsBlank(const Console::Cell& cell) {
  bool blankChar = cell.ch == ' ' || cell.ch == 0x00 || cell.ch == 0xFF;
  return blankChar && (cell.attribute & 0x70) == 0;
}

// Writes all of `bytes`. SIGPIPE is held back, so that a reader that went away shows as EPIPE here
// rather than killing the run before the exit procedure. It is blocked once, at the first write,
// and stays blocked: the two mask changes around every write cost more than the write of a line.
// Child programs start with no signal blocked (child_process.cc).
bool WriteAll(int fd, std::string_view bytes) {
  static sigset_t pipeSignal;
  static bool blockedBefore = false;  // by whoever ran this program: its pending signal is its own
  static bool held = false;
  if (!held) {
    sigset_t old;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipeSignal, &old);
    blockedBefore = sigismember(&old, SIGPIPE);
    held = true;
  }
  while (!bytes.empty()) {
    ssize_t n = write(fd, bytes.data(), bytes.size());
    if (n >= 0) {
      bytes.remove_prefix(static_cast<size_t>(n));
      continue;
    }
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) {
      pollfd ready = {fd, POLLOUT, 0};
      poll(&ready, 1, -1);
      continue;
    }
    if (errno == EPIPE && !blockedBefore) {
      timespec noWait = {};
      sigtimedwait(&pipeSignal, nullptr, &noWait);
    }
    return false;
  }
  return true;
}

// Standard output held back in blocks when it is a file. A plain array, so that the handler of a
// fatal signal can write it out with nothing but write() (terminal_guard.h).
constexpr size_t kHeldSize = 32 * 1024;
// Someone following the file (tail -f) sees the run's progress at least this often.
constexpr int64_t kHeldNanoseconds = 1'000'000'000;
char heldBytes[kHeldSize];
volatile size_t heldLength = 0;
bool heldBroken = false;
int64_t heldSince = 0;

int64_t CoarseNow() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
  return static_cast<int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

void HoldOutput(std::string_view bytes) {
  if (heldBroken) return;
  if (heldLength + bytes.size() > kHeldSize) FlushStandardOutput();
  if (bytes.size() > kHeldSize) {
    if (!WriteAll(STDOUT_FILENO, bytes)) heldBroken = true;
    return;
  }
  int64_t now = CoarseNow();
  if (heldLength == 0) heldSince = now;
  std::memcpy(heldBytes + heldLength, bytes.data(), bytes.size());
  heldLength = heldLength + bytes.size();
  if (now - heldSince >= kHeldNanoseconds) FlushStandardOutput();
}

// Past the printable ASCII characters from `at` on, eight at a time while all eight are.
size_t AsciiRunEnd(std::string_view text, size_t at) {
  while (at + 8 <= text.size() && !HasNonPrintable(EightBytesAt(text.data() + at))) at += 8;
  while (at < text.size() && text[at] >= 0x20 && text[at] <= 0x7E) ++at;
  return at;
}

// Appends code page 437 text as UTF-8; the printable ASCII characters are their own glyphs.
void AppendUtf8(std::string& out, std::string_view text) {
  size_t i = 0;
  while (i < text.size()) {
    const size_t end = AsciiRunEnd(text, i);
    out.append(text.substr(i, end - i));
    if (end == text.size()) break;
    out.append(Cp437Glyph(static_cast<uint8_t>(text[end])));
    i = end + 1;
  }
}

}  // namespace

RendererOutput FileDescriptorOutput(int fd) {
  auto broken = std::make_shared<bool>(false);
  return [fd, broken](std::string_view bytes) {
    if (!*broken && !WriteAll(fd, bytes)) *broken = true;
  };
}

RendererOutput HeldStandardOutput() {
  static bool installed = false;
  if (!installed) {
    installed = true;
    RecordHeldOutput(STDOUT_FILENO, heldBytes, &heldLength);
    std::atexit(FlushStandardOutput);
  }
  return HoldOutput;
}

void FlushStandardOutput() {
  if (heldLength == 0) return;
  if (!heldBroken && !WriteAll(STDOUT_FILENO, std::string_view(heldBytes, heldLength))) {
    heldBroken = true;
  }
  heldLength = 0;
}

// ---- Teletype ----

TeletypeRenderer::TeletypeRenderer(RendererOutput output, bool live)
    : output_(std::move(output)), live_(live) {
  if (live_) AddContinueListener(this);
}

TeletypeRenderer::~TeletypeRenderer() {
  if (live_) RemoveContinueListener(this);
  TeletypeRenderer::Finish();
}

void TeletypeRenderer::OnText(int column, int row, std::string_view bytes) {
  if (open_ && row != nextRow_) EndLine(nextRow_);
  if (open_ && column > nextColumn_) line_.append(static_cast<size_t>(column - nextColumn_), ' ');
  line_ += bytes;
  open_ = true;
  nextColumn_ = column + static_cast<int>(bytes.size());
  nextRow_ = row;
}

void TeletypeRenderer::OnWrap() {
  if (open_) EndLine(nextRow_);
}

void TeletypeRenderer::OnLineFeed(int /*column*/, int row) {
  // A line left by a move to another row ends first; the line feed itself then ends the line it
  // stands on, empty or not, unless it stands on a row already shown.
  if (open_ && row != nextRow_) EndLine(nextRow_);
  if (open_ || row >= freshRow_) EndLine(row);
}

void TeletypeRenderer::OnBackspace(int column, int row) {
  if (open_ && row == nextRow_ && column == nextColumn_ && !line_.empty()) {
    line_.pop_back();
    --nextColumn_;
    if (shown_ > line_.size()) {
      output_("\b \b");
      shown_ = line_.size();
    }
  }
}

void TeletypeRenderer::OnScroll(int /*left*/, int top, int /*right*/, int bottom) {
  if (freshRow_ > top && freshRow_ <= bottom + 1) --freshRow_;
}

void TeletypeRenderer::Refresh() {
  if (!live_) return;
  HandleContinue();
  if (line_.size() == shown_) return;
  utf8_.clear();
  AppendUtf8(utf8_, std::string_view(line_).substr(shown_));
  output_(utf8_);
  shown_ = line_.size();
}

void TeletypeRenderer::Finish() {
  if (open_) EndLine(nextRow_);
}

void TeletypeRenderer::OnContinued() {
  if (shown_ == 0) return;
  output_("\r");
  shown_ = 0;
  Refresh();
}

void TeletypeRenderer::EndLine(int row) {
  utf8_.clear();
  AppendUtf8(utf8_, std::string_view(line_).substr(shown_));
  utf8_.push_back('\n');
  output_(utf8_);
  line_.clear();
  shown_ = 0;
  open_ = false;
  freshRow_ = row + 1;
}

// ---- Terminal ----

TerminalRenderer::TerminalRenderer(const Console& console, RendererOutput output, bool colour,
                                   int terminalFd)
    : console_(console), output_(std::move(output)), colour_(colour), terminalFd_(terminalFd) {
  if (terminalFd_ >= 0) AddContinueListener(this);
}

TerminalRenderer::~TerminalRenderer() {
  if (terminalFd_ >= 0) RemoveContinueListener(this);
  TerminalRenderer::Finish();
}

void TerminalRenderer::OnBell() {
  if (!finished_) pending_ += '\a';
}

void TerminalRenderer::OnScroll(int left, int top, int right, int bottom) {
  if (finished_ || !started_ || left != 1 || right != Console::kColumns || top >= bottom) return;
  // The terminal scrolls its rows top..bottom by a line feed at the bottom of a scrolling region;
  // what it showed moves up with them, and the new bottom row is drawn by the next refresh.
  pending_ += "\x1b[" + std::to_string(top) + ";" + std::to_string(bottom) + "r";
  pending_ += CursorTo(1, bottom) + "\n\x1b[r";
  column_ = row_ = 0;
  std::copy(drawn_.begin() + top * Console::kColumns, drawn_.begin() + bottom * Console::kColumns,
            drawn_.begin() + (top - 1) * Console::kColumns);
  std::copy(rowKnown_.begin() + top, rowKnown_.begin() + bottom, rowKnown_.begin() + top - 1);
  rowKnown_[bottom - 1] = false;
}

void TerminalRenderer::Refresh() {
  if (finished_) return;
  if (terminalFd_ >= 0) HandleContinue();
  Draw();
  Send();
}

void TerminalRenderer::Finish() {
  if (finished_) return;
  if (started_) {
    Draw();
    int lastUsed = 0;
    for (int row = 1; row <= Console::kRows; ++row) {
      for (int column = 1; column <= Console::kColumns; ++column) {
        if (!IsBlank(console_.CellAt(column, row))) lastUsed = row;
      }
    }
    pending_ += "\x1b[0m\x1b[?7h";
    if (lastUsed < Console::kRows) {
      pending_ += CursorTo(1, lastUsed + 1);
    } else {
      pending_ += CursorTo(1, Console::kRows) + "\r\n";
    }
  }
  finished_ = true;
  Send();
  // Given back by the bytes just sent; a stop or a signal from now on finds nothing to restore.
  if (terminalFd_ >= 0) ForgetDisplayRestore();
}

// The shell wrote on the terminal while the program was stopped, and the terminal's modes were
// given back: it is taken again, cleared and drawn whole from the model. A program continued in
// the background leaves the terminal to the shell; it is drawn when the program is brought to the
// foreground, which continues it again.
void TerminalRenderer::OnContinued() {
  if (finished_ || !started_ || !InForegroundOf(terminalFd_)) return;
  started_ = false;
  rowKnown_.fill(false);
  Draw();
  Send();
}

void TerminalRenderer::MoveTo(int column, int row) {
  if (column == column_ && row == row_) return;
  pending_ += CursorTo(column, row);
  column_ = column;
  row_ = row;
}

// A few unchanged cells between the cursor and the next changed cell on its row (the blank
// between two words) are written again, where that is shorter than a cursor move over them.
void TerminalRenderer::RewriteGap(const Console::Cell* model, int column, int row) {
  constexpr int kLongestGap = 6;  // a cursor move takes six bytes or more
  if (row != row_ || column_ <= 0 || column_ >= column || column - column_ > kLongestGap || !sgr_) {
    return;
  }
  std::string gap;
  for (int c = column_; c < column; ++c) {
    const Console::Cell& cell = model[c - 1];
    uint8_t attribute = colour_ ? cell.attribute : cell.attribute & kBlink;
    if (attribute != *sgr_ || cell.ch >= 0x80) return;
    gap += Cp437Glyph(cell.ch);
  }
  pending_ += gap;
  column_ = column;
}

void TerminalRenderer::SetAttribute(uint8_t attribute) {
  // A monochrome display shows blink only, so attributes that differ only in colour look alike.
  if (!colour_) attribute &= kBlink;
  if (sgr_ == attribute) return;
  pending_ += "\x1b[0";
  if (colour_) {
    int text = attribute & 0x0F;
    int background = (attribute >> 4) & 0x07;
    int textCode = text < 8 ? 30 + kAnsiColour[text] : 90 + kAnsiColour[text - 8];
    // Appended piece by piece: a literal joined to a temporary string makes GCC's -Wrestrict see
    // a copy onto itself at -O3.
    pending_ += ';';
    pending_ += std::to_string(textCode);
    pending_ += ';';
    pending_ += std::to_string(40 + kAnsiColour[background]);
  }
  if (attribute & kBlink) pending_ += ";5";
  pending_ += "m";
  sgr_ = attribute;
}

void TerminalRenderer::Draw() {
  if (!started_) {
    // Wrapping off, so that the bottom-right cell does not scroll the terminal; then a clean
    // screen, as the PC's would be.
    pending_ += "\x1b[?7l\x1b[0m\x1b[H\x1b[2J";
    started_ = true;
    if (terminalFd_ >= 0) RecordDisplayRestore(terminalFd_, kGiveBackDisplay);
    column_ = row_ = 1;
    sgr_.reset();
  }
  // Most refreshes change a row or two: whole rows are compared first.
  const Console::ScreenImage& screen = console_.screen();
  for (int row = 1; row <= Console::kRows; ++row) {
    const Console::Cell* model = screen.data() + (row - 1) * Console::kColumns;
    Console::Cell* shown = drawn_.data() + (row - 1) * Console::kColumns;
    bool known = rowKnown_[row - 1];
    if (known && std::equal(model, model + Console::kColumns, shown)) continue;
    for (int column = 1; column <= Console::kColumns; ++column) {
      const Console::Cell& cell = model[column - 1];
      if (known && shown[column - 1] == cell) continue;
      RewriteGap(model, column, row);
      MoveTo(column, row);
      SetAttribute(cell.attribute);
      pending_ += Cp437Glyph(cell.ch);
      shown[column - 1] = cell;
      // At the right edge the terminal's cursor stays put or not, by terminal; do not rely on it.
      column_ = column < Console::kColumns ? column + 1 : 0;
    }
    rowKnown_[row - 1] = true;
  }
  MoveTo(console_.cursorColumn(), console_.cursorRow());
}

void TerminalRenderer::Send() {
  if (pending_.empty()) return;
  output_(pending_);
  pending_.clear();
}

std::unique_ptr<ScreenRenderer> MakeStandardRenderer(Console& console) {
  InstallTerminalGuards();
  if (!isatty(STDOUT_FILENO)) {
    // A file is written in blocks; a pipe gets each line as it ends, since whoever reads it (a
    // script, tee) follows the run as it goes.
    struct stat info;
    bool file = fstat(STDOUT_FILENO, &info) == 0 && S_ISREG(info.st_mode);
    return std::make_unique<TeletypeRenderer>(file ? HeldStandardOutput()
                                                   : FileDescriptorOutput(STDOUT_FILENO));
  }
  const char* term = std::getenv("TERM");
  bool ansi = term != nullptr && *term != '\0' && std::strcmp(term, "dumb") != 0;
  winsize size = {};
  bool fits = ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0 || size.ws_col == 0 ||
              size.ws_row == 0 ||
              (size.ws_col >= Console::kColumns && size.ws_row >= Console::kRows);
  if (ansi && fits) {
    const char* noColour = std::getenv("NO_COLOR");
    bool colour = noColour == nullptr || *noColour == '\0';
    return std::make_unique<TerminalRenderer>(console, FileDescriptorOutput(STDOUT_FILENO), colour,
                                              STDOUT_FILENO);
  }
  return std::make_unique<TeletypeRenderer>(FileDescriptorOutput(STDOUT_FILENO), true);
}

void TellOperator(Console& console, std::string_view line) {
  if (isatty(STDOUT_FILENO)) {
    console.WriteLine(line);
    return;
  }
  console.Flush();
  FlushStandardOutput();
  std::string text(line);
  for (char& c : text) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
  }
  text += '\n';
  FileDescriptorOutput(STDERR_FILENO)(text);
}

}  // namespace quorv
