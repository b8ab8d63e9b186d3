#include "toss/dupe_check.h"

#include "support/crc32.h"
#include "support/file_utils.h"
#include "toss/hub_checks.h"
#include "toss/placement.h"

namespace quorv {

std::optional<uint32_t> ReceivedCrc(const Settings& settings, TicRecord& tic, fs::File& received) {
  if (tic.crc) return tic.crc;
  // Only a plain file is read: the open of a pipe of that name would wait for a writer.
  if (!received.isOpen() && fs::File::Open(settings.ticDir + tic.ReceivedName(),
                                           fs::File::Mode::kReadIfPlainFile, &received) != 0) {
    return std::nullopt;
  }
  tic.crc = FileCrc32(received);
  return tic.crc;
}

bool SetAsideDupe(Console& console, LogFile& log, const Configuration& config, const TicRecord& tic,
                  const fs::DirEntry& ticEntry, const std::vector<fs::DirEntry>& waiting,
                  const DupeEntry& seen, bool* ticGone) {
  const Settings& settings = config.settings;
  const std::string& file = tic.file;
  const std::string& ticName = ticEntry.name;
  *ticGone = false;
  console.SetTextColour(kWhite);
  console.WriteLine("Dupe of a file tossed " + DayText(seen.day) + "!");
  log.LogEntry(kMarkDeleted, "Dupe " + file + " of " + ticName + " (A=" + tic.area + "): tossed " +
                                 DayText(seen.day) + " with the same size and CRC");
  const std::string owner = ClaimingTic(config, tic, waiting, ticEntry);
  if (settings.badDir.empty()) {
    // The area has the file: the copy received again is not kept.
    if (owner.empty()) {
      console.Write("  Deleting dupe archive....");
      const int error = fs::RemoveFile(settings.ticDir + tic.ReceivedName());
      console.WriteLine(error == 0 ? "Success!" : "Failure!");
      if (error != 0) {
        log.LogEntry(kMarkFailure, "Unable to delete dupe " + file + ErrorText(error));
        return false;
      }
      log.LogLine("            Deleted dupe " + file + " and " + ticName);
    } else {
      log.LogLine("            Deleted dupe " + ticName);
      LogLeftToOwner(log, settings, tic, owner);
    }
    return true;
  }
  if (owner.empty()) {
    console.Write("  Moving dupe archive....");
    const int fileResult = MoveToBadDir(log, settings, settings.ticDir + tic.ReceivedName(), file);
    console.WriteLine(MoveResultText(fileResult));
    if (fileResult != 0) {
      // The TIC waits with its file, to be looked at again by the next run.
      log.LogEntry(kMarkFailure, "Unable to move dupe " + file + " to " + settings.badDir +
                                     ErrorText(fileResult));
      return false;
    }
  }
  console.Write("  Moving dupe TIC file....");
  const int ticResult = MoveToBadDir(log, settings, settings.ticDir + ticEntry.realName, ticName);
  console.WriteLine(MoveResultText(ticResult));
  // A TIC that cannot follow its file is deleted by the caller: alone in the inbound it would be
  // taken for an orphan.
  *ticGone = ticResult == 0;
  if (ticResult != 0) {
    log.LogEntry(kMarkFailure, "Unable to move dupe " + ticName + " to " + settings.badDir +
                                   ErrorText(ticResult));
  }
  if (!owner.empty()) {
    if (ticResult == 0) log.LogLine("            Moved dupe " + ticName + " to " + settings.badDir);
    LogLeftToOwner(log, settings, tic, owner);
  } else if (ticResult == 0) {
    log.LogLine("            Moved dupe " + file + " and " + ticName + " to " + settings.badDir);
  } else {
    log.LogLine("            Moved dupe " + file + " to " + settings.badDir);
  }
  return true;
}

}  // namespace quorv
