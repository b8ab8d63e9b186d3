/*
 * Drives a Console and checks the bytes its renderers hand to a callback, which appends them to a
 * string. The teletype tests compare that string with plain lines. The terminal tests compare
 * exact escape sequences, or replay the bytes through an ANSI emulator and compare its cells and
 * cursor with the console's own. The emulator keeps its state from one take to the next, so it
 * must be given the output complete and in order.
 */
#include "platform/renderer.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/cp437.h"
#include "platform/terminal_guard.h"

namespace quorv {
namespace {

using namespace std::string_literals;

class TeletypeTest : public ::testing::Test {
 protected:
  TeletypeTest() : teletype_([this](std::string_view bytes) { out_ += bytes; }) {
    console_.SetRenderer(&teletype_);
  }

  // Declared before the renderer, so the string its callback appends to is built first and
  // destroyed last.
  std::string out_;
  Console console_;
  TeletypeRenderer teletype_;
};

TEST_F(TeletypeTest, WritesTheTextAsLines) {
  struct Case {
    const char* name;
    std::function<void(Console&)> run;
    std::string expected;
  };
  const Case kCases[] = {
      {"lines and empty lines",
       [](Console& c) {
         c.Write("abc");
         c.WriteLine();
         c.WriteLine();
         c.WriteLine("def");
       },
       "abc\n\ndef\n"},
      {"backspace takes back the last character",
       [](Console& c) {
         c.Write("Processing Description...");
         c.Write("\b");
         c.WriteLine("Finished!");
       },
       "Processing Description..Finished!\n"},
      {"rubout of a typed key",
       [](Console& c) {
         c.Write("Name: AB");
         // Steps back onto the B in column 8, blanks it and steps back again, so the C lands in
         // column 8.
         c.Write("\b \b");
         c.Write("C\r\n");
       },
       "Name: AC\n"},
      {"a move to another row starts a line",
       [](Console& c) {
         c.Write("one");
         c.GotoXY(1, 5);
         c.Write("two");
         // Setting the window puts the cursor at its top left, row 4; a move up from row 5 starts
         // a line just as a move down does.
         c.Window(1, 4, 80, 25);
         c.Write("three");
       },
       "one\ntwo\nthree\n"},
      {"a line feed after a move ends the line and then its own",
       [](Console& c) {
         c.Write("abc");
         c.GotoXY(1, 10);
         c.WriteLine();
       },
       "abc\n\n"},
      {"line feeds over rows already shown write nothing",
       [](Console& c) {
         c.WriteLine("abc");
         c.GotoXY(1, 1);  // as the exit procedure does: one row up
         // The feed from row 1 passes into a row already written and adds nothing; the one from
         // row 2 gives the empty line.
         c.WriteLine();
         c.WriteLine();
         c.WriteLine("def");
       },
       "abc\n\ndef\n"},
      {"nor after an unfinished line",
       [](Console& c) {
         c.GotoXY(1, 2);
         c.Write("abc");
         c.GotoXY(4, 1);
         // The feed from row 1 to row 2 writes nothing; the next one, from row 2, ends "abc"
         // without adding an empty line.
         c.WriteLine();
         c.WriteLine();
         c.WriteLine("def");
       },
       "abc\ndef\n"},
      {"nor over the rows a window held before the screen was reset",
       [](Console& c) {
         c.WriteLine("title");
         c.WriteLine();
         c.Window(1, 1, 80, 25);  // as the usage screen does
         // The cursor is back on row 1, so the feeds from rows 1 and 2 are silent and only the one
         // from row 3 writes an empty line.
         c.WriteLine();
         c.WriteLine();
         c.WriteLine();
         c.WriteLine("frame");
       },
       "title\n\n\nframe\n"},
      {"empty lines at the bottom of the window scroll",
       [](Console& c) {
         c.Window(1, 1, 80, 2);
         c.WriteLine("a");
         // The cursor stays on row 2 while the window scrolls, so new lines cannot be told by the
         // row number alone.
         c.WriteLine();
         c.WriteLine();
         c.WriteLine("b");
       },
       "a\n\n\nb\n"},
      {"a line left and come back to continues",
       [](Console& c) {
         c.Write("Checking...");
         int x = c.WhereX(), y = c.WhereY();
         c.Window(10, 7, 70, 21);
         c.ClearScreen();
         c.Window(1, 1, 80, 25);
         // The column, 12, is where "Checking..." stopped; clearing a window in between wrote no
         // text, so the line is still open.
         c.GotoXY(x, y);
         c.WriteLine("found.");
       },
       "Checking...found.\n"},
      {"text elsewhere in between ends it",
       [](Console& c) {
         c.Write("Checking...");
         int x = c.WhereX(), y = c.WhereY();
         c.Window(10, 7, 70, 21);
         c.Write("extracting");
         c.Window(1, 1, 80, 25);
         c.GotoXY(x, y);
         c.WriteLine("found.");
       },
       "Checking...\nextracting\nfound.\n"},
      {"a move right on the row leaves blanks",
       [](Console& c) {
         c.Write("a");
         // The cursor was in column 2, so columns 2 to 4 become three blanks.
         c.GotoXY(5, 1);
         c.Write("b");
       },
       "a   b\n"},
      {"carriage return alone", [](Console& c) { c.Write("abc\rxy"); }, "abcxy\n"},
      {"wrap at the window's edge",
       [](Console& c) {
         // Ten characters fill the row, and the A wraps onto the next one, which counts as a new
         // line.
         c.Window(1, 1, 10, 25);
         c.Write("0123456789AB");
       },
       "0123456789\nAB\n"},
      {"bells are dropped", [](Console& c) { c.WriteLine("\a\aInvalid!\a\a"); }, "Invalid!\n"},
      {"control bytes as glyphs", [](Console& c) { c.Write("\x01\x1B[2J\x7F"); }, "☺←[2J⌂\n"},
      {"box characters in UTF-8", [](Console& c) { c.Write("\xDA\xC4\xBF \xFE \xB3"); },
       "┌─┐ ■ │\n"},
      {"glyphs among long runs of plain text",
       [](Console& c) {
         // The literal is split after \xFE because a hex escape takes in every hex digit that
         // follows, and the f of "fox" is one.
         c.Write(
             "The quick brown\xFE"
             "fox jumps over~ the\x7Flazy dog \xB3");
       },
       "The quick brown■fox jumps over~ the⌂lazy dog │\n"},
  };
  for (const Case& c : kCases) {
    // Each case gets its own console and renderer, as the rows already shown decide what later
    // line feeds write.
    std::string out;
    Console console;
    TeletypeRenderer teletype([&out](std::string_view bytes) { out += bytes; });
    console.SetRenderer(&teletype);
    c.run(console);
    // Ends a line the case left open, which is where the last line feed after "three" comes from.
    teletype.Finish();
    EXPECT_EQ(out, c.expected) << c.name;
  }
}

TEST_F(TeletypeTest, WritesEachLineWhenItEndsAndTheOpenOneAtFinish) {
  console_.Write("Enter the file name: ");
  // Without the live flag an unfinished line is held back, so not even the prompt has been
  // written.
  EXPECT_EQ(out_, "");
  console_.WriteLine("X");
  EXPECT_EQ(out_, "Enter the file name: X\n");
  console_.Write("rest");
  teletype_.Finish();
  EXPECT_EQ(out_, "Enter the file name: X\nrest\n");
  // The open line has gone out already, so a second call must add nothing.
  teletype_.Finish();
  EXPECT_EQ(out_, "Enter the file name: X\nrest\n");
}

TEST(LiveTeletypeTest, ShowsTheOpenLineAndTakesBackShownCharacters) {
  std::string out;
  Console console;
  // The last argument turns on live output: characters go out as they are written, not when their
  // line ends.
  TeletypeRenderer teletype([&out](std::string_view bytes) { out += bytes; }, true);
  console.SetRenderer(&teletype);
  console.Write("Enter Q to quit: ");
  EXPECT_EQ(out, "Enter Q to quit: ") << "the prompt is seen before its line ends";
  console.Write("\xFE");
  console.Write("b");
  // A rubout that the program spells out itself is sent once, not widened into a longer one.
  console.Write("\b \b");
  EXPECT_EQ(out, "Enter Q to quit: ■b\b \b");
  console.Write("Processing...");
  // A lone backspace must also wipe the dot already on the screen, so it goes out as back, blank,
  // back before the c.
  console.Write("\bc\r\n");
  teletype.Finish();
  EXPECT_EQ(out, "Enter Q to quit: ■b\b \bProcessing...\b \bc\n");
}

// The shell writes its own lines while the program is stopped; when it is continued, the open
// line is shown again, whole, from the start of the row.
TEST(LiveTeletypeTest, ShowsTheOpenLineAgainAfterAStop) {
  std::string out;
  Console console;
  TeletypeRenderer teletype([&out](std::string_view bytes) { out += bytes; }, true);
  console.SetRenderer(&teletype);
  console.WriteLine("Please specify the file.");
  console.Write("Enter Q to quit: /X");
  out.clear();
  // This only raises the counter that HandleContinue compares, with no signal sent; the redraw is
  // expected once Flush has run.
  RaiseContinueForTest();
  console.Flush();
  EXPECT_EQ(out, "\rEnter Q to quit: /X");
  // One continue gives one redraw, so only the Y is added here.
  console.Write("Y");
  EXPECT_EQ(out, "\rEnter Q to quit: /XY");
}

// A small ANSI terminal: enough of cursor addressing, clearing, scrolling regions and UTF-8 text
// to see what the terminal renderer's output shows.
class FakeTerminal {
 public:
  // A cell is a string, since one glyph can take several bytes in UTF-8.
  FakeTerminal() : cells_(kHeight, std::vector<std::string>(Console::kColumns, " ")) {}

