#include "platform/keyboard.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <pty.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "platform/breaks.h"
#include "platform/stop.h"
#include "scripted_keys.h"

namespace quorv {
namespace {

using namespace std::string_literals;

// Reads keys until the input ends; the end must be the level-255 stop.
std::vector<int> KeysUntilTheEnd(KeySource& source, const std::string& name) {
  std::vector<int> keys;
  for (;;) {
    try {
      keys.push_back(source.ReadKey());
    } catch (const ErrorLevelStop& stop) {
      EXPECT_EQ(stop.level(), kBreakLevel) << name;
      return keys;
    }
    if (keys.size() > 100) {
      ADD_FAILURE() << name << ": no end";
      return keys;
    }
  }
}

// Keys from a pipe that holds `bytes` and is then closed, as from a script.
std::vector<int> PipedKeys(const std::string& bytes, const std::string& name) {
  int fds[2];
  EXPECT_EQ(pipe(fds), 0);
  EXPECT_EQ(write(fds[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  close(fds[1]);
  std::unique_ptr<KeySource> source = MakeKeySource(fds[0]);
  std::vector<int> keys = KeysUntilTheEnd(*source, name);
  close(fds[0]);
  return keys;
}

TEST(KeyboardTest, TranslatesLineEndsDeleteAndKeySequences) {
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<int> keys;
  };
  const Case kCases[] = {
      {"CR LF is one CR", "a\r\nb", {'a', 13, 'b'}},
      {"LF alone is CR", "a\nb\n", {'a', 13, 'b', 13}},
      {"CR CR LF LF", "\r\r\n\n", {13, 13, 13}},
      {"DEL is backspace", "x\x7F\b", {'x', 8, 8}},
      {"cursor and function keys are ignored", "\x1B[A\x1B[15~\x1BOP\x1B[1;5Cz", {'z'}},
      {"Linux console function key", "\x1B[[Az", {'z'}},
      {"ESC and a letter", "\x1Bx", {27, 'x'}},
      {"ESC before a sequence", "\x1B\x1B[Bz", {27, 'z'}},
      {"ESC at the end", "q\x1B", {'q', 27}},
      {"a sequence cut by a control byte", "\x1B[1\rz", {13, 'z'}},
      {"every other byte as it is", "\x01\x00\xFE\x1A"s, {1, 0, 0xFE, 0x1A}},
      {"nothing at all", "", {}},
  };
  for (const Case& c : kCases) {
    ScriptedKeys scripted(c.bytes);
    EXPECT_EQ(KeysUntilTheEnd(scripted, c.name), c.keys) << c.name << " (scripted)";
    EXPECT_EQ(PipedKeys(c.bytes, c.name), c.keys) << c.name << " (pipe)";
  }
}

TEST(KeyboardTest, APendingBreakStopsTheRead) {
  ScriptedKeys keys("abc");
  RaiseBreakForTest();
  try {
    keys.ReadKey();
    ADD_FAILURE() << "no stop";
  } catch (const ErrorLevelStop& stop) {
    EXPECT_EQ(stop.level(), kBreakLevel);
  }
  EXPECT_EQ(keys.ReadKey(), 'a') << "the break is consumed";
}

// The break handlers for the life of the object, and the old ones back afterwards.
class ScopedBreakHandlers {
 public:
  ScopedBreakHandlers() {
    for (size_t i = 0; i < 3; ++i) sigaction(kSignals[i], nullptr, &old_[i]);
    InstallBreakHandlers();
  }
  ~ScopedBreakHandlers() {
    for (size_t i = 0; i < 3; ++i) sigaction(kSignals[i], &old_[i], nullptr);
    ClearBreak();
  }

 private:
  static constexpr int kSignals[3] = {SIGINT, SIGTERM, SIGHUP};
  struct sigaction old_[3];
};

TEST(KeyboardTest, ABreakWhileWaitingStopsTheRead) {
  ScopedBreakHandlers handlers;
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  std::unique_ptr<KeySource> source = MakeKeySource(fds[0]);
  pthread_t reader = pthread_self();
  std::thread interrupter([reader] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    pthread_kill(reader, SIGINT);
  });
  try {
    source->ReadKey();
    ADD_FAILURE() << "no stop";
  } catch (const ErrorLevelStop& stop) {
    EXPECT_EQ(stop.level(), kBreakLevel);
  }
  interrupter.join();
  close(fds[0]);
  close(fds[1]);
}

class TerminalKeysTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(openpty(&master_, &slave_, nullptr, nullptr, nullptr), 0);
    keys_ = MakeKeySource(slave_);
  }
  void TearDown() override {
    keys_.reset();
    close(master_);
    close(slave_);
  }

