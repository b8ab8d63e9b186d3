// Reading one inbound TIC file: its raw lines into a TicLines (kept for forwarding) and the fields
// the toss loop works with into a TicRecord. The reader is tolerant in its own way: Area, Desc,
// File and From are found anywhere in a line and without regard to case, the first line that
// carries a keyword wins, a semicolon starts a comment, and the one area description line
// ("AREADESC ...") is passed over by the Desc search. Pw and Replaces, which act on this system,
// are taken only from a line whose first word they are, never from a description that mentions
// them. It is strict about the names in the file: a File value that is not a plain, safe file name
// fails the read, and an unsafe Replaces value is dropped (tic_name_check.h). Nothing is reported
// on the console here; the toss loop reports failures.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "config/settings.h"
#include "fido/tic_record.h"
#include "log/log_file.h"
#include "platform/file_system.h"

namespace quorv {

// The outcome of reading a TIC; everything but kRead is a failed read.
enum class TicReadStatus {
  kRead,
  kUnableToOpen,
  kKeywordMissing,  // no Area, Desc, File or From line
  kUnsafeFileName,  // the File value is not a plain, safe file name
  kTooLarge,        // more than kMaxTicBytes: not read at all
};

// Reads the TIC `ticName` into `lines` and `tic` (which the caller has cleared). The name
// is joined to TICDIR unless it carries a drive (second character ":") or begins with "/".
// A file that cannot be loaded leaves `file` "ERROR!!!" and the description "ERROR!! ERROR!!!";
// a parse failure keeps the fields filled before it, except that an unsafe File value is not kept
// (`file` stays empty, so that nothing downstream can use it). After a successful parse `orphan`
// says whether TICDIR + `file` is missing, and `size` is the size of the very entry that the
// lookup without regard to case resolves that name to, taken at that moment (one look), so that
// the size logged is the size of the file that is moved. `storedName` is the TIC's spelling in the
// inbound directory when it differs from `ticName` (which the console and the log show, upper-cased
// as a directory search gives it): the file is opened by that spelling, always in TICDIR, so that
// two TICs whose names differ only in case are each read once and a name with a colon is no drive.
// With `received` given, a plain file under that name is opened into it, and the open tells
// whether it is there and its size, so that what follows need not open it again.
TicReadStatus ReadTic(const Settings& settings, LogFile& log, TicLines& lines, TicRecord& tic,
                      std::string_view ticName, std::string_view storedName = {},
                      fs::File* received = nullptr);

// Reads the file into `lines`, every line of it, each cut after 255 characters. Gives
// kRead, kUnableToOpen or kTooLarge (a file of more than kMaxTicBytes, which is not read); after
// a failure the line count is 0.
TicReadStatus LoadTicLines(const Settings& settings, TicLines& lines, std::string_view ticName);

// The same for the TIC at `path` into `lines`: another TIC than the one being worked on.
TicReadStatus LoadTicLinesAt(TicLines& lines, const std::string& path);

// Fills `tic` from `lines`. Gives kRead, kKeywordMissing or kUnsafeFileName. A Replaces
// value that is not safe is dropped with a log entry naming `ticName`.
TicReadStatus ParseTic(LogFile& log, const TicLines& lines, TicRecord& tic,
                       std::string_view ticName);

}  // namespace quorv
