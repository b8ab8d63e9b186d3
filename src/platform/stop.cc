#include "platform/stop.h"

#include "platform/dos_error.h"

namespace quorv {

ErrorLevelStop::ErrorLevelStop(int level)
    : level_(level), text_("stopped with error level " + std::to_string(level)) {}

RunTimeFailure::RunTimeFailure(int code)
    : code_(code), text_("run-time error " + std::to_string(code)), detail_(FailedCallText(code)) {}

void StopRun(int level) { throw ErrorLevelStop(level); }

void FailRun(int code) { throw RunTimeFailure(code); }

}  // namespace quorv
