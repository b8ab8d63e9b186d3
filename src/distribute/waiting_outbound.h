// Outbound TICs that a mailer has not sent for a long time: a downlink that stopped polling, a
// node whose mailer cannot reach it. Every outbound TIC waits in TICS until the mailer sends it
// (and deletes it: FLAGS KFS for a netmail attach, "^" in a flow file) or a newer file withdraws
// it, so the age of a TIC there is how long its send, TIC and file, has waited, whether its
// attaches are netmail messages, flow file lines or lines kept pending for a busy destination.
// Once a run, each destination whose TICs have waited longer than STALEDAYS days gets one log
// entry, so that a hub that runs unattended tells its sysop.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "config/settings.h"
#include "distribute/tic_names.h"
#include "log/log_file.h"

namespace quorv {

// The TICs of one destination that have waited too long.
struct WaitingSends {
  std::string destination;  // as the TICs' To line gives it
  int32_t count = 0;
  int64_t oldestSeconds = 0;  // the age of the oldest of them
  std::string oldestTic;      // its name, as the directory search gives it
};

// True when the name has five characters or more and its last three are exactly "TIC" or "MSG"
// (directory searches give upper-case names): what TICS holds besides pass-through files.
bool IsTicOrMsgName(std::string_view name);
// The same for a name as the directory spells it: IsTicOrMsgName of it upper-cased.
bool IsTicOrMsgNameInAnyCase(std::string_view name);

// What one reading of TICS as a toss begins gives the three parts that ask about it: the report of
// TICs that waited too long, the numbering of outbound TICs and the clean-up of sent pass-through
// files. A hub's TICS may hold tens of thousands of waiting TICs, and every reading of it costs.
struct TicsAtStart {
  bool read = false;  // TICS is there and was read
  // With STALEDAYS, the TICs older than that many days by destination, ordered by address: only
  // such a TIC is opened, and read up to its To line; one without it, or unreadable, is not counted.
  std::vector<WaitingSends> waiting;
  TicNameRanges names;           // the outbound TIC names in use, by node part
  bool holdsOtherFiles = false;  // a file that is neither a TIC nor a message
};
TicsAtStart ReadTicsAtStart(const Settings& settings);

// One entry with mark '!' per destination of `waiting` (TicsAtStart::waiting): the address, how
// many TICs, and the age and name of the oldest. Nothing with STALEDAYS 0.
void ReportWaitingSends(LogFile& log, const Settings& settings,
                        const std::vector<WaitingSends>& waiting);

// "12 days 3 hours", "1 day 0 hours": a time of waiting as the log gives it.
std::string WaitingTimeText(int64_t seconds);

}  // namespace quorv
