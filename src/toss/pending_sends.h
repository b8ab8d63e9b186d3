// Sends that the mailer has not made yet, of a file the toss is about to delete (a Replaces) or
// overwrite (OVERWRITE). An outbound TIC waits in TICS until the mailer has sent it, and its file
// attaches (or flow file lines) name the file by its path, which the mailer opens only when it
// sends: the file deleted, the mailer meets an attach of nothing; the file overwritten, the TIC
// goes out with the CRC of the bytes that were there before. Such a send is superseded by the new
// file, which is sent on to the area's downlinks with TICs of its own, so it is taken back: its
// attaches (the messages, or the flow file lines marked as sent) and then its TIC.
#pragma once

#include <string>

#include "config/configuration.h"
#include "distribute/outbound_tic.h"
#include "log/log_file.h"

namespace quorv {

// Takes back every send still waiting of the file `directory` + `fileName` (an area's directory,
// or TICS for a pass-through file): each outbound TIC in TICS whose File line names `fileName`
// (without regard to case) and whose Area line is an area that keeps its files in `directory`.
// Each one taken back is logged with mark '-', naming `newFile`, the file that supersedes it.
// False when one could not be taken back (logged with mark '!'): the file must then stay as it
// is, for the send that still names it.
[[nodiscard]] bool WithdrawPendingSends(LogFile& log, const Configuration& config,
                                        Outbound& outbound, const std::string& directory,
                                        const std::string& fileName, const std::string& newFile);

}  // namespace quorv
