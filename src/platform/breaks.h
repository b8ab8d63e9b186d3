// Operator breaks. SIGINT (the stand-in for Ctrl-Break), SIGTERM and SIGHUP only set a flag; the
// program notices it at its next console write, key read, file service or child wait, where
// CheckBreak throws the level-255 stop. Nothing else happens inside the signal handler.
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

// For tests: pretend a break arrived, or forget one.
void RaiseBreakForTest();
void ClearBreak();

}  // namespace quorv
