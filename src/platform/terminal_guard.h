// The terminal is always given back whole. The keyboard's raw mode and the terminal renderer's
// display modes (no wrapping, a colour set) are recorded here as they are taken, so that:
// - at Ctrl-Z (SIGTSTP) the terminal is given back before the program stops, and when it is
//   continued (SIGCONT) the keyboard takes raw mode again and the screen is drawn anew from the
//   model, at the next key wait or console write;
// - a fatal signal (SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL) gives the terminal back before the
//   signal takes its course, so that even a crash leaves the shell a usable terminal.
// The handlers only set a flag, or write the bytes and set the mode recorded beforehand (write and
// tcsetattr); all the rest happens in the program's own flow. The breaks (SIGINT, SIGTERM, SIGHUP,
// SIGQUIT) are not handled here: they end the run through the exit procedure (breaks.h).
#pragma once

#include <string_view>

struct termios;

namespace quorv {

// Installs the handlers of SIGTSTP, SIGCONT and the fatal signals; later calls do nothing.
void InstallTerminalGuards();

// The mode that gives the keyboard's terminal `fd` back, recorded before raw mode is set; forgotten
// once the keyboard has given it back itself.
void RecordTerminalMode(int fd, const termios& mode);
void ForgetTerminalMode();

// The bytes that give the display's modes back (colours, wrapping, a cursor below the screen),
// written to `fd`; at most 64 bytes. Forgotten once the renderer has finished.
void RecordDisplayRestore(int fd, std::string_view bytes);
void ForgetDisplayRestore();

// Output held back for `fd`: the `*length` bytes at `bytes`, written by the handler of a fatal
// signal before anything else, so that a crash loses none of it.
void RecordHeldOutput(int fd, const char* bytes, const volatile size_t* length);

// True when this process is in the foreground of terminal `fd`, where it may set the terminal's
// mode and draw on it.
bool InForegroundOf(int fd);

// What must be done again after the program was stopped and continued. Listeners are not owned.
class ContinueListener {
 public:
  virtual void OnContinued() = 0;

 protected:
  ~ContinueListener() = default;
};
void AddContinueListener(ContinueListener* listener);
void RemoveContinueListener(ContinueListener* listener);

// True when the program was continued and the listeners have not yet heard of it.
bool ContinuePending();
// Tells every listener once when the program was continued since the last call.
void HandleContinue();

// For tests: as if the program had been stopped and continued.
void RaiseContinueForTest();

}  // namespace quorv
