// Key input. Keys come from the terminal in raw mode (no echo, one key at a time, Ctrl-C still a
// break), or from standard input when it is not a terminal, so that a hatch can be scripted.
// LF alone reads as CR (CR LF as one CR), DEL (7Fh) as backspace; escape sequences of cursor and
// function keys are read whole and ignored. The end of the input while a key is awaited stops the
// run like an operator break (level 255).
#pragma once

#include <memory>
#include <string>

namespace quorv {

class KeySource {
 public:
  virtual ~KeySource() = default;
  // The next key's code (0-255). Does not return at the end of the input: throws the level-255
  // stop, as does an operator break while waiting.
  virtual int ReadKey() = 0;
};

// The keys of an open file descriptor, which stays open and owned by the caller. A terminal is put
// in raw mode (no echo, no line editing, signals kept) when the first key is awaited and stays so,
// so that keys typed ahead wait unseen, until the key source is destroyed, which restores the
// terminal's mode (at the end of the run, whatever ended it). The mode is also given back when
// the program is stopped (Ctrl-Z) or dies of a signal, and raw mode is taken again when it is
// continued, even during a wait for a key (see terminal_guard.h). A lone ESC is told from a key's
// sequence by a short wait for what follows. A terminal's UTF-8 characters become their code page
// 437 bytes (a character that code page 437 lacks is no key). Any other file is read as it is.
std::unique_ptr<KeySource> MakeKeySource(int fd);

// The keyboard of this process: the terminal when standard input is one, else standard input.
// Installs the terminal guards (terminal_guard.h), as MakeStandardRenderer does.
std::unique_ptr<KeySource> MakeStandardKeySource();

}  // namespace quorv
