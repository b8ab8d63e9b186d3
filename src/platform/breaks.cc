#include "platform/breaks.h"

#include <signal.h>

#include <atomic>

#include "platform/stop.h"

namespace quorv {
namespace {

volatile sig_atomic_t breakFlag = 0;
std::atomic<bool> checksEnabled{true};
int deferralDepth = 0;  // one thread of control: no atomics needed

void OnBreakSignal(int) { breakFlag = 1; }

}  // namespace

void InstallBreakHandlers() {
  struct sigaction action = {};
  action.sa_handler = OnBreakSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no SA_RESTART: a waiting read or wait returns with EINTR
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGHUP, &action, nullptr);
  sigaction(SIGQUIT, &action, nullptr);
  // A write past a file-size limit then fails with EFBIG (DOS 101), reported like any failed
  // write, instead of killing the process without its exit procedure.
  signal(SIGXFSZ, SIG_IGN);
}

bool BreakPending() { return breakFlag != 0; }

void CheckBreak() {
  if (breakFlag != 0 && checksEnabled.load() && deferralDepth == 0) {
    breakFlag = 0;
    StopRun(kBreakLevel);
  }
}

void SetBreakChecks(bool enabled) { checksEnabled.store(enabled); }

BreakDeferral::BreakDeferral() { ++deferralDepth; }

BreakDeferral::~BreakDeferral() { --deferralDepth; }

bool BreaksDeferred() { return deferralDepth > 0; }

void RaiseBreakForTest() { breakFlag = 1; }

void ClearBreak() { breakFlag = 0; }

}  // namespace quorv
