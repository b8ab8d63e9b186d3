// The program on a real terminal: tmux gives it one, and the screen is read back from the pane.
// These runs see the terminal renderer (colours, cursor addressing) where the other end-to-end
// tests see the teletype, and check that the terminal is left as the shell needs it.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "e2e/e2e_util.h"
#include "test_util.h"

namespace quorv::test {
namespace {

std::string Quoted(const std::string& text) {
  std::string quoted = "'";
  for (char ch : text) quoted += ch == '\'' ? std::string("'\\''") : std::string(1, ch);
  return quoted + "'";
}

std::string TrimRight(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

// A tmux server of our own with one pane (80 x 30 unless told) running a plain shell in `dir`.
class TmuxPane {
 public:
  explicit TmuxPane(const std::filesystem::path& dir, int columns = 80, int rows = 30)
      : socket_("quorv-e2e-" + std::to_string(std::random_device{}())) {
    Tmux("new-session -d -x " + std::to_string(columns) + " -y " + std::to_string(rows) + " -c " +
         Quoted(dir.string()) + " " + Quoted("env -u ENV PS1='$ ' sh"));
  }
  ~TmuxPane() { Tmux("kill-server"); }

  // Types a command line and Enter.
  void Type(const std::string& line) {
    Tmux("send-keys -t 0 -l " + Quoted(line));
    Tmux("send-keys -t 0 Enter");
  }

  // Presses keys named as tmux names them, such as C-c.
  void Press(const std::string& keys) { Tmux("send-keys -t 0 " + keys); }

  // The pane's rows, trailing blanks removed.
  std::vector<std::string> Screen() {
    std::vector<std::string> rows;
    std::string text = Tmux("capture-pane -p -t 0");
    size_t start = 0;
    while (start < text.size()) {
      size_t end = text.find('\n', start);
      if (end == std::string::npos) end = text.size();
      rows.push_back(TrimRight(text.substr(start, end - start)));
      start = end + 1;
    }
    return rows;
  }

  // The pane's rows with the terminal's renditions, as SGR sequences before the cells they apply
  // to.
  std::vector<std::string> ScreenInColours() {
    std::vector<std::string> rows;
    std::string text = Tmux("capture-pane -p -e -t 0");
    size_t start = 0;
    while (start < text.size()) {
      size_t end = text.find('\n', start);
      if (end == std::string::npos) end = text.size();
      rows.push_back(text.substr(start, end - start));
      start = end + 1;
    }
    return rows;
  }

  // Polls the screen until `wanted` holds for it; the screen at that moment, or empty on timeout.
  std::vector<std::string> WaitFor(
      const std::function<bool(const std::vector<std::string>&)>& wanted, const std::string& what) {
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    std::vector<std::string> screen;
    while (std::chrono::steady_clock::now() < until) {
      screen = Screen();
      if (wanted(screen)) return screen;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ADD_FAILURE() << "no " << what << " on the screen:\n" << Joined(screen);
    return {};
  }

  // Polls the screen until a row equals `row`.
  std::vector<std::string> WaitForRow(const std::string& row) {
    return WaitFor(
        [&](const std::vector<std::string>& screen) {
          for (const std::string& shown : screen) {
            if (shown == row) return true;
          }
          return false;
        },
        "row \"" + row + "\"");
  }

  // A value of the pane's state, in tmux's format notation (such as #{wrap_flag}).
  std::string Query(const std::string& format) {
    std::string value = Tmux("display-message -p -t 0 " + Quoted(format));
    while (!value.empty() && value.back() == '\n') value.pop_back();
    return value;
  }

  // The shell, at its prompt, finds the terminal as it needs it: echo and line editing on (the
  // terminal's modes) and wrapping at the right edge (the display's).
  // Polls the screen until the shell's prompt ends it, so that what is typed next goes to the shell
  // and is not echoed ahead of its prompt.
  void WaitForPrompt() {
    WaitFor(
        [](const std::vector<std::string>& screen) {
          for (auto row = screen.rbegin(); row != screen.rend(); ++row) {
            if (!row->empty()) return *row == "$";
          }
          return false;
        },
        "shell prompt");
  }

  void ExpectUsableTerminal() {
    WaitForPrompt();
    Type("echo MODES-$(stty -a | tr ' ;' '\\n\\n' | grep -c -x -e echo -e icanon)");
    EXPECT_FALSE(WaitForRow("MODES-2").empty());
    EXPECT_EQ(Query("#{wrap_flag}"), "1") << "line wrapping on";
  }

  static std::string Joined(const std::vector<std::string>& screen) {
    std::string text;
    for (const std::string& row : screen) text += row + "\n";
    return text;
  }

 private:
  std::string Tmux(const std::string& arguments) {
    std::string command =
        "env -u TMUX tmux -u -f /dev/null -L " + socket_ + " " + arguments + " 2>&1";
    std::string output;
    if (FILE* pipe = popen(command.c_str(), "r")) {
      char buffer[4096];
      size_t n;
      while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
      pclose(pipe);
    }
    return output;
  }

  std::string socket_;
};

class TerminalScreenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::system("command -v tmux >/dev/null 2>&1") != 0) GTEST_SKIP() << "tmux not installed";
  }