  // Each call needs whole sequences: one cut off at the end of the bytes fails the assertions. A
  // failed ASSERT leaves only this function, not the test that called it.
  void Feed(const std::string& bytes) {
    for (size_t i = 0; i < bytes.size();) {
      unsigned char ch = static_cast<unsigned char>(bytes[i]);
      if (ch == 0x1B) {
        ASSERT_LT(i + 1, bytes.size());
        ASSERT_EQ(bytes[i + 1], '[');
        // Parameters run up to the first byte from 0x40 to 0x7E. For "\x1b[5;3H" Control gets
        // "5;3" and 'H'.
        size_t end = i + 2;
        while (end < bytes.size() && !(bytes[end] >= 0x40 && bytes[end] <= 0x7E)) ++end;
        ASSERT_LT(end, bytes.size());
        Control(bytes.substr(i + 2, end - i - 2), bytes[end]);
        i = end + 1;
      } else if (ch == '\n') {
        if (row_ == bottom_) {
          cells_.erase(cells_.begin() + top_ - 1);
          // The erase has moved the rows below up by one, so inserting at bottom_ - 1 puts the
          // blank row at the region's end and the rows under the region back in place.
          cells_.insert(cells_.begin() + bottom_ - 1, std::vector<std::string>(80, " "));
        } else {
          // The column is kept; a carriage return is what sets it back to 1.
          ++row_;
        }
        ++i;
      } else if (ch == '\r') {
        column_ = 1;
        ++i;
      } else if (ch == '\a') {
        ++bells_;
        ++i;
      } else {
        ASSERT_GE(ch, 0x20) << "a raw control byte reached the terminal";
        // The lead byte gives the length: a box character starting with 0xE2 takes three bytes but
        // fills one cell.
        size_t length = ch < 0x80 ? 1 : ch < 0xE0 ? 2 : ch < 0xF0 ? 3 : 4;
        cells_[row_ - 1][column_ - 1] = bytes.substr(i, length);
        if (column_ < Console::kColumns) ++column_;  // no wrap at the right edge
        i += length;
      }
    }
  }