  termios Mode() const {
    termios mode = {};
    tcgetattr(slave_, &mode);
    return mode;
  }
  void Type(const std::string& bytes) {
    ASSERT_EQ(write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  // Until a read has put the terminal into raw mode.
  bool WaitForRawMode() const {
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (Mode().c_lflag & ICANON) {
      if (std::chrono::steady_clock::now() > until) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
  }
  // Reads a key, with a time limit so that a read that waits for a whole line cannot hang.
  int ReadWithin(std::future<int>& key) {
    if (key.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
      Type("\n");  // lets a line-mode read return
      ADD_FAILURE() << "the key was not read at once";
    }
    return key.get();
  }

  int master_ = -1, slave_ = -1;
  std::unique_ptr<KeySource> keys_;
};

TEST_F(TerminalKeysTest, RawModeFromTheFirstReadUntilTheKeyboardGoes) {
  ASSERT_TRUE(Mode().c_lflag & ECHO);
  std::future<int> key = std::async(std::launch::async, [this] { return keys_->ReadKey(); });
  EXPECT_TRUE(WaitForRawMode());
  termios raw = Mode();
  EXPECT_FALSE(raw.c_lflag & ICANON);
  EXPECT_FALSE(raw.c_lflag & ECHO);
  EXPECT_TRUE(raw.c_lflag & ISIG) << "Ctrl-C must still be a break";
  Type("q");  // no line end: a key is read on its own
  EXPECT_EQ(ReadWithin(key), 'q');
  // Nothing was echoed by the terminal.
  pollfd ready = {master_, POLLIN, 0};
  EXPECT_EQ(poll(&ready, 1, 0), 0);
  EXPECT_FALSE(Mode().c_lflag & ECHO) << "still raw between keys";
  keys_.reset();
  EXPECT_TRUE(Mode().c_lflag & ICANON);
  EXPECT_TRUE(Mode().c_lflag & ECHO);
}

// Keys typed while the program is busy wait unseen, as in a PC's keyboard buffer: the terminal
// neither echoes them nor edits them as a line (where DEL would erase the key before it).
TEST_F(TerminalKeysTest, KeysTypedBetweenReadsAreNeitherEchoedNorEdited) {
  std::future<int> key = std::async(std::launch::async, [this] { return keys_->ReadKey(); });
  ASSERT_TRUE(WaitForRawMode());
  Type("a");
  EXPECT_EQ(ReadWithin(key), 'a');
  Type("b\x7F");  // no read is waiting
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  pollfd ready = {master_, POLLIN, 0};
  EXPECT_EQ(poll(&ready, 1, 0), 0) << "echoed";
  for (int expected : {int{'b'}, 8}) {
    key = std::async(std::launch::async, [this] { return keys_->ReadKey(); });
    EXPECT_EQ(ReadWithin(key), expected);
  }
}

TEST_F(TerminalKeysTest, ABreakWhileWaitingRestoresTheTerminal) {
  ScopedBreakHandlers handlers;
  std::promise<pthread_t> readerId;
  std::future<int> level = std::async(std::launch::async, [&] {
    readerId.set_value(pthread_self());
    try {
      keys_->ReadKey();
    } catch (const ErrorLevelStop& stop) {
      return stop.level();
    }
    return 0;
  });
  pthread_t reader = readerId.get_future().get();
  ASSERT_TRUE(WaitForRawMode());
  pthread_kill(reader, SIGINT);
  ASSERT_EQ(level.wait_for(std::chrono::seconds(5)), std::future_status::ready);
  EXPECT_EQ(level.get(), kBreakLevel);
  keys_.reset();  // as the run ends after the break
  EXPECT_TRUE(Mode().c_lflag & ECHO);
  EXPECT_TRUE(Mode().c_lflag & ICANON);
}

TEST_F(TerminalKeysTest, ALoneEscapeIsAKeyAndASequenceIsIgnored) {
  std::future<int> key = std::async(std::launch::async, [this] { return keys_->ReadKey(); });
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  Type("\x1B");
  EXPECT_EQ(ReadWithin(key), 27);
  Type("\x1B[D\r");
  key = std::async(std::launch::async, [this] { return keys_->ReadKey(); });
  EXPECT_EQ(ReadWithin(key), 13);
}

// A terminal sends UTF-8; a key is the code page 437 byte of its character, and a character that
// code page 437 lacks is no key.
TEST_F(TerminalKeysTest, UnicodeCharactersBecomeCodePage437Keys) {
  std::future<int> key = std::async(std::launch::async, [this] { return keys_->ReadKey(); });
  ASSERT_TRUE(WaitForRawMode());
  Type("\xC3\xA9\xE2\x82\xAC\xE2\x96\xA0\xC2\xA0\xA9z");  // é € ■ no-break space, a stray byte
  std::vector<int> keys = {ReadWithin(key)};
  for (int i = 0; i < 3; ++i) {
    key = std::async(std::launch::async, [this] { return keys_->ReadKey(); });
    keys.push_back(ReadWithin(key));
  }
  EXPECT_EQ(keys, (std::vector<int>{0x82, 0xFE, 0xFF, 'z'}));
}

}  // namespace
}  // namespace quorv
