/*
 * Holds a received file against the Size and CRC its TIC gives, and settles what becomes of TIC
 * and file when they do not agree. AnnouncedFile reads the two values from the TIC's lines, and
 * the file check, the search for a renamed file and the search for another claiming TIC all
 * compare against its result. A renamed file, once found, is written into the TicRecord, whose
 * receivedName then tells later steps which name to use on disk. The remaining functions compare
 * addresses from the Path, From and Seenby lines, reduced by SystemOf with the own zone as
 * default, to find loops, unknown senders and systems that have seen the file.
 */
#include "toss/hub_checks.h"

#include <utility>

#include "fido/tic_search.h"
#include "log/log_file.h"
#include "platform/host_path.h"
#include "support/crc32.h"
#include "support/text.h"
#include "toss/placement.h"
#include "toss/tic_name_check.h"
#include "toss/tic_reader.h"

namespace quorv {
namespace {

// Empty text is no number. IsRenamedName uses this for the characters that a mailer put in or
// appended.
bool AllDigits(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// The CRC of a TIC: one to eight hexadecimal digits in either case.
std::optional<uint32_t> ParseCrc(std::string_view text) {
  // Eight digits of four bits fill the 32 bits of the result, so a longer text is refused rather
  // than having its first digits shifted out.
  if (text.empty() || text.size() > 8) return std::nullopt;
  uint32_t value = 0;
  for (char c : text) {
    const char u = UpperCaseChar(c);
    int digit = 0;
    if (u >= '0' && u <= '9') {
      digit = u - '0';
    } else if (u >= 'A' && u <= 'F') {
      digit = u - 'A' + 10;
    } else {
      return std::nullopt;
    }
    // Each digit moves the earlier ones up four bits: "1A" gives 1, then 1 * 16 + 10 = 26.
    value = value << 4 | static_cast<uint32_t>(digit);
  }
  return value;
}

// What the TIC says of its file: the values as written (empty when it gives none), and as numbers
// when they read as such. A value that does not read matches no file.
struct Announced {
  // The texts are kept beside the numbers because an empty number alone cannot tell a value left
  // out, which is not checked, from one that does not read, which must fail. The log also quotes
  // the texts.
  std::string sizeText;
  std::string crcText;
  std::optional<int64_t> size;
  std::optional<uint32_t> crc;
};

Announced AnnouncedFile(const TicLines& lines) {
  Announced announced;
  int index = 0;
  announced.sizeText = NextStartingValue(lines, "Size ", index);
  // The search starts again from the top, so the CRC line is found whether it stands before or
  // after the Size line.
  index = 0;
  announced.crcText = NextStartingValue(lines, "CRC ", index);
  int64_t size = 0;
  // A negative Size is treated like one that does not read: the text stays and the number stays
  // empty.
  if (ParseWholeNumber(announced.sizeText, &size) && size >= 0) announced.size = size;
  announced.crc = ParseCrc(announced.crcText);
  return announced;
}

bool SizeMatches(const Announced& announced, int64_t size) {
  // An empty optional equals no number, so a Size that was given but did not read fails here,
  // while a TIC without a Size passes.
  return announced.sizeText.empty() || announced.size == size;
}

// A file of the inbound that a mailer renamed, with its CRC.
struct RenamedFile {
  fs::DirEntry entry;
  uint32_t crc = 0;
};

// Only a CRC tells one file of a name from another, so a TIC without one has no renamed file.
std::optional<RenamedFile> FindRenamedFile(const Settings& settings, Clock& clock,
                                           const TicRecord& tic, const Announced& announced) {
  if (!announced.crc) return std::nullopt;
  const std::string& ticDir = settings.ticDir;
  for (fs::DirEntry& entry : fs::FindFiles(ticDir + "*.*")) {
    // Name and size come with the directory entry, so the costly reading of a whole file for its
    // CRC is left to the candidates that pass both.
    if (!IsRenamedName(tic.file, entry.realName) || !SizeMatches(announced, entry.size)) {
      continue;
    }
    const uint32_t crc = FileCrc32(ticDir + entry.realName, clock);
    if (crc == *announced.crc) return RenamedFile{std::move(entry), crc};
  }
  return std::nullopt;
}

// Makes the found file the TIC's own: size and CRC become those of the file on disk, while
// tic.file keeps the announced name. The receivedName set here is also what lets CheckReceivedFile
// pass the file without reading it again.
void TakeAsReceived(LogFile& log, TicRecord& tic, std::string_view ticName,
                    const RenamedFile& renamed) {
  tic.receivedName = renamed.entry.realName;
  tic.size = renamed.entry.size;
  tic.crc = renamed.crc;
  tic.orphan = false;
  log.LogEntry(kMarkCreated, "Received " + tic.file + " of " + std::string(ticName) + " as " +
                                 renamed.entry.name + ", a name the mailer gave it");
}

std::string ReceivedAsText(const TicRecord& tic) {
  return "Success! (received as " + UpperCase(tic.receivedName) + ")";
}

}  // namespace

void LogLeftToOwner(LogFile& log, const Settings& settings, const TicRecord& tic,
                    const std::string& owner) {
  log.LogLine("            Left " + FileNamePart(tic.ReceivedName()) + " in " + settings.ticDir +
              " for " + owner + ", which announces it");
}

OwnSystem OwnSystemOf(std::string_view ownAddress) {
  OwnSystem own;
  // The zone must be known first, as SystemOf fills it in for an address written without one.
  own.zone = ZoneOf(ownAddress);
  own.address = SystemOf(ownAddress, own.zone);
  return own;
}

std::string OwnPathAddress(const TicLines& lines, const OwnSystem& own) {
  // An address of zone 0 (none configured: "0:0/0") is no system's own.
  if (!own.address || own.address->zone == 0) return {};
  int index = 0;
  while (FindNextLineStarting(lines, "Path", index) != 0) {
    const std::string value = KeywordValue("Path", lines.Line(index));
    // Only the first word of a Path line is compared; what follows it is ignored. TakeWord
    // shortens the view, not the value, which must therefore live as long as the view is used.
    std::string_view rest = value;
    std::string first = TakeWord(rest);
    // own.address is known to hold a system here, so a word that is no address yields an empty
    // optional and does not match.
    if (SystemOf(first, own.zone) == own.address) return first;
  }
  return {};
}

std::string OwnPathAddress(const TicLines& lines, std::string_view ownAddress) {
  return OwnPathAddress(lines, OwnSystemOf(ownAddress));
}

bool IsRenamedName(std::string_view file, std::string_view candidate) {
  const std::string f = UpperCase(file);
  const std::string c = UpperCase(candidate);
  // For FOO.ZIP, the candidate foo.zip.12 has 10 characters, more than 7 + 1, begins with the
  // name, has "." at position 7 and ends in digits. "FOO.ZIP." has just 8 and fails.
  if (c.size() > f.size() + 1 && c.compare(0, f.size(), f) == 0 && c[f.size()] == '.' &&
      AllDigits(std::string_view(c).substr(f.size() + 1))) {
    return true;
  }
  const size_t dot = f.rfind('.');
  // The name itself must be ruled out here: FOO.Z01 ends in digits and would otherwise pass as a
  // renamed form of itself.
  if (dot == std::string::npos || c.size() != f.size() || c == f) return false;
  const size_t extension = f.size() - dot - 1;
  // For FOO.ZIP the dot is at 3 and the extension has 3 characters: one replaced keeps FOO.ZI
  // (FOO.ZI1), two keep FOO.Z (FOO.Z01). The bound by the extension's length keeps the dot and the
  // base name out of the replaced part, so FOO.C can become FOO.1 but nothing shorter is kept.
  for (size_t replaced = 1; replaced <= 2 && replaced <= extension; ++replaced) {
    const size_t kept = f.size() - replaced;
    if (c.compare(0, kept, f, 0, kept) == 0 && AllDigits(std::string_view(c).substr(kept))) {
      return true;
    }
  }
  return false;
}

FileCheck FileCheckFor(const Settings& settings, const TicLines& lines) {
  // CHECKCRC is tested first and so wins over NOCRC.
  if (settings.checkCrc) return FileCheck::kEnforced;
  // The text decides, not the number: a CRC that is given but does not read still calls for the
  // check, and then fails it.
  if (AnnouncedFile(lines).crcText.empty()) return FileCheck::kNone;
  return settings.noCrc ? FileCheck::kNoted : FileCheck::kEnforced;
}

bool TakeRenamedFile(LogFile& log, const Settings& settings, Clock& clock, TicRecord& tic,
                     const TicLines& lines, std::string_view ticName) {
  // tic is handed on for writing only after a file was found, which is what keeps it unchanged on
  // false.
  std::optional<RenamedFile> renamed = FindRenamedFile(settings, clock, tic, AnnouncedFile(lines));
  if (!renamed) return false;
  TakeAsReceived(log, tic, ticName, *renamed);
  return true;
}

bool CheckReceivedFile(Console& console, LogFile& log, const Settings& settings, Clock& clock,
                       TicRecord& tic, const TicLines& lines, std::string_view ticName,
                       fs::File* received, FileCheck check) {
  console.SetTextColour(kWhite);
  // The line is left open here; each way out below ends it with its result.
  console.Write("Checking size and CRC...");
  // A renamed file was taken for its size and CRC.
  if (!tic.receivedName.empty()) {
    console.WriteLine(ReceivedAsText(tic));
    return true;
  }

  const Announced announced = AnnouncedFile(lines);
  std::string difference;  // as the log tells it; empty when the file is the TIC's
  bool badSize = false;
  // The size is already known, so it goes first: a wrong size settles the matter and the file is
  // not read for its CRC.
  if (!SizeMatches(announced, tic.size)) {
    badSize = true;
    difference = "size " + std::to_string(tic.size) + ", TIC says " + announced.sizeText;
  } else if (!announced.crcText.empty()) {
    fs::File own;
    // Works on the caller's file when that is open, else on a local one, which is opened in the
    // next line and may be handed over afterwards.
    fs::File& file = received != nullptr && received->isOpen() ? *received : own;
    const bool opened = file.isOpen() || OpenForCrc(settings.ticDir + tic.file, clock, &file) == 0;
    tic.crc = opened ? FileCrc32(file) : 0;
    // tic.crc holds a value by now, so an announced CRC that did not read, being empty, differs
    // from it.
    if (announced.crc != tic.crc) {
      difference = "CRC " + HexLong(*tic.crc) + ", TIC says " + announced.crcText;
    }
    // A file tossed all the same is the one to work on.
    if ((difference.empty() || check == FileCheck::kNoted) && received != nullptr && own.isOpen()) {
      *received = std::move(own);
    }
  }
  if (difference.empty()) {
    console.WriteLine(announced.crcText.empty() ? "No CRC in the TIC." : "Success!");
    return true;
  }
  const std::string badEntry =
      "Bad file " + tic.file + " of " + std::string(ticName) + ": " + difference;
  if (check == FileCheck::kNoted) {
    // The CRC sent on is the one of the file as it is.
    console.WriteLine(badSize ? "Size mismatch! (NOCRC)" : "CRC mismatch! (NOCRC)");
    log.LogEntry(kMarkFailure, badEntry);
    log.LogLine("            Tossed all the same, as NOCRC asks");
    return true;
  }
  // A file that differs is not the one to work on, even when it is taken under a mailer's name.
  if (received != nullptr) *received = fs::File();

  // The file under the TIC's name may be another file of that name, which came first and kept
  // it, while this TIC's file waits under a name the mailer gave it.
  if (std::optional<RenamedFile> renamed = FindRenamedFile(settings, clock, tic, announced)) {
    // Size and CRC of the file that failed are replaced by those of the renamed one, so tic again
    // describes a single file.
    TakeAsReceived(log, tic, ticName, *renamed);
    console.WriteLine(ReceivedAsText(tic));
    return true;
  }
  // The CRC computed above belongs to the refused file and must not stay in tic as that of the
  // announced one.
  tic.crc.reset();
  console.WriteLine(badSize ? "Size mismatch!" : "CRC mismatch!");
  log.LogEntry(kMarkFailure, badEntry);
  return false;
}

// The comparison runs against the file on disk, by its size in tic and a CRC read here, not
// against what the refused TIC says. A waiting TIC that gives neither Size nor CRC claims the file
// by its name alone.
std::string ClaimingTic(const Configuration& config, const TicRecord& tic,
                        const std::vector<fs::DirEntry>& waiting, const fs::DirEntry& self) {
  const std::string& ticDir = config.settings.ticDir;
  const std::string file = ticDir + tic.ReceivedName();
  // The file's CRC, read once for the first TIC that gives one; none when it cannot be read. Only
  // a plain file is opened: the open of a pipe would wait for a writer.
  bool crcRead = false;
  std::optional<uint32_t> crc;
  std::string owner;
  for (const fs::DirEntry& entry : waiting) {
    // Without this the TIC being set aside could claim its own file.
    if (entry.realName == self.realName) continue;
    // A TIC that is gone (done, or set aside) claims nothing.
    TicLines lines;
    if (LoadTicLinesAt(lines, ticDir + entry.realName) != TicReadStatus::kRead) continue;
    int n = FindLineContaining(lines, "Area ", 0);
    // A TIC of an area not carried here has no use for the file, so it must not hold it back.
    if (n == 0 ||
        LookupArea(config.areas, UpperCase(KeywordValue("Area", lines.Line(n)))) == nullptr) {
      continue;
    }
    n = FindLineContaining(lines, "File ", 0);
    if (n == 0) continue;
    const std::string name = KeywordValue("File", lines.Line(n));
    // The name comes from a TIC, so it is checked before it is joined to the inbound's path.
    // SameEntry then compares directory entries instead of spelling.
    if (!IsSafeTicFileValue(name) || !fs::SameEntry(ticDir + name, file)) continue;
    const Announced announced = AnnouncedFile(lines);
    if (!SizeMatches(announced, tic.size)) continue;
    if (!announced.crcText.empty()) {
      if (!crcRead) {
        // Set before the open, so that a file that cannot be opened is not tried again for each
        // further TIC.
        crcRead = true;
        fs::File open;
        if (fs::File::Open(file, fs::File::Mode::kReadIfPlainFile, &open) == 0) {
          crc = FileCrc32(open);
        }
      }
      // The test of crc is needed on its own: two empty optionals are equal, so a file that could
      // not be read would otherwise match a TIC whose CRC does not read.
      if (!crc || announced.crc != crc) continue;
    }
    owner = entry.name;
    break;
  }
  return owner;
}

void SetAsideBadFile(Console& console, LogFile& log, const Configuration& config,
                     const TicRecord& tic, const fs::DirEntry& ticEntry,
                     const std::vector<fs::DirEntry>& waiting) {
  const Settings& settings = config.settings;
  const std::string& file = tic.file;
  const std::string& ticName = ticEntry.name;
  if (settings.badDir.empty()) {
    log.LogLine("            Left " + file + " and " + ticName + " in " + settings.ticDir);
    return;
  }
  // Asked before anything is moved, since ClaimingTic needs the file still in its place to compare
  // and read it.
  if (const std::string owner = ClaimingTic(config, tic, waiting, ticEntry); !owner.empty()) {
    console.Write("  Moving bad TIC file....");
    const int ticResult = MoveToBadDir(log, settings, settings.ticDir + ticEntry.realName, ticName);
    console.WriteLine(MoveResultText(ticResult));
    if (ticResult != 0) {
      log.LogEntry(kMarkFailure, "Unable to move bad " + ticName + " to " + settings.badDir +
                                     ErrorText(ticResult));
    } else {
      log.LogLine("            Moved bad " + ticName + " to " + settings.badDir);
    }
    LogLeftToOwner(log, settings, tic, owner);
    return;
  }
  console.Write("  Moving bad archive....");
  // The file goes before its TIC: if this move fails, both are still together in the inbound. The
  // path uses the name on disk, which for a renamed file is not tic.file.
  const int fileResult = MoveToBadDir(log, settings, settings.ticDir + tic.ReceivedName(), file);
  console.WriteLine(MoveResultText(fileResult));
  if (fileResult != 0) {
    // The TIC waits with its file, to be checked again by the next run.
    log.LogEntry(kMarkFailure,
                 "Unable to move bad " + file + " to " + settings.badDir + ErrorText(fileResult));
    return;
  }
  console.Write("  Moving bad TIC file....");
  const int ticResult = MoveToBadDir(log, settings, settings.ticDir + ticEntry.realName, ticName);
  console.WriteLine(MoveResultText(ticResult));
  if (ticResult != 0) {
    log.LogEntry(kMarkFailure,
                 "Unable to move bad " + ticName + " to " + settings.badDir + ErrorText(ticResult));
    // The file has gone by now and only the TIC stayed, so the log names the file alone as moved.
    log.LogLine("            Moved bad " + file + " to " + settings.badDir);
    return;
  }
  log.LogLine("            Moved bad " + file + " and " + ticName + " to " + settings.badDir);
}

bool SignedByLink(const Configuration& config, const TicRecord& tic, const TicLines& lines) {
  int index = 0;
  const std::optional<FidoAddress> sender =
      SystemOf(NextStartingValue(lines, "From ", index), ZoneOf(config.settings.address));
  if (!sender) return false;
  for (const NodeRecord& node : config.nodes.records()) {
    if (FidoAddress{node.zone, node.net, node.node, node.point} != *sender) continue;
    // The first NODE line of the system decides, and later ones are not tried. The test for an
    // empty password keeps a TIC without a Pw from matching a link without a password.
    return !node.password.empty() && node.password == tic.password;
  }
  return false;
}

bool AcceptSender(LogFile& log, const Configuration& config, const TicRecord& tic,
                  const TicLines& lines, const AreaRecord& area, std::string_view ticName) {
  const uint16_t zone = ZoneOf(config.settings.address);
  int index = 0;
  const std::string from = NextStartingValue(lines, "From ", index);
  // A From that is missing or is no address skips the comparisons and falls through to the
  // refusal.
  if (const std::optional<FidoAddress> sender = SystemOf(from, zone)) {
    if (SystemOf(area.uplink, zone) == sender) return true;
    // A copy, because TakeWord takes the words out of the string it is given and the area's own
    // list must stay whole.
    std::string sendTo = area.sendTo;
    for (std::string word = TakeWord(sendTo); !word.empty(); word = TakeWord(sendTo)) {
      if (SystemOf(word, zone) == sender) return true;
    }
  }
  log.LogEntry(kMarkPassword, "Sender " + (from.empty() ? std::string("(none)") : from) + " of " +
                                  std::string(ticName) + " (A=" + tic.area + ")");
  log.LogLine("            is neither uplink nor downlink in " + ShownPath(config.fileName) +
              " (A=" + area.tag + ")!");
  return false;
}

SeenSystems::SeenSystems(const TicLines& lines, uint16_t ownZone) : ownZone_(ownZone) {
  int index = 0;
  sender_ = SystemOf(NextStartingValue(lines, "From ", index), ownZone);
  // The Seenby lines that forwarding copies: "Seenby " first, then "Seenby" on.
  index = 0;
  std::string_view keyword = "Seenby ";
  while (FindNextLineStarting(lines, keyword, index) != 0) {
    std::string value = KeywordValue(keyword, lines.Line(index));
    // One line may name several systems; words that are no address are passed over.
    for (std::string word = TakeWord(value); !word.empty(); word = TakeWord(value)) {
      if (std::optional<FidoAddress> system = SystemOf(word, ownZone)) seenBy_.push_back(*system);
    }
    keyword = "Seenby";
  }
}

SeenSystems::Seen SeenSystems::Of(std::string_view address) const {
  const std::optional<FidoAddress> system = SystemOf(address, ownZone_);
  // Must come before the next test: an unreadable address and a TIC without a usable From are both
  // empty optionals and would compare as equal.
  if (!system) return Seen::kNot;
  // The sender is tested first, so a system that also stands in the Seenby lines is logged as the
  // sender.
  if (system == sender_) return Seen::kSender;
  for (const FidoAddress& seen : seenBy_) {
    if (seen == *system) return Seen::kSeenby;
  }
  return Seen::kNot;
}

bool SkipSeenDestination(Console& console, LogFile& log, const TicRecord& tic,
                         const SeenSystems& seen, const std::string& destination) {
  const SeenSystems::Seen how = seen.Of(destination);
  // Returns before console and log are touched, so a destination still to be served leaves no
  // trace here.
  if (how == SeenSystems::Seen::kNot) return false;
  console.SetTextColour(kDarkGrey);
  console.Write(" " + destination + "(seen)");
  log.LogEntry(kMarkDeleted,
               "Not sending " + tic.file + " to " + destination +
                   (how == SeenSystems::Seen::kSender ? ", its sender" : ", in its Seenby lines") +
                   " (A=" + tic.area + ")");
  return true;
}

}  // namespace quorv