  std::string Row(int row) const {
    std::string text;
    for (const std::string& glyph : cells_[row - 1]) text += glyph;
    return text;
  }
  int column() const { return column_; }
  int row() const { return row_; }
  int bells() const { return bells_; }

 private:
  static constexpr int kHeight = 30;

  void Control(const std::string& parameters, char final) {
    std::vector<int> numbers;
    if (parameters.starts_with("?")) return;  // modes
    size_t start = 0;
    // "5;3" gives 5, then 3, and stops when start passes the end. Empty parameters give no
    // numbers, so the defaults below apply. A number without digits would make std::stoi throw.
    while (start <= parameters.size() && !parameters.empty()) {
      size_t end = parameters.find(';', start);
      if (end == std::string::npos) end = parameters.size();
      numbers.push_back(std::stoi(parameters.substr(start, end - start)));
      start = end + 1;
    }
    if (final == 'H') {
      row_ = numbers.size() > 0 ? numbers[0] : 1;
      column_ = numbers.size() > 1 ? numbers[1] : 1;
    } else if (final == 'J') {
      for (auto& row : cells_) row.assign(Console::kColumns, " ");
    } else if (final == 'r') {
      top_ = numbers.size() > 0 ? numbers[0] : 1;
      bottom_ = numbers.size() > 1 ? numbers[1] : kHeight;
      // Setting a region also homes the cursor, so the output has to address it again before
      // drawing.
      row_ = column_ = 1;
    }
  }

