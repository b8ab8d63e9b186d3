// The toss's side of the store of tossed files (DUPEDAYS): a received file that the store holds
// for its area is a dupe, set aside instead of placed; a file placed is remembered.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "config/configuration.h"
#include "fido/tic_record.h"
#include "log/log_file.h"
#include "platform/console.h"
#include "platform/file_system.h"
#include "toss/dupe_store.h"

namespace quorv {

// The CRC-32 of the received file of `tic`: the one the file check computed, else read now from
// `received` (held open at its start) or from the inbound, and kept in `tic` for the outbound
// TICs. Nothing when the file cannot be read.
std::optional<uint32_t> ReceivedCrc(const Settings& settings, TicRecord& tic, fs::File& received);

// A dupe of the file `seen`: its file and TIC (`ticEntry`) moved into BADDIR (under free names
// when their own are taken there), or without BADDIR deleted, since the area has the file; a file
// that another TIC of `waiting` announces is left in the inbound for it. Shown, and logged with
// mark '-'. True when the TIC is dealt with: `ticGone` then tells whether it left the inbound
// already (moved), else it is for the caller to delete. False when the file could not be moved:
// both wait in the inbound for the next run.
bool SetAsideDupe(Console& console, LogFile& log, const Configuration& config, const TicRecord& tic,
                  const fs::DirEntry& ticEntry, const std::vector<fs::DirEntry>& waiting,
                  const DupeEntry& seen, bool* ticGone);

}  // namespace quorv
