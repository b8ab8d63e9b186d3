// The global settings of QUORV.CFG, one value per keyword, filled once by LoadConfiguration and
// then only read (BADDIR is the only one loading itself may clear). A configuration whose areas
// have downlinks, or a hatch, is loaded only with ADDRESS and with MAILDIR or OUTBOUND. Directory
// settings end with their separator when not empty, so file names are appended directly.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "fido/flavour.h"

namespace quorv {

// The archive kinds that have a command keyword, in the order the configuration checks them.
enum class ArchiverKeyword { kArj, kArc, kLha, kPak, kSqz, kZip, kZoo };
inline constexpr int kArchiverKeywordCount = 7;

// Without STALEDAYS, outbound TICs that have waited longer than a week are reported.
inline constexpr int32_t kDefaultStaleDays = 7;
// The largest STALEDAYS and TICWAIT taken.
inline constexpr int32_t kMaxWaitSetting = 99999;

struct Settings {
  std::string address;    // ADDRESS, as written (zone:net/node.point, optionally @domain)
  std::string mailDir;    // MAILDIR
  std::string outbound;   // OUTBOUND, a Binkley-style outbound for flow files; empty when unused
  std::string ticDir;     // TICDIR, the inbound directory
  std::string quorvDir;   // QUORV, the program's own directory
  std::string tribbsDir;  // TRIBBS
  // ARJ ARC LHA PAK SQZ ZIP ZOO, as rewritten by CheckArchiverCommand; empty when absent.
  std::array<std::string, kArchiverKeywordCount> archivers;
  bool orphan = false;                    // ORPHAN
  std::string badDir;                     // BADDIR, empty when not in use
  bool addUpload = false;                 // ADDUPLOAD
  bool overwrite = false;                 // OVERWRITE
  bool tribbs5 = false;                   // TRIBBS5
  int32_t gmt = 0;                        // GMT, hours to add to local time to get GMT
  bool gmtGiven = false;                  // a GMT line: else the TICs' stamps are UTC by TZ
  Flavour mailStatus = Flavour::kNormal;  // MAILSTATUS: never direct
  // The checks of a careful hub. A received file must have the Size and CRC of a TIC that gives a
  // CRC unless NOCRC is set; CHECKCRC asks the same of every TIC, NOCRC or not.
  bool checkCrc = false;  // CHECKCRC
  bool noCrc = false;     // NOCRC: a file that differs from its TIC is logged and tossed
  // The other two are off unless their keyword is given.
  bool skipSeen = false;  // SKIPSEEN: no file goes back to its sender or a system that has seen it
  bool secure = false;    // SECURE: a TIC must come from the area's uplink or one of its downlinks
  // The waits of a hub that runs unattended, 0 turning each off.
  int32_t staleDays = kDefaultStaleDays;  // STALEDAYS: outbound TICs older are reported per run
  int32_t ticWaitHours = 0;               // TICWAIT: an orphan younger waits for its file

  // FILEFIX: the file robot answers the netmail of downlinks that join and leave areas.
  bool fileFix = false;

  // LINKPW: a TIC may also sign with the password of the NODE line of the system it comes from.
  bool linkPw = false;
  // DUPEDAYS: the days a tossed file is remembered in QUORV.DUP, so that it is not tossed again;
  // 0 (the default) keeps no store.
  int32_t dupeDays = 0;

  std::string& Archiver(ArchiverKeyword k) { return archivers[static_cast<int>(k)]; }
  const std::string& Archiver(ArchiverKeyword k) const { return archivers[static_cast<int>(k)]; }

  // TicsDirectory's answer and the program directory it was made for: a toss asks for it many
  // times a file.
  mutable std::string ticsDirectoryKept;
  mutable std::string ticsDirectoryKeptFor;
};

// The program's two sub-directories in QUORV: WORK, the current directory while archivers extract
// descriptions, and TICS, where outbound TIC files and pass-through files wait for the mailer.
// The program directory + "WORK" / + "TICS", without a trailing separator.
std::string WorkDirectory(const Settings& settings);
std::string TicsDirectoryName(const Settings& settings);
// The program directory + "TICS" and the program directory's own separator, for joining names;
// valid until `settings` changes its program directory or goes.
const std::string& TicsDirectory(const Settings& settings);

}  // namespace quorv
