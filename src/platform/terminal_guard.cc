#include "platform/terminal_guard.h"

#include <errno.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <vector>

namespace quorv {
namespace {

constexpr int kFatalSignals[] = {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL};
constexpr size_t kFatalCount = sizeof kFatalSignals / sizeof kFatalSignals[0];

// What the handlers give back. A record is marked kept only once it is complete, and unmarked
// before it changes, so a handler never sees half of one.
std::atomic<bool> modeKept{false};
int modeFd = -1;
termios keptMode = {};

std::atomic<bool> displayKept{false};
int displayFd = -1;
char displayBytes[64];
size_t displayLength = 0;

volatile sig_atomic_t continueCount = 0;
sig_atomic_t continueSeen = 0;

struct sigaction previousFatal[kFatalCount];
int heldFd = -1;
const char* heldBytes = nullptr;
const volatile size_t* heldLength = nullptr;
std::vector<ContinueListener*> listeners;

bool InForeground(int fd) { return tcgetpgrp(fd) == getpgrp(); }

// Async-signal-safe: write and tcsetattr only, and only where this process may touch the
// terminal (a program stopped in the background would otherwise be stopped again by the write).
void WriteFromHandler(int fd, const char* next, size_t left) {
  while (left > 0) {
    ssize_t n = write(fd, next, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    next += n;
    left -= static_cast<size_t>(n);
  }
}

void GiveBackTerminal() {
  if (displayKept.load() && InForeground(displayFd)) {
    WriteFromHandler(displayFd, displayBytes, displayLength);
  }
  if (modeKept.load() && InForeground(modeFd)) tcsetattr(modeFd, TCSANOW, &keptMode);
}

void OnStopSignal(int signalNumber) {
  int savedErrno = errno;
  GiveBackTerminal();
  // Stop now, by the signal's own action: it is held back inside this handler, so it is raised,
  // then let through, and the process stops right here until it is continued.
  struct sigaction standard = {}, ours = {};
  standard.sa_handler = SIG_DFL;
  sigemptyset(&standard.sa_mask);
  sigaction(signalNumber, &standard, &ours);
  raise(signalNumber);
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, signalNumber);
  sigprocmask(SIG_UNBLOCK, &stop, nullptr);
  // Continued (or never stopped, as a process group without a shell's job control is not): the
  // terminal is taken again as after SIGCONT, and the handler is ours again for the next Ctrl-Z.
  continueCount = continueCount + 1;
  sigaction(signalNumber, &ours, nullptr);
  errno = savedErrno;
}

void OnContinueSignal(int) { continueCount = continueCount + 1; }

void OnFatalSignal(int signalNumber, siginfo_t* info, void*) {
  // The action that was in place before ours (the default one, unless a sanitizer put its own)
  // takes over first, so a fault inside this handler cannot loop.
  for (size_t i = 0; i < kFatalCount; ++i) {
    if (kFatalSignals[i] == signalNumber) sigaction(signalNumber, &previousFatal[i], nullptr);
  }
  if (heldBytes != nullptr) WriteFromHandler(heldFd, heldBytes, *heldLength);
  GiveBackTerminal();
  // A fault comes again when the faulting instruction is resumed; a signal that was sent (kill,
  // abort) is sent again, and is acted on once this handler returns.
  if (info == nullptr || info->si_code <= 0) raise(signalNumber);
}

}  // namespace

void InstallTerminalGuards() {
  // Once: a second install would take our own handler for the one that was in place before.
  static bool installed = false;
  if (installed) return;
  installed = true;
  struct sigaction action = {};
  sigemptyset(&action.sa_mask);
  // Interrupted system calls go on: a stop is no reason for a file service to fail. A key wait
  // (poll) still returns, so that the screen is drawn again while the program waits for a key.
  action.sa_flags = SA_RESTART;
  action.sa_handler = OnStopSignal;
  sigaction(SIGTSTP, &action, nullptr);
  action.sa_handler = OnContinueSignal;
  sigaction(SIGCONT, &action, nullptr);

  struct sigaction fatal = {};
  sigemptyset(&fatal.sa_mask);
  fatal.sa_flags = SA_SIGINFO;
  fatal.sa_sigaction = OnFatalSignal;
  for (size_t i = 0; i < kFatalCount; ++i) sigaction(kFatalSignals[i], &fatal, &previousFatal[i]);
}

void RecordTerminalMode(int fd, const termios& mode) {
  modeKept.store(false);
  modeFd = fd;
  keptMode = mode;
  modeKept.store(true);
}

void ForgetTerminalMode() { modeKept.store(false); }

void RecordDisplayRestore(int fd, std::string_view bytes) {
  displayKept.store(false);
  displayFd = fd;
  displayLength = std::min(bytes.size(), sizeof displayBytes);
  std::copy_n(bytes.data(), displayLength, displayBytes);
  displayKept.store(true);
}

void ForgetDisplayRestore() { displayKept.store(false); }

void RecordHeldOutput(int fd, const char* bytes, const volatile size_t* length) {
  heldFd = fd;
  heldLength = length;
  heldBytes = bytes;
}

bool InForegroundOf(int fd) { return InForeground(fd); }

void AddContinueListener(ContinueListener* listener) { listeners.push_back(listener); }

void RemoveContinueListener(ContinueListener* listener) {
  listeners.erase(std::remove(listeners.begin(), listeners.end(), listener), listeners.end());
}

bool ContinuePending() { return continueCount != continueSeen; }

void HandleContinue() {
  if (!ContinuePending()) return;
  continueSeen = continueCount;
  for (ContinueListener* listener : std::vector<ContinueListener*>(listeners)) {
    listener->OnContinued();
  }
}

void RaiseContinueForTest() { continueCount = continueCount + 1; }

}  // namespace quorv