  std::vector<std::vector<std::string>> cells_;
  int column_ = 1, row_ = 1;
  int top_ = 1, bottom_ = kHeight;
  int bells_ = 0;
};

class TerminalTest : public ::testing::Test {
 protected:
  TerminalTest() : terminal_(console_, [this](std::string_view bytes) { out_ += bytes; }, true) {
    console_.SetRenderer(&terminal_);
  }

  // The output since the last call, fed to the fake terminal.
  std::string Take() {
    // Tests read output through here even when they ignore the result, so that the emulator does
    // not fall behind.
    std::string out = out_;
    out_.clear();
    shown_.Feed(out);
    return out;
  }

  // Compares characters and the cursor but not colours; those are checked by the tests that look
  // at exact sequences.
  void ExpectTerminalShowsTheModel(const std::string& when) {
    Take();
    for (int row = 1; row <= Console::kRows; ++row) {
      std::string expected;
      for (int column = 1; column <= Console::kColumns; ++column) {
        expected += Cp437Glyph(console_.CellAt(column, row).ch);
      }
      ASSERT_EQ(shown_.Row(row), expected) << when << ", row " << row;
    }
    EXPECT_EQ(shown_.column(), console_.cursorColumn()) << when;
    EXPECT_EQ(shown_.row(), console_.cursorRow()) << when;
  }

