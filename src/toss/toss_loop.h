// The toss loop, the program's normal mode: every inbound TIC in turn is read, matched to its area,
// checked, placed, listed and forwarded; unknown areas, orphans and unreadable TICs are reported,
// counted and set aside. A TIC that could not be dealt with stays in the inbound directory and is
// tried again by the next run.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "config/configuration.h"
#include "distribute/outbound_tic.h"
#include "log/log_file.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "support/archiver_window.h"
#include "fido/tic_record.h"

namespace quorv {

// Deletes the pass-through files that have been sent, loads DOWNLINK.DAT, makes sure WORK and TICS
// exist, then takes every *.TIC of the inbound directory from WORK. Leaves the current directory
// set to the program directory. Archivers run inside `archiverWindow`. `ticsHoldOtherFiles`, when
// given, is what a reading of TICS as the run began found: whether it holds a file that is
// neither a TIC nor a message (a pass-through file); without it the clean-up reads TICS itself.
void RunTossLoop(Console& console, LogFile& log, Clock& clock, const Configuration& config,
                 Outbound& outbound, ArchiverWindow& archiverWindow,
                 std::optional<bool> ticsHoldOtherFiles = std::nullopt);

// Looks up the area of `tic` and writes the summary lines of the TIC; returns the area, nullptr
// when none takes the tag.
const AreaRecord* ShowTicSummary(Console& console, const AreaList& areas, const TicRecord& tic);

}  // namespace quorv
