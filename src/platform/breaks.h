// Operator breaks. SIGINT (the stand-in for Ctrl-Break), SIGTERM, SIGHUP and SIGQUIT (Ctrl-\)
// only set a flag; the program notices it at its next console write, key read, file service or
// child wait, where CheckBreak throws the level-255 stop, so that the exit procedure runs and the
// terminal is given back. Nothing else happens inside the signal handler.
//
// Steps that belong together (placing a file and finishing its TIC; an outbound TIC with its
// messages and counter) run inside a BreakDeferral: a break that arrives meanwhile stays pending
// and is noticed at the first check after the outermost scope ends. Clean-up code (removing a
// half-made file) runs in a scope too, so it never throws in the middle of undoing something.
#pragma once

namespace quorv {

// Installs the handlers. Interrupted system calls are not restarted, so a blocking key read or
// child wait returns and the break is noticed at once.
void InstallBreakHandlers();

// True when a break arrived and has not been consumed.
bool BreakPending();

// Throws ErrorLevelStop(255) when a break is pending and checks are enabled. The pending break is
// consumed, so the stop is raised once.
void CheckBreak();

// The exit procedure turns checks off: it runs once, to its end, whatever arrives meanwhile.
void SetBreakChecks(bool enabled);

// While at least one BreakDeferral lives, CheckBreak does nothing; BreakPending still tells, so a
// long copy can give up early and undo itself cleanly. Scopes nest.
class BreakDeferral {
 public:
  BreakDeferral();
  ~BreakDeferral();
  BreakDeferral(const BreakDeferral&) = delete;
  BreakDeferral& operator=(const BreakDeferral&) = delete;
};

// True inside a BreakDeferral.
bool BreaksDeferred();

// For tests: pretend a break arrived, or forget one.
void RaiseBreakForTest();
void ClearBreak();

}  // namespace quorv
