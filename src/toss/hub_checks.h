// The checks a careful hub makes on what it receives:
// - The file check: a received file must have the Size and the CRC-32 its TIC gives before it is
//   described or placed, so that a damaged file is never sent on under a CRC of its own; a file
//   that a mailer renamed on arrival, because a file of the same name still waited in the inbound
//   (FOO.ZI1, FOO.Z01 or FOO.ZIP.1 for FOO.ZIP), is found by its size and CRC and taken for the
//   TIC's file. Made for every TIC that gives a CRC; NOCRC turns it into a note in the log, and
//   CHECKCRC makes it for every TIC (one with a Size alone too), NOCRC or not.
// - The loop check, always made: a TIC whose Path already holds this system has come round a loop
//   and is set aside, never sent on again.
// The others are each switched on by their own keyword and never made without it:
// - SKIPSEEN: a file is not sent back to the system it came from nor to a system of its Seenby
//   lines.
// - SECURE: a TIC is taken only from the area's uplink or one of its downlinks.
// A TIC set aside takes its file along only when no other waiting TIC announces that file.
// Addresses are compared as systems (SystemOf): any domain left out, a missing point read as 0 and
// a missing zone as the zone of the own ADDRESS.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/area_list.h"
#include "config/configuration.h"
#include "fido/address.h"
#include "log/log_file.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/file_system.h"
#include "fido/tic_record.h"

namespace quorv {

// Whether `candidate` is a name that a mailer gives a received `file` whose own name is taken in
// the inbound: the same base name with an extension of the same length whose last one or two
// characters are digits instead (FOO.ZI1, FOO.Z01), or the whole name with "." and a number
// appended (FOO.ZIP.1). Names are compared without regard to case; `file` itself is none.
bool IsRenamedName(std::string_view file, std::string_view candidate);

// For a TIC whose file is missing from the inbound: takes a file there whose name IsRenamedName
// of the TIC's file, whose size is the TIC's Size (when it gives one) and whose CRC-32 is the
// TIC's CRC (which it must give), the first such in directory order. Sets `tic`'s
// receivedName, size and crc, clears its orphan flag and logs the file as received under that
// name. False when no file qualifies; `tic` is then unchanged.
bool TakeRenamedFile(LogFile& log, const Settings& settings, Clock& clock, TicRecord& tic,
                     const TicLines& lines, std::string_view ticName);

// How the received file of a TIC is held against the TIC's Size and CRC.
enum class FileCheck {
  kNone,      // not at all: the TIC gives no CRC and CHECKCRC is not set
  kEnforced,  // a file that differs is not placed
  kNoted,     // NOCRC: a file that differs is logged with '!' and tossed all the same
};
FileCheck FileCheckFor(const Settings& settings, const TicLines& lines);

// Before the file of `tic` is described or placed: compares its size with the TIC's Size and
// its CRC-32 with the TIC's CRC, each only when the TIC gives it, and writes the console line
// "Checking size and CRC..." with its result. A file that differs is looked for once more under
// a name a mailer gives it (TakeRenamedFile), since the file under the TIC's name may be another
// one of the same name; when none is found the file is bad and logged so, naming the TIC, the
// file and both values. The CRC, once computed, stays in `tic` for the outbound TICs. True when
// the file may be placed. With `received` given, the CRC is read from it when it is open (as it
// was opened, at its start), else the file opened for the CRC stays open in it (read to its end),
// so that what follows need not open it again; it is closed when the file taken is another one.
// With `check` kNoted a file that differs is logged so and taken all the same (true), with no
// look for a renamed one, and the CRC kept is its own.
bool CheckReceivedFile(Console& console, LogFile& log, const Settings& settings, Clock& clock,
                       TicRecord& tic, const TicLines& lines, std::string_view ticName,
                       fs::File* received = nullptr, FileCheck check = FileCheck::kEnforced);

// Whether another TIC of `waiting` (the inbound's TICs) than `self`, still in the inbound and of
// an area this system carries, announces the received file of `tic`: its File names the same
// entry, and its Size and CRC, each where it gives one, are the file's. The name of the first
// such TIC, empty when there is none. The other TICs are read here and only here, so that the
// cost falls on a TIC being set aside.
std::string ClaimingTic(const Configuration& config, const TicRecord& tic,
                        const std::vector<fs::DirEntry>& waiting, const fs::DirEntry& self);

// The log line that a set-aside TIC's file stays in the inbound for `owner`.
void LogLeftToOwner(LogFile& log, const Settings& settings, const TicRecord& tic,
                    const std::string& owner);

// A bad file and its TIC (`ticEntry`): moved into BADDIR (under free names when their own are
// taken there) when it is set, else left in the inbound; shown and logged either way. A file
// that another TIC of `waiting` announces (ClaimingTic) is left in the inbound for it, and the
// TIC goes alone.
void SetAsideBadFile(Console& console, LogFile& log, const Configuration& config,
                     const TicRecord& tic, const fs::DirEntry& ticEntry,
                     const std::vector<fs::DirEntry>& waiting);

// A TIC that has been here before: the address of its first Path line that names this system
// (`ownAddress`, compared as systems), as the TIC writes it; empty when none does.
std::string OwnPathAddress(const TicLines& lines, std::string_view ownAddress);
// This system's address as OwnPathAddress compares it, taken apart once for many TICs.
struct OwnSystem {
  uint16_t zone = 0;
  std::optional<FidoAddress> address;  // none, or zone 0: no system's own
};
OwnSystem OwnSystemOf(std::string_view ownAddress);
std::string OwnPathAddress(const TicLines& lines, const OwnSystem& own);

// Whether the From address of the TIC `ticName` is the uplink or one of the downlinks of `area`.
// A TIC from any other system is refused as a wrong password is, with the sender named in the log.
bool AcceptSender(LogFile& log, const Configuration& config, const TicRecord& tic,
                  const TicLines& lines, const AreaRecord& area, std::string_view ticName);

// LINKPW: whether the TIC's Pw is the password of the NODE line of the system its From line
// names (the first NODE line of that system, compared as systems), compared as an area's password
// is: upper-cased and exactly. A NODE line without a password signs nothing.
bool SignedByLink(const Configuration& config, const TicRecord& tic, const TicLines& lines);

// The systems that have seen the file of an inbound TIC: the one it came from (its From line) and
// those of its Seenby lines.
class SeenSystems {
 public:
  enum class Seen { kNot, kSender, kSeenby };

  SeenSystems(const TicLines& lines, uint16_t ownZone);
  Seen Of(std::string_view address) const;

 private:
  uint16_t ownZone_;
  std::optional<FidoAddress> sender_;
  std::vector<FidoAddress> seenBy_;
};

// When `destination` has seen the file of `tic`, writes it marked on the "Sending to:" line
// (" 1:234/6(seen)"), logs that it is not sent to, and returns true.
bool SkipSeenDestination(Console& console, LogFile& log, const TicRecord& tic,
                         const SeenSystems& seen, const std::string& destination);

}  // namespace quorv
