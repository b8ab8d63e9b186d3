// Deleting pass-through files whose forwarding is complete. A file of a pass-through area waits in
// TICS beside the outbound TICs that forward it; once the mailer has sent them all, no TIC in TICS
// names the file any more and it is deleted. Runs once at the start of every toss run, before any
// inbound TIC, so a file placed in this run survives at least until the next one.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "config/settings.h"
#include "distribute/waiting_outbound.h"  // IsTicOrMsgName
#include "log/log_file.h"
#include "platform/console.h"

namespace quorv {

// Deletes every normal file in TICS that is neither a TIC nor a message and that no outbound TIC
// there names, with a console line and a log entry for each. An outbound TIC that cannot be opened
// ends the run through the run-time failure path. `keep` (when not empty) names a file that is
// never deleted: the one a stopped run had placed and not yet sent. `holdsOtherFiles`, when given,
// says whether TICS holds any file that is neither a TIC nor a message, as a reading of it at the
// start of the run found; without it TICS is read for that.
void DeleteSentPassThrough(Console& console, LogFile& log, const Settings& settings,
                           const std::string& keep = std::string(),
                           std::optional<bool> holdsOtherFiles = std::nullopt);

// The value of the first line whose first five characters, upper-cased, are "FILE ": the rest of
// that line, untrimmed; empty when there is none. A file that cannot be opened fails the run with
// its DOS code.
std::string TicFileLine(std::string_view path);

}  // namespace quorv
