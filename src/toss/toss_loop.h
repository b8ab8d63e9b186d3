// The toss loop, the program's normal mode: every inbound TIC in turn is read, matched to its area,
// checked, placed, listed and forwarded; unknown areas, orphans and unreadable TICs are reported,
// counted and set aside. A TIC that could not be dealt with stays in the inbound directory and is
// tried again by the next run.
#pragma once

#include <cstdint>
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
// set to the program directory. Archivers run inside `archiverWindow`.
void RunTossLoop(Console& console, LogFile& log, Clock& clock, const Configuration& config,
                 Outbound& outbound, ArchiverWindow& archiverWindow);

// Looks up the area of `tic` and writes the summary lines of the TIC; returns the area, nullptr
// when none takes the tag.
const AreaRecord* ShowTicSummary(Console& console, const AreaList& areas, const TicRecord& tic);

}  // namespace quorv
