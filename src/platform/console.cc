#include "platform/console.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "platform/breaks.h"
#include "platform/byte_words.h"
#include "platform/renderer.h"

namespace quorv {
namespace {

constexpr char kBell = '\a';
constexpr char kBackspace = '\b';
constexpr char kCarriageReturn = '\r';
constexpr char kLineFeed = '\n';

// One test for the printable characters, which are nearly all that is written.
bool ActsOn(char ch) {
  constexpr uint32_t kActed =
      (1u << kBell) | (1u << kBackspace) | (1u << kCarriageReturn) | (1u << kLineFeed);
  const auto byte = static_cast<unsigned char>(ch);
  return byte < 32 && ((kActed >> byte) & 1u) != 0;
}

// Past the characters from `at` on that the console places as they are, eight at a time while
// none of the eight is below 32 (the controls it acts on are all among those).
size_t PlacedRunEnd(std::string_view text, size_t at) {
  while (at + 8 <= text.size() && !HasControlByte(EightBytesAt(text.data() + at))) at += 8;
  while (at < text.size() && !ActsOn(text[at])) ++at;
  return at;
}

}  // namespace

Console::Console() = default;

void Console::SetRenderer(ScreenRenderer* renderer) {
  renderer_ = renderer;
  keepCells_ = renderer == nullptr || renderer->ShowsCells();
}

void Console::Write(std::string_view text) {
  CheckBreak();
  size_t i = 0;
  while (i < text.size()) {
    char ch = text[i];
    if (!ActsOn(ch)) {
      // A run of characters up to the next control the console acts on, cut at the window's
      // right edge so that each piece stays on one row.
      const size_t end = PlacedRunEnd(text, i);
      size_t room = static_cast<size_t>(right_ - cursorColumn_ + 1);
      size_t length = std::min(end - i, room);
      PutRun(text.substr(i, length));
      i += length;
      continue;
    }
    switch (ch) {
      case kBell:
        if (renderer_) renderer_->OnBell();
        break;
      case kBackspace:
        if (cursorColumn_ > left_) {
          if (renderer_) renderer_->OnBackspace(cursorColumn_, cursorRow_);
          --cursorColumn_;
        }
        break;
      case kCarriageReturn:
        cursorColumn_ = left_;
        break;
      default:  // line feed: the column stays, as on the PC
        if (renderer_) renderer_->OnLineFeed(cursorColumn_, cursorRow_);
        NextRow();
        break;
    }
    ++i;
  }
  Flush();
}

void Console::WriteLine(std::string_view text) {
  // The line is built in a buffer kept from line to line, unless a write under way holds it (a
  // break's message written from within a write).
  if (lineInUse_) {
    std::string line(text);
    line += "\r\n";
    Write(line);
    return;
  }
  lineInUse_ = true;
  line_.assign(text);
  line_ += "\r\n";
  Write(line_);
  lineInUse_ = false;
}

void Console::PutRun(std::string_view bytes) {
  if (renderer_) renderer_->OnText(cursorColumn_, cursorRow_, bytes);
  if (keepCells_) {
    Cell* cell = &cells_[Index(cursorColumn_, cursorRow_)];
    for (char ch : bytes) *cell++ = {static_cast<uint8_t>(ch), attribute_};
  }
  cursorColumn_ += static_cast<int>(bytes.size());
  if (cursorColumn_ > right_) {
    cursorColumn_ = left_;
    if (renderer_) renderer_->OnWrap();
    NextRow();
  }
}

void Console::NextRow() {
  if (cursorRow_ < bottom_) {
    ++cursorRow_;
  } else {
    Scroll();
  }
}

void Console::Scroll() {
  if (!keepCells_) {
    // No cells to move.
  } else if (left_ == 1 && right_ == kColumns) {
    // Rows of the whole width lie one after another: the window moves up in one copy.
    std::copy(cells_.begin() + Index(1, top_ + 1), cells_.begin() + Index(1, bottom_ + 1),
              cells_.begin() + Index(1, top_));
  } else {
    for (int row = top_; row < bottom_; ++row) {
      std::copy_n(cells_.begin() + Index(left_, row + 1), right_ - left_ + 1,
                  cells_.begin() + Index(left_, row));
    }
  }
  if (keepCells_) {
    std::fill_n(cells_.begin() + Index(left_, bottom_), right_ - left_ + 1, Cell{' ', attribute_});
  }
  if (renderer_) renderer_->OnScroll(left_, top_, right_, bottom_);
}

void Console::SetColours(int text, int background) {
  attribute_ = static_cast<uint8_t>((text & 0x8F) | ((background & 0x07) << 4));
}

void Console::SetTextColour(int text) {
  attribute_ = static_cast<uint8_t>((attribute_ & 0x70) | (text & 0x8F));
}

void Console::SetBackground(int background) {
  attribute_ = static_cast<uint8_t>((attribute_ & 0x8F) | ((background & 0x07) << 4));
}

void Console::Window(int left, int top, int right, int bottom) {
  if (left < 1 || top < 1 || right > kColumns || bottom > kRows || left > right || top > bottom) {
    return;
  }
  left_ = left;
  top_ = top;
  right_ = right;
  bottom_ = bottom;
  cursorColumn_ = left;
  cursorRow_ = top;
  Flush();
}

void Console::ClearScreen() {
  if (!keepCells_) {
    // No cells to clear.
  } else if (left_ == 1 && right_ == kColumns) {
    std::fill(cells_.begin() + Index(1, top_), cells_.begin() + Index(1, bottom_ + 1),
              Cell{' ', attribute_});
  } else {
    for (int row = top_; row <= bottom_; ++row) {
      std::fill_n(cells_.begin() + Index(left_, row), right_ - left_ + 1, Cell{' ', attribute_});
    }
  }
  cursorColumn_ = left_;
  cursorRow_ = top_;
  Flush();
}

void Console::GotoXY(int x, int y) {
  if (x < 1 || y < 1 || x > right_ - left_ + 1 || y > bottom_ - top_ + 1) return;
  cursorColumn_ = left_ + x - 1;
  cursorRow_ = top_ + y - 1;
  Flush();
}

int Console::WhereX() const { return cursorColumn_ - left_ + 1; }

int Console::WhereY() const { return cursorRow_ - top_ + 1; }

void Console::RestoreScreen(const ScreenImage& image) {
  if (keepCells_) cells_ = image;
  Flush();
}

void Console::Flush() {
  if (renderer_) renderer_->Refresh();
}

}  // namespace quorv
