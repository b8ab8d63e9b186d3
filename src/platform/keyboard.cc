#include "platform/keyboard.h"

#include <errno.h>
#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <optional>
#include <string>

#include "platform/breaks.h"
#include "platform/cp437.h"
#include "platform/renderer.h"
#include "platform/stop.h"
#include "platform/terminal_guard.h"

namespace quorv {
namespace {

constexpr int kEnd = -1;
constexpr int kBackspace = 0x08;
constexpr int kLineFeed = 0x0A;
constexpr int kCarriageReturn = 0x0D;
constexpr int kEscape = 0x1B;
constexpr int kDelete = 0x7F;

// A terminal sends a key's sequence in one go; a byte that takes longer belongs to the next key.
constexpr int kSequenceWaitMs = 50;
// A sequence that runs longer than this is not a key's; what was read of it is dropped.
constexpr int kLongestSequence = 32;

// The bytes that keys are made of.
class KeyBytes {
 public:
  virtual ~KeyBytes() = default;
  // The next byte, or kEnd at the end of the input.
  virtual int Next() = 0;
  // The next byte when it follows at once, as the rest of a key's sequence does; else kEnd.
  virtual int Following() = 0;
  // Gives back the byte just read.
  virtual void PutBack(int byte) = 0;
};

// After ESC: true when a cursor or function key's sequence followed and was read whole.
bool SkipKeySequence(KeyBytes& in) {
  int next = in.Following();
  if (next == 'O') {  // ESC O x: keypad and some function keys
    in.Following();
    return true;
  }
  if (next != '[') {
    if (next != kEnd) in.PutBack(next);
    return false;
  }
  // ESC [ parameters intermediates final; the Linux console sends F1-F5 as ESC [ [ x.
  int byte = in.Following();
  if (byte == '[') {
    in.Following();
    return true;
  }
  for (int length = 0; byte != kEnd && length < kLongestSequence; ++length) {
    if (byte >= 0x40 && byte <= 0x7E) return true;
    if (byte < 0x20 || byte > 0x3F) {
      in.PutBack(byte);  // not part of a sequence: a key of its own
      return true;
    }
    byte = in.Following();
  }
  return true;
}

// After the first byte of a UTF-8 character from a terminal: its code page 437 byte, or none when
// code page 437 lacks the character or the bytes are not UTF-8 (they are dropped).
std::optional<uint8_t> ReadUtf8Character(KeyBytes& in, int lead) {
  int length;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
  } else {
    return std::nullopt;  // a stray continuation byte, or no UTF-8 lead at all
  }
  std::string character(1, static_cast<char>(lead));
  for (int i = 1; i < length; ++i) {
    int next = in.Following();
    if (next == kEnd) return std::nullopt;
    if ((next & 0xC0) != 0x80) {
      in.PutBack(next);
      return std::nullopt;
    }
    character += static_cast<char>(next);
  }
  return Cp437HighByte(character);
}

// Terminals send UTF-8; other input is taken as code page 437 bytes, as files are.
int TranslateKey(KeyBytes& in, bool& afterCarriageReturn, bool utf8) {
  for (;;) {
    int byte = in.Next();
    if (byte == kEnd) StopRun(kBreakLevel);
    if (utf8 && byte >= 0x80) {
      afterCarriageReturn = false;
      if (std::optional<uint8_t> key = ReadUtf8Character(in, byte)) return *key;
      continue;
    }
    bool lineFeedEndsCarriageReturn = afterCarriageReturn;
    afterCarriageReturn = false;
    switch (byte) {
      case kCarriageReturn:
        afterCarriageReturn = true;
        return kCarriageReturn;
      case kLineFeed:
        if (lineFeedEndsCarriageReturn) continue;
        return kCarriageReturn;
      case kDelete:
        return kBackspace;
      case kEscape:
        if (SkipKeySequence(in)) continue;
        return kEscape;
      default:
        return byte;
    }
  }
}

// A terminal's raw mode, from the first key read until the keyboard goes. It stays on between
// reads, so that keys typed while the program works are neither echoed into its screen nor edited
// by the terminal as a line, and are read afterwards as typed.
class RawMode {
 public:
  explicit RawMode(int fd) : fd_(fd) {}
  ~RawMode() {
    if (active_) Set(saved_);
    ForgetTerminalMode();
  }
  RawMode(const RawMode&) = delete;
  RawMode& operator=(const RawMode&) = delete;

