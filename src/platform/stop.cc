/*
 * Builds the two exceptions that end a run and throws them through StopRun and FailRun.
 */
#include "platform/stop.h"

#include <utility>

#include "platform/dos_error.h"

namespace quorv {

ErrorLevelStop::ErrorLevelStop(int level, std::vector<std::string> reason, bool reasonShown)
    : level_(level),
      reason_(std::move(reason)),
      reasonShown_(reasonShown),
      text_("stopped with error level " + std::to_string(level)) {}

// FailedCallText is asked while the exception is being built, so the words are fixed before the
// stack unwinds.
RunTimeFailure::RunTimeFailure(int code)
    : code_(code), text_("run-time error " + std::to_string(code)), detail_(FailedCallText(code)) {}

void StopRun(int level) { throw ErrorLevelStop(level); }

void StopRun(int level, std::vector<std::string> reason, bool reasonShown) {
  throw ErrorLevelStop(level, std::move(reason), reasonShown);
}

void FailRun(int code) { throw RunTimeFailure(code); }

}  // namespace quorv
