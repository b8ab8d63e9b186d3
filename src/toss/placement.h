// Placing a received file: from the inbound directory into its area's directory, or into TICS for
// a pass-through area. A file of the same name already in place is replaced when OVERWRITE is on;
// otherwise the newcomer is set aside in BADDIR with its TIC. With no BADDIR it is deleted when it
// is the same file (size and CRC-32) as the one in place, and kept in the inbound when it is not.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "config/area_list.h"
#include "config/configuration.h"
#include "distribute/outbound_tic.h"
#include "log/log_file.h"
#include "platform/console.h"
#include "fido/tic_record.h"

namespace quorv {

// What PlaceFile did with the file.
enum class Placement {
  kPlaced,             // it lies in the area directory (or TICS)
  kDuplicateToBadDir,  // a duplicate: it and its TIC went to BADDIR
  kDuplicateDropped,   // a duplicate: the incoming copy, the same file as the one in place,
                       // was deleted
  kDuplicateKept,      // a different file of the name, with no BADDIR: it and its TIC wait in
                       // the inbound, logged with '!'
  kMoveFailed,         // it was not moved: it and its TIC wait in the inbound for the next run
};

struct PlaceResult {
  Placement outcome = Placement::kPlaced;
  // With kMoveFailed, the failed move's code: 100 (the destination exists) or a DOS error code.
  int moveCode = 0;

  // The TIC was dealt with (it is deleted afterwards): anything but a failed move or a kept file.
  bool Handled() const {
    return outcome != Placement::kMoveFailed && outcome != Placement::kDuplicateKept;
  }
  bool Placed() const { return outcome == Placement::kPlaced; }
  bool operator==(const PlaceResult&) const = default;
};

// Places tic.file, announced by the TIC `ticName` of the inbound directory, for `area` (taking
// it from the inbound under its ReceivedName, when a mailer renamed it), and writes its console
// lines and log entries; a failed move is logged with '!'. A placed file's Replaces is carried
// out here (DeleteReplacedFile), and the log says "Replaced" only when a file was. With OVERWRITE
// on and a file already in place, `replaces` becomes `file`; the file in place gives way only to
// a plain file that stands whole beside it, and only once the sends of it that the mailer has not
// made are taken back (otherwise the move failed with code 2, 5, a full disk's 101 or 32 for a
// send that could not be taken back, and the file in place is untouched). A file whose area
// directory is the inbound itself already lies in place: kPlaced, and nothing is moved.
// `storedName` is the TIC's own spelling in the inbound directory when it differs from `ticName`;
// a duplicate's TIC is moved to BADDIR from there (or deleted when it cannot be moved), so after
// kDuplicateToBadDir the TIC is no longer in the inbound directory. `targetExists`, when given, is
// whether the file's name stands in its area's directory, as a look at it in the same step found,
// with nothing in that directory changed since; otherwise PlaceFile looks itself.
[[nodiscard]] PlaceResult PlaceFile(Console& console, LogFile& log, const Configuration& config,
                                    Outbound& outbound, TicRecord& tic, const AreaRecord& area,
                                    std::string_view ticName, std::string_view storedName = {},
                                    std::optional<bool> targetExists = std::nullopt);

// Deletes the other file of the area that the TIC's Replaces names (none in a pass-through area,
// nor the file itself), once the sends of it that the mailer has not made are taken back; true
// when a file was deleted. A send that cannot be taken back keeps the file, logged with '!'.
bool DeleteReplacedFile(LogFile& log, const Configuration& config, Outbound& outbound,
                        const TicRecord& tic, const AreaRecord& area);

// Where a file of `area` goes: the area path, or TICS for a pass-through area; ends with its
// separator.
const std::string& PlacementDirectory(const Settings& settings, const AreaRecord& area);
// `directory` + `name`, made in one piece.
std::string JoinedPath(std::string_view directory, std::string_view name);

// Moves `source` into BADDIR as `name`; when that name is taken there, as the first free name of
// `name` with a numeric suffix (NAME.1, NAME.2, ... up to NAME.999), logged with mark '+', so that
// nothing set aside earlier is overwritten and nothing waits in the inbound for a name. 0 or the
// move's code (100 only when every suffix is taken). `stored` receives the name used.
int MoveToBadDir(LogFile& log, const Settings& settings, const std::string& source,
                 const std::string& name, std::string* stored = nullptr);

// The text that finishes a BADDIR move line: "Success!", "File already exists!!" or "Failure!".
std::string MoveResultText(int code);

// " (Error N)", for the log entry of a move or delete that failed with DOS code N.
std::string ErrorText(int code);

}  // namespace quorv