  // Again before every read and after the program was continued: a shell may have reset the
  // terminal while the program was stopped.
  void Enter() {
    if (!active_) {
      if (tcgetattr(fd_, &saved_) != 0) return;
      // A stop or a crash gives this mode back (the exit of the run does so here).
      RecordTerminalMode(fd_, saved_);
    }
    termios raw = saved_;
    // ISIG stays on, with the terminal's own keys: Ctrl-C and Ctrl-\ are still the operator's
    // breaks, and Ctrl-Z still stops the program (which gives the terminal back first).
    raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ECHONL | IEXTEN);
    raw.c_iflag &= ~static_cast<tcflag_t>(ICRNL | INLCR | IGNCR | IXON);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    if (Set(raw)) active_ = true;
  }

  bool active() const { return active_; }

 private:
  bool Set(const termios& mode) {
    int result;
    do {
      result = tcsetattr(fd_, TCSANOW, &mode);
    } while (result != 0 && errno == EINTR);
    return result == 0;
  }

  int fd_;
  termios saved_ = {};
  bool active_ = false;
};

class DescriptorKeys : public KeySource, private KeyBytes, private ContinueListener {
 public:
  explicit DescriptorKeys(int fd) : fd_(fd), terminal_(isatty(fd) != 0), raw_(fd) {
    if (terminal_) AddContinueListener(this);
  }
  ~DescriptorKeys() override {
    if (terminal_) RemoveContinueListener(this);
  }
  DescriptorKeys(const DescriptorKeys&) = delete;
  DescriptorKeys& operator=(const DescriptorKeys&) = delete;

  int ReadKey() override {
    CheckBreak();
    HandleContinue();
    if (terminal_) raw_.Enter();
    return TranslateKey(*this, afterCarriageReturn_, terminal_);
  }

 private:
  // Raw mode again after a stop, which gave the terminal back (in the foreground only: a program
  // continued in the background takes the terminal when it is brought to the foreground).
  void OnContinued() override {
    if (raw_.active() && InForegroundOf(fd_)) raw_.Enter();
  }

  int Next() override { return Read(-1); }
  int Following() override { return Read(terminal_ ? kSequenceWaitMs : -1); }
  void PutBack(int byte) override {
    if (start_ > 0) {
      buffer_[--start_] = static_cast<char>(byte);
    } else {
      buffer_.insert(buffer_.begin(), static_cast<char>(byte));
    }
  }

  // A byte, waiting at most timeoutMs for it when that is not negative; kEnd after the wait.
  int Read(int timeoutMs) {
    if (start_ < buffer_.size()) return static_cast<unsigned char>(buffer_[start_++]);
    for (;;) {
      // A prompt is seen before the key it asks for is waited for.
      FlushStandardOutput();
      if (!WaitForInput(timeoutMs)) return kEnd;
      char chunk[64];
      ssize_t n = read(fd_, chunk, sizeof chunk);
      if (n > 0) {
        buffer_.assign(chunk, static_cast<size_t>(n));
        start_ = 1;
        return static_cast<unsigned char>(chunk[0]);
      }
      if (n < 0 && errno == EINTR) {
        CheckBreak();
        continue;
      }
      return kEnd;  // the end of the input, or a terminal that hung up
    }
  }

  // Waits until the descriptor can be read (true) or the time is up (false). The break signals
  // and SIGCONT are held back from the last look at their flags until the wait has begun, so that
  // one arriving in between still ends the wait; then a break is looked for, the screen and raw
  // mode are taken again after a stop, and the wait goes on.
  bool WaitForInput(int timeoutMs) {
    sigset_t watched, old;
    sigemptyset(&watched);
    for (int number : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGCONT}) sigaddset(&watched, number);
    bool ignorePending = false;  // a break that the exit procedure does not act on
    for (;;) {
      pthread_sigmask(SIG_BLOCK, &watched, &old);
      bool pending = (!ignorePending && BreakPending()) || ContinuePending();
      int result = 0, error = 0;
      if (!pending) {
        pollfd ready = {fd_, POLLIN, 0};
        timespec limit = {timeoutMs / 1000, (timeoutMs % 1000) * 1000000L};
        result = ppoll(&ready, 1, timeoutMs < 0 ? nullptr : &limit, &old);
        error = errno;
      }
      pthread_sigmask(SIG_SETMASK, &old, nullptr);
      if (pending || (result < 0 && error == EINTR)) {
        CheckBreak();
        ignorePending = true;
        HandleContinue();
        continue;
      }
      return result != 0;  // an error is left for the read to report
    }
  }

  int fd_;
  bool terminal_;
  RawMode raw_;
  std::string buffer_;
  size_t start_ = 0;
  bool afterCarriageReturn_ = false;
};

}  // namespace

std::unique_ptr<KeySource> MakeKeySource(int fd) { return std::make_unique<DescriptorKeys>(fd); }

std::unique_ptr<KeySource> MakeStandardKeySource() {
  InstallTerminalGuards();
  return MakeKeySource(STDIN_FILENO);
}

}  // namespace quorv