  std::string out_;
  FakeTerminal shown_;
  Console console_;
  TerminalRenderer terminal_;
};

TEST_F(TerminalTest, KeepsTheTerminalEqualToTheModel) {
  console_.ClearScreen();
  console_.Write("\xDA\xC4\xC4\xBF title");
  console_.Window(1, 4, 80, 25);
  ExpectTerminalShowsTheModel("title");
  for (int i = 1; i <= 40; ++i) console_.WriteLine("line " + std::to_string(i));
  ExpectTerminalShowsTheModel("scrolled main window");

  // A box in the middle with a narrower window that scrolls, then the screen put back.
  Console::ScreenImage saved = console_.SaveScreen();
  int x = console_.WhereX(), y = console_.WhereY();
  // This window is 21 columns wide, and a terminal's line feed scrolls whole rows, so the text
  // beside the window would move if the scroll were left to it.
  console_.Window(10, 7, 30, 10);
  console_.ClearScreen();
  for (int i = 1; i <= 9; ++i) console_.WriteLine("archiver output " + std::to_string(i));
  console_.SetCell(9, 11, {0xDB, 0x08});
  console_.Flush();
  ExpectTerminalShowsTheModel("archiver window");
  console_.Window(1, 1, 80, 25);
  console_.RestoreScreen(saved);
  console_.Window(1, 4, 80, 25);
  // x and y were read in the window that starts at row 4, so that window is set first; setting it
  // also moves the cursor.
  console_.GotoXY(x, y);
  // These 90 characters start in column 1 of the window's last row, so the wrap after 80 makes it
  // scroll too.
  console_.Write("done at the end of the window, wrapping past its right edge " +
                 std::string(30, '='));
  ExpectTerminalShowsTheModel("restored");
}

TEST_F(TerminalTest, FirstRefreshClearsThenOnlyChangedCellsAreDrawn) {
  console_.Flush();
  std::string first = Take();
  // Automatic wrap off, plain rendition, cursor home, clear. With wrap off, a character in the
  // last column does not move the cursor to the next row.
  EXPECT_TRUE(first.starts_with("\x1b[?7l\x1b[0m\x1b[H\x1b[2J")) << first;

  console_.GotoXY(3, 5);
  console_.SetColours(kBlue, kRed);
  console_.Write("A");
  // GotoXY takes the column first, the escape sequence the row first.
  EXPECT_EQ(Take(), "\x1b[5;3H\x1b[0;34;41mA");
  console_.Write("B");
  EXPECT_EQ(Take(), "B") << "same colours, cursor already there";
  console_.Flush();
  EXPECT_EQ(Take(), "") << "nothing changed";
  console_.SetColours(kLightGrey, kBlack);
  console_.GotoXY(1, 1);
  console_.Write("\a");
  // The bell draws no character, so the new colours are not sent yet; they come with "File" below.
  EXPECT_EQ(Take(), "\x1b[1;1H\a");
  EXPECT_EQ(shown_.bells(), 1);

  // The blanks between words are written, not moved over; a long gap is moved over.
  console_.GotoXY(1, 8);
  console_.Write("File  moved" + std::string(20, ' ') + "to");
  // "File  moved" ends in column 11 and 20 blanks follow, so "to" starts in column 32.
  EXPECT_EQ(Take(), "\x1b[8;1H\x1b[0;37;40mFile  moved\x1b[8;32Hto");
}

// PC and ANSI numbers swap the blue and red bits: 3 becomes 6 and 1 becomes 4, so {3, 1} gives
// 36;44. Colours 8 to 15 use the 90s, as 9 gives 94. The leading 0 clears what the case before had
// set.
TEST_F(TerminalTest, PcColoursBecomeAnsiColours) {
  struct Case {
    int text, background;
    const char* sgr;
  };
  const Case kCases[] = {
      {kBlack, kLightGrey, "\x1b[0;30;47m"}, {kBlue, kBlack, "\x1b[0;34;40m"},
      {2, 3, "\x1b[0;32;46m"},               {3, 1, "\x1b[0;36;44m"},
      {kRed, 6, "\x1b[0;31;43m"},            {5, 5, "\x1b[0;35;45m"},
      {6, 4, "\x1b[0;33;41m"},               {kLightGrey, 2, "\x1b[0;37;42m"},
      {kDarkGrey, 0, "\x1b[0;90;40m"},       {9, 0, "\x1b[0;94;40m"},
      {10, 0, "\x1b[0;92;40m"},              {11, 0, "\x1b[0;96;40m"},
      {12, 0, "\x1b[0;91;40m"},              {kLightMagenta, 0, "\x1b[0;95;40m"},
      {kYellow, 0, "\x1b[0;93;40m"},         {kWhite, 0, "\x1b[0;97;40m"},
      {kRed + kBlink, kBlue, "\x1b[0;31;44;5m"},
  };
  console_.Flush();
  Take();
  for (const Case& c : kCases) {
    console_.SetColours(c.text, c.background);
    console_.GotoXY(1, 1);
    // Drops the cursor move, so that what follows Write is just the colours and the x.
    Take();
    console_.Write("x");
    EXPECT_EQ(Take(), std::string(c.sgr) + "x") << c.text << " on " << c.background;
  }
}

TEST_F(TerminalTest, NoReceivedByteDrivesTheTerminal) {
  // Every byte value in screen memory, and control bytes through Write.
  for (int byte = 0; byte < 256; ++byte) console_.SetCell(byte % 80 + 1, byte / 80 + 1, {static_cast<uint8_t>(byte), 7});
  console_.GotoXY(1, 10);
  // The s suffix keeps the length, without which the text would end at the \x00.
  console_.Write("\x1b[2J\x1b]0;title\x07\x0c\x00\x1f\x7f"s);
  // Copied without Take, so the same bytes are still there for the emulator below.
  std::string out = out_;
  for (size_t i = 0; i < out.size(); ++i) {
    unsigned char ch = static_cast<unsigned char>(out[i]);
    if (ch == '\a') continue;  // the console's own bell
    if (ch < 0x20 || ch == 0x7F) {
      // An ESC may only open a "[" sequence, so the "\x1b]" of the title text would fail here if
      // it came through raw.
      ASSERT_EQ(ch, 0x1B) << "raw control byte at " << i;
      ASSERT_TRUE(out.compare(i, 2, "\x1b[") == 0) << "stray ESC at " << i;
    }
  }
  // The sequence characters a file name might carry are only text: the row shows them.
  ExpectTerminalShowsTheModel("control bytes");
  EXPECT_TRUE(shown_.Row(10).starts_with("←[2J←]0;title")) << shown_.Row(10);
  // Byte 0 is shown as a blank, hence the leading space.
  EXPECT_TRUE(shown_.Row(1).starts_with(" ☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼ !")) << shown_.Row(1);
}

TEST_F(TerminalTest, AFullWidthScrollIsLeftToTheTerminal) {
  console_.Window(1, 4, 80, 25);
  for (int i = 1; i <= 22; ++i) console_.WriteLine("line " + std::to_string(i));
  Take();
  console_.WriteLine("next");
  std::string out = Take();
  // Limits scrolling to rows 4 to 25, feeds a line on the last of them and gives the whole screen
  // back.
  EXPECT_NE(out.find("\x1b[4;25r\x1b[25;1H\n\x1b[r"), std::string::npos) << out;
  EXPECT_EQ(out.find("line 1"), std::string::npos) << "rows that only moved are not drawn again";
  ExpectTerminalShowsTheModel("after the scroll");
}

TEST_F(TerminalTest, FinishLeavesTheCursorBelowTheOutputOnce) {
  console_.GotoXY(1, 7);
  console_.Write("last line");
  console_.GotoXY(1, 2);
  Take();
  console_.SetColours(kWhite, kBlue);
  terminal_.Finish();
  // The cursor goes to row 8, under the lowest text on row 7, although the console's cursor is on
  // row 2.
  EXPECT_EQ(Take(), "\x1b[0m\x1b[?7h\x1b[8;1H");
  terminal_.Finish();
  console_.Write("after");
  EXPECT_EQ(Take(), "");

  // Output down to the last row: the terminal scrolls by one so that the prompt follows it.
  std::string out;
  Console console;
  TerminalRenderer renderer(console, [&out](std::string_view bytes) { out += bytes; }, true);
  console.SetRenderer(&renderer);
  console.GotoXY(1, 25);
  console.Write("bottom");
  renderer.Finish();
  EXPECT_TRUE(out.ends_with("\x1b[0m\x1b[?7h\x1b[25;1H\r\n")) << out;
}

TEST(TerminalRendererTest, NothingToFinishWhenNothingWasDrawn) {
  std::string out;
  Console console;
  TerminalRenderer renderer(console, [&out](std::string_view bytes) { out += bytes; }, true);
  // The opening sequence has not been sent, so there is no mode or colour to put back.
  renderer.Finish();
  EXPECT_EQ(out, "");
}

TEST(TerminalRendererTest, MonochromeUsesNoColours) {
  std::string out;
  Console console;
  TerminalRenderer renderer(console, [&out](std::string_view bytes) { out += bytes; }, false);
  console.SetRenderer(&renderer);
  console.Flush();
  // Drops the opening sequence, so only what the colour changes cause is left.
  out.clear();
  console.SetColours(kYellow, kBlue);
  console.Write("a");
  EXPECT_EQ(out, "a") << "the same rendition as light grey on black";
  console.SetTextColour(kRed + kBlink);
  console.Write("b");
  // Blink is kept without colours; red alone would send nothing.
  EXPECT_EQ(out, "a\x1b[0;5mb");
}

}  // namespace
}  // namespace quorv