  // The index of the first row equal to `row`, or -1.
  static int RowOf(const std::vector<std::string>& screen, const std::string& row) {
    for (size_t i = 0; i < screen.size(); ++i) {
      if (screen[i] == row) return static_cast<int>(i);
    }
    return -1;
  }

  // A configuration with no areas, enough for hatch mode's first prompt.
  void WriteMinimalSystem() {
    for (const char* sub : {"in", "prog", "mail"}) std::filesystem::create_directories(dir_ / sub);
    WriteFile(dir_ / "QUORV.CFG",
              CrLf({"ADDRESS 1:234/1", "MAILDIR " + (dir_ / "mail").string(),
                    "TICDIR " + (dir_ / "in").string(), "QUORV " + (dir_ / "prog").string()}));
  }

  ScopedTempDir dir_;
};

// On a terminal the file that a run-time error refused is named on the console, below the error's
// number; standard error, thrown away here, is not needed for it. Started from "/" by an ordinary
// user (nobody, when the tests run as root), the run cannot make its log there.
TEST_F(TerminalScreenTest, ARefusedFileIsNamedOnTheConsole) {
  const std::string asUser =
      geteuid() == 0 ? "setpriv --reuid=65534 --regid=65534 --clear-groups " : "";
  if (geteuid() == 0 &&
      std::system((asUser + QUORV_BINARY + " --version >/dev/null 2>&1").c_str()) != 0) {
    GTEST_SKIP() << "cannot run the program as nobody";
  }
  if (geteuid() != 0 && access("/", W_OK) == 0) GTEST_SKIP() << "/ is writable";
  TmuxPane pane("/");
  pane.Type(asUser + QUORV_BINARY + " 2>/dev/null; echo END$((40+2))");
  std::vector<std::string> screen = pane.WaitForRow("END42");
  ASSERT_FALSE(screen.empty());
  const int number = RowOf(screen, "Quorvex encountered run-time error 5.");
  ASSERT_GE(number, 0) << TmuxPane::Joined(screen);
  EXPECT_EQ(RowOf(screen, "Unable to open QUORV.LOG in the directory /: Permission denied"),
            number + 1)
      << TmuxPane::Joined(screen);
}

TEST_F(TerminalScreenTest, UsageScreenAndAUsableTerminalAfterwards) {
  TmuxPane pane(dir_.path());
  pane.Type(std::string(QUORV_BINARY) + " '?'; echo END$((40+2))");
  std::vector<std::string> screen = pane.WaitForRow("END42");
  ASSERT_FALSE(screen.empty());

  // The terminal shows the rows without their trailing blanks.
  std::vector<std::string> expected = kUsageFrame;
  expected.push_back("");
  for (std::string line : kUsageText) {
    line.erase(line.find_last_not_of(' ') + 1);
    expected.push_back(line);
  }
  int frame = RowOf(screen, expected[0]);
  ASSERT_GE(frame, 0) << TmuxPane::Joined(screen);
  const int rows = static_cast<int>(expected.size());
  ASSERT_LE(frame + rows, static_cast<int>(screen.size()));
  for (int i = 0; i < rows; ++i)
    EXPECT_EQ(screen[frame + i], expected[i]) << "row " << frame + i + 1;
  EXPECT_GE(RowOf(screen, "END42"), frame + rows) << "the shell goes on below the program's output";
  pane.ExpectUsableTerminal();
}

TEST_F(TerminalScreenTest, TitleBoxOnTheTopRows) {
  TmuxPane pane(dir_.path());
  // No configuration file here: the run stops with level 2 after the title box.
  pane.Type(std::string(QUORV_BINARY) + "; echo END$((40+2))");
  std::vector<std::string> screen = pane.WaitForRow("END42");
  ASSERT_GE(screen.size(), 3u);
  EXPECT_EQ(
      screen[0], "┌" + [] {
        std::string line;
        for (int i = 0; i < 76; ++i) line += "─";
        return line;
      }() + "┐");
  EXPECT_TRUE(screen[1].starts_with("│ Quorvex For TriBBS v1.11")) << screen[1];
  EXPECT_TRUE(screen[1].ends_with("│")) << screen[1];
  EXPECT_EQ(screen[1].size(), 78 - 2 + 2 * std::string("│").size())
      << "the right border in column 78";
  EXPECT_TRUE(screen[2].starts_with("└─")) << screen[2];
  EXPECT_TRUE(screen[2].ends_with("─┘")) << screen[2];
  int opening = RowOf(screen, "■ Opening the configuration file...Error!! File not found!!");
  EXPECT_GE(opening, 3) << TmuxPane::Joined(screen);
  EXPECT_GT(RowOf(screen, "END42"), opening);
}

// Output longer than the window scrolls in rows 4 to 25 under the title box, which stays on rows
// 1 to 3: the hatch dialogue's area list of many areas, seen while the program waits for a key.
TEST_F(TerminalScreenTest, OutputScrollsBelowTheTitleBox) {
  for (const char* sub : {"in", "prog", "mail"}) std::filesystem::create_directories(dir_ / sub);
  std::vector<std::string> config = {"ADDRESS 1:234/1", "MAILDIR " + (dir_ / "mail").string(),
                                     "TICDIR " + (dir_ / "in").string(),
                                     "QUORV " + (dir_ / "prog").string()};
  for (int i = 0; i < 75; ++i) {
    config.insert(config.end(), {"AREA A" + std::to_string(i), "PASSTHRU", "PASSWORD X"});
  }
  WriteFile(dir_ / "QUORV.CFG", CrLf(config));
  WriteFile(dir_ / "NEW.ZIP", "data");
  TmuxPane pane(dir_.path());
  pane.Type(std::string(QUORV_BINARY) + " HATCH; echo END$((40+2))");
  pane.WaitForRow("Enter Q to quit:");
  pane.Type((dir_ / "NEW.ZIP").string());  // hatch mode works in WORK: the full path
  std::vector<std::string> screen = pane.WaitForRow("Enter the area to hatch it into (Q to quit):");
  ASSERT_GE(screen.size(), 25u);
  EXPECT_TRUE(screen[1].starts_with("│ Quorvex For TriBBS v1.11")) << TmuxPane::Joined(screen);
  EXPECT_TRUE(screen[2].starts_with("└─")) << TmuxPane::Joined(screen);
  // The start of the run has scrolled away under the box; the last areas stand above the prompt.
  EXPECT_EQ(RowOf(screen, "■ Opening the configuration file...Success!"), -1)
      << TmuxPane::Joined(screen);
  EXPECT_EQ(RowOf(screen, "Enter the area to hatch it into (Q to quit):"), 23)
      << TmuxPane::Joined(screen);
  EXPECT_NE(screen[21].find("A74"), std::string::npos) << TmuxPane::Joined(screen);
  pane.Type("Q");
  EXPECT_FALSE(pane.WaitForRow("END42").empty());
}

// The hatch dialogue's colours: instructions in red, labels in light grey, what the operator types
// in white.
TEST_F(TerminalScreenTest, TheHatchDialogueInItsColours) {
  WriteMinimalSystem();
  WriteFile(dir_ / "QUORV.CFG",
            ReadFile(dir_ / "QUORV.CFG") + CrLf({"AREA UTILS", "PASSTHRU", "PASSWORD X"}));
  WriteFile(dir_ / "in" / "TOOL.ZIP", "data");
  TmuxPane pane(dir_.path());
  pane.Type(std::string(QUORV_BINARY) + " HATCH; echo END$((40+$?))");
  pane.WaitForRow("Enter Q to quit:");
  pane.Type("/NO");
  pane.WaitForRow("File not found!!");
  pane.Type((dir_ / "in" / "TOOL.ZIP").string());
  pane.WaitForRow("Enter the area to hatch it into (Q to quit):");
  pane.Type("UTILS");
  pane.Press("-l " + Quoted("yA tool"));
  pane.WaitForRow("Desc: A tool");
  std::vector<std::string> screen = pane.ScreenInColours();
  // The rendition of the first cell of the first shown `text`, as the last SGR sequence before
  // it; a rendition lasts from row to row.
  auto colourOf = [&](const std::string& text) {
    std::string sgr;
    for (const std::string& row : screen) {
      std::string plain;
      std::vector<std::string> renditions;  // one per byte of plain
      for (size_t i = 0; i < row.size();) {
        if (row[i] == '\x1b') {
          size_t end = row.find('m', i);
          if (end == std::string::npos) break;
          sgr = row.substr(i, end + 1 - i);
          i = end + 1;
        } else {
          plain += row[i++];
          renditions.push_back(sgr);
        }
      }
      size_t at = plain.find(text);
      if (at != std::string::npos) return renditions[at];
    }
    ADD_FAILURE() << "no " << text << " on the screen:\n" << TmuxPane::Joined(screen);
    return std::string();
  };
  const std::string red = "\x1b[31m", grey = "\x1b[37m", white = "\x1b[97m";
  EXPECT_EQ(colourOf("File not found!!"), red);
  EXPECT_EQ(colourOf("/NO"), white);
  EXPECT_EQ(colourOf("Area list:"), red);
  EXPECT_EQ(colourOf("  UTILS"), grey);
  EXPECT_EQ(colourOf("Enter the area"), red);
  EXPECT_EQ(colourOf("Hatch into UTILS (UTILS) (Yes/no/quit)? "), red);
  EXPECT_EQ(colourOf("Yes!"), grey);
  EXPECT_EQ(colourOf("Enter a single line"), red);
  EXPECT_EQ(colourOf("Desc: "), grey);
  EXPECT_EQ(colourOf("A tool"), white);
  pane.Press("C-c");
  EXPECT_FALSE(pane.WaitForRow("END295").empty());
}

// While an archiver runs its output stands in the framed box; afterwards the screen is back as it
// was, with the result on the line that asked for it. The stand-in archiver waits for a file the
// test makes once it has seen the box, so nothing depends on how fast either side is.
TEST_F(TerminalScreenTest, TheArchiverWindowShowsTheArchiversOutputAndIsRestored) {
  for (const char* sub : {"in", "prog", "bin", "util"})
    std::filesystem::create_directories(dir_ / sub);
  const std::string go = (dir_ / "go").string();
  WriteFile(dir_ / "bin" / "fakezip",
            "#!/bin/sh\necho \"Archive:  TOOL.ZIP\"\necho \"  inflating: FILE_ID.DIZ\"\n"
            "while [ ! -e '" +
                go +
                "' ]; do sleep 0.05; done\n"
                "printf 'Shown in tmux\\r\\n' > FILE_ID.DIZ\n");
  std::filesystem::permissions(dir_ / "bin" / "fakezip", std::filesystem::perms::owner_all);
  WriteFile(dir_ / "QUORV.CFG",
            CrLf({"TICDIR " + (dir_ / "in").string(), "QUORV " + (dir_ / "prog").string(),
                  "ZIP " + (dir_ / "bin" / "fakezip").string() + " !1! !2!", "AREA UTIL",
                  "PATH " + (dir_ / "util").string(), "PASSWORD X"}));
  WriteFile(dir_ / "in" / "TOOL.ZIP", "PK\x03\x04 a stand-in archive");
  WriteFile(dir_ / "in" / "TOOL.TIC",
            CrLf({"Area UTIL", "File TOOL.ZIP", "Desc From the TIC", "From 1:2/3", "Pw X"}));

  TmuxPane pane(dir_.path());
  pane.Type(std::string(QUORV_BINARY) + "; echo END$((40+2))");
  const std::string box = "│  inflating: FILE_ID.DIZ" + std::string(61 - 24, ' ') + "│";
  std::vector<std::string> screen;
  for (int i = 0; i < 400; ++i) {
    screen = pane.Screen();
    bool shown = false;
    for (const std::string& row : screen) shown = shown || row.find(box) != std::string::npos;
    if (shown) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  std::string top = "┌";
  for (int i = 0; i < 61; ++i) top += "─";
  top += "┐";
  ASSERT_GE(screen.size(), 23u);
  // Rows 6 to 22 of the screen: the frame from column 9, the output inside it from column 10.
  EXPECT_NE(std::string::npos, screen[5].find(top)) << TmuxPane::Joined(screen);
  EXPECT_NE(std::string::npos,
            screen[6].find("│Archive:  TOOL.ZIP" + std::string(61 - 18, ' ') + "│"))
      << TmuxPane::Joined(screen);
  EXPECT_EQ(std::string(8, ' ') + box, screen[7]) << TmuxPane::Joined(screen);
  EXPECT_NE(std::string::npos, screen[21].find("└")) << TmuxPane::Joined(screen);
  WriteFile(dir_ / "go", "");

  screen = pane.WaitForRow("END42");
  ASSERT_FALSE(screen.empty());
  for (const std::string& row : screen) {
    EXPECT_EQ(std::string::npos, row.find("inflating")) << TmuxPane::Joined(screen);
  }
  EXPECT_NE(RowOf(screen, "Checking for FILE_ID.DIZ or DESC.SDI...FILE_ID.DIZ found."), -1)
      << TmuxPane::Joined(screen);
  EXPECT_NE(RowOf(screen, " DESC: From the TIC"), -1) << TmuxPane::Joined(screen);
  EXPECT_NE(ReadFile(dir_ / "util" / "FILES.LST").find("Shown in tmux"), std::string::npos);
}

// A hatch shows the same box while it takes the archive's description, after the dialogue; the
// dialogue's lines are back on the screen once it closes.
TEST_F(TerminalScreenTest, AHatchShowsTheArchiverWindowAfterTheDialogue) {
  for (const char* sub : {"in", "prog", "bin", "mail"}) {
    std::filesystem::create_directories(dir_ / sub);
  }
  const std::string go = (dir_ / "go").string();
  WriteFile(dir_ / "bin" / "fakezip",
            "#!/bin/sh\necho \"  inflating: FILE_ID.DIZ\"\n"
            "while [ ! -e '" +
                go +
                "' ]; do sleep 0.05; done\n"
                "printf 'From the archive\\r\\n' > FILE_ID.DIZ\n");
  std::filesystem::permissions(dir_ / "bin" / "fakezip", std::filesystem::perms::owner_all);
  WriteFile(dir_ / "QUORV.CFG",
            CrLf({"ADDRESS 1:234/1", "MAILDIR " + (dir_ / "mail").string(),
                  "TICDIR " + (dir_ / "in").string(), "QUORV " + (dir_ / "prog").string(),
                  "ZIP " + (dir_ / "bin" / "fakezip").string() + " !1! !2!", "AREA UTILS",
                  "SENDTO 1:234/57", "PASSTHRU", "PASSWORD X"}));
  WriteFile(dir_ / "in" / "TOOL.ZIP", "PK\x03\x04 a stand-in archive");

  TmuxPane pane(dir_.path());
  pane.Type(std::string(QUORV_BINARY) + " HATCH; echo END$((40+2))");
  pane.WaitForRow("Enter Q to quit:");
  pane.Type((dir_ / "in" / "TOOL.ZIP").string());
  pane.WaitForRow("Enter the area to hatch it into (Q to quit):");
  pane.Type("UTILS");
  pane.Press("-l " + Quoted("yA tool"));
  pane.Press("Enter");
  pane.WaitForRow("Author:");
  pane.Press("Enter");
  pane.WaitForRow("Line #1:");
  pane.Press("Enter");

  const std::string box = "│  inflating: FILE_ID.DIZ" + std::string(61 - 24, ' ') + "│";
  // The box covers the dialogue's lines from column 9; the first row inside it is row 7.
  auto boxRow = [&](const std::vector<std::string>& rows) {
    for (size_t i = 0; i < rows.size(); ++i) {
      if (rows[i].find(box) != std::string::npos) return static_cast<int>(i);
    }
    return -1;
  };
  std::vector<std::string> screen;
  for (int i = 0; i < 400 && boxRow(screen) == -1; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    screen = pane.Screen();
  }
  ASSERT_EQ(boxRow(screen), 6) << TmuxPane::Joined(screen);
  WriteFile(dir_ / "go", "");

  screen = pane.WaitForRow("END42");
  ASSERT_FALSE(screen.empty());
  for (const std::string& row : screen) {
    EXPECT_EQ(std::string::npos, row.find("inflating")) << TmuxPane::Joined(screen);
  }
  bool descShown = false;
  for (const std::string& row : screen) descShown = descShown || row.find("Desc: A tool") == 0;
  EXPECT_TRUE(descShown) << TmuxPane::Joined(screen);
  EXPECT_NE(ReadFile(dir_ / "prog" / "TICS" / "QV057001.TIC").find("LDesc From the archive"),
            std::string::npos);
}

// The keyboard's raw mode lasts from the first key read to the end of the run; an operator break
// at a prompt, Ctrl-C or Ctrl-\, ends the run with level 255, the terminal's modes back and the
// shell below the last line.
TEST_F(TerminalScreenTest, ABreakAtAPromptLeavesTheTerminalUsable) {
  WriteMinimalSystem();
  for (const char* key : {"C-c", "C-\\"}) {
    SCOPED_TRACE(key);
    TmuxPane pane(dir_.path());
    pane.Type(std::string(QUORV_BINARY) + " HATCH; echo END$((40+$?))");
    pane.WaitForRow("Enter Q to quit:");
    pane.Press(Quoted(key));
    std::vector<std::string> screen = pane.WaitForRow("END295");
    int halted = RowOf(screen, "Quorvex halted with an errorlevel of 255.");
    EXPECT_GE(halted, 0) << TmuxPane::Joined(screen);
    EXPECT_EQ(RowOf(screen, "END295"), halted + 1) << TmuxPane::Joined(screen);
    pane.ExpectUsableTerminal();
  }
}

// Ctrl-Z at a prompt gives the shell a usable terminal while the program is stopped; fg brings the
// whole screen back, over what the shell wrote, and the keys are raw again: backspace edits the
// answer in the program, not in the terminal's line.
TEST_F(TerminalScreenTest, StoppedAndContinuedTheScreenComesBack) {
  WriteMinimalSystem();
  TmuxPane pane(dir_.path());
  pane.Type(std::string(QUORV_BINARY) + " HATCH");
  pane.WaitForRow("Enter Q to quit:");
  pane.Press("-l /X");
  pane.WaitForRow("/X");
  pane.Press("C-z");
  pane.WaitFor(
      [](const std::vector<std::string>& shown) {
        for (const std::string& row : shown) {
          if (row.find("Stopped") != std::string::npos) return true;
        }
        return false;
      },
      "stopped job");
  pane.ExpectUsableTerminal();

  pane.Type("fg");
  std::vector<std::string> screen = pane.WaitFor(
      [](const std::vector<std::string>& shown) {
        return RowOf(shown, "MODES-2") < 0 && shown[0].starts_with("┌─");
      },
      "screen drawn again");
  ASSERT_FALSE(screen.empty());
  EXPECT_TRUE(screen[1].starts_with("│ Quorvex For TriBBS v1.11")) << TmuxPane::Joined(screen);
  int prompt = RowOf(screen, "Enter Q to quit:");
  ASSERT_GE(prompt, 0) << TmuxPane::Joined(screen);
  EXPECT_EQ(screen[prompt + 1], "/X") << TmuxPane::Joined(screen);
  EXPECT_EQ(pane.Query("#{wrap_flag}"), "0") << "the program draws without wrapping again";

  pane.Press("BSpace BSpace");
  pane.Type("q");
  pane.WaitForRow("■ No more TIC files to process!");
  pane.WaitForPrompt();
  pane.Type("echo END$((40+$?))");
  screen = pane.WaitForRow("END40");
  EXPECT_LT(RowOf(screen, "File not found!!"), 0) << TmuxPane::Joined(screen);
  pane.ExpectUsableTerminal();
}

// A crash while the terminal is raw and drawn without wrapping: the signal ends the program as it
// would, and the shell gets the terminal back as it needs it.
TEST_F(TerminalScreenTest, AFatalSignalLeavesTheTerminalUsable) {
  WriteMinimalSystem();
  for (int signalNumber : {SIGSEGV, SIGABRT}) {
    SCOPED_TRACE(signalNumber);
    std::filesystem::remove(dir_ / "pid");
    TmuxPane pane(dir_.path());
    // No core file; a sanitizer's own report of the signal is not wanted here either, so that
    // the signal's own action ends the program.
    pane.Type("ulimit -c 0; ASAN_OPTIONS=handle_segv=0:handle_abort=0 sh -c 'echo $$ >pid; exec " +
              std::string(QUORV_BINARY) + " HATCH'");
    pane.WaitForRow("Enter Q to quit:");
    pid_t pid = std::stoi(ReadFile(dir_ / "pid"));
    ASSERT_EQ(kill(pid, signalNumber), 0);
    // Nothing is typed before the program is gone, so that no key is left to it.
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (kill(pid, 0) == 0 && std::chrono::steady_clock::now() < until) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    pane.WaitForPrompt();
    pane.Type("echo END$(($?-128))");
    pane.WaitForRow("END" + std::to_string(signalNumber));  // ended by the signal itself
    pane.ExpectUsableTerminal();
  }
}

// A terminal smaller than the screen gets the written lines, wrapped by the terminal itself, not a
// screen drawn over its edges.
TEST_F(TerminalScreenTest, ATerminalSmallerThanTheScreenShowsTheLines) {
  TmuxPane pane(dir_.path(), 60, 20);
  pane.Type(std::string(QUORV_BINARY) + " '?'; echo END$((40+2))");
  std::vector<std::string> screen = pane.WaitForRow("END42");
  int end = RowOf(screen, "END42");
  ASSERT_GE(end, 11) << TmuxPane::Joined(screen);
  // The last lines of the usage text; the one of 70 characters takes two rows.
  const std::vector<std::string> expected = {
      "  following keywords on the command line:",
      "    HATCH, -HATCH, or -H",
      "  Note: If you are using QUORV.CFG, you don't need to includ",
      "e the file",
      "  name on the command line.",
      "",
      "  Examples: QUORV HOME.CFG, QUORV HOME.CFG -H, QUORV HATCH",
      "",
      "END42",
  };
  std::vector<std::string> shown(screen.begin() + end + 1 - static_cast<int>(expected.size()),
                                 screen.begin() + end + 1);
  EXPECT_EQ(shown, expected) << TmuxPane::Joined(screen);
}

}  // namespace
}  // namespace quorv::test
