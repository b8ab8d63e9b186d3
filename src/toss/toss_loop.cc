#include "toss/toss_loop.h"

#include <optional>
#include <string>
#include <vector>

#include "config/area_list.h"
#include "describe/description_text.h"
#include "describe/extraction.h"
#include "describe/file_list.h"
#include "distribute/address.h"
#include "distribute/downlink_data.h"
#include "distribute/outbound_tic.h"
#include "log/log_file.h"
#include "platform/breaks.h"
#include "platform/file_system.h"
#include "platform/stop.h"
#include "run/error_levels.h"
#include "support/archiver_window.h"
#include "support/crc32.h"
#include "support/file_utils.h"
#include "support/text.h"
#include "toss/hub_checks.h"
#include "toss/passthru_cleanup.h"
#include "toss/placement.h"
#include "toss/tic_reader.h"
#include "toss/work_dirs.h"

namespace quorv {
namespace {

// The steps below that belong to describing, listing and distributing are each reached through
// one function here, so that the loop keeps the order in which they run.

// Reads the archive's own description (FILE_ID.DIZ or DESC.SDI, extracted into WORK inside the
// archiver window) into ctx.tic, while the file still lies in the inbound directory.
int ExtractArchiveDescription(RunContext& ctx) {
  OpenArchiverWindow(ctx.archiverWindow, ctx.console, kArchiverFrameLeft, kArchiverFrameTop,
                     kArchiverFrameRight, kArchiverFrameBottom);
  int found = ExtractDescription(ctx.console, ctx.settings,
                                 ctx.settings.ticDir + ctx.tic.ReceivedName(), ctx.tic);
  CloseArchiverWindow(ctx.archiverWindow, ctx.console);
  return found;
}

// Shapes the description for the area's file list ("Processing Description...").
void ProcessDescription(RunContext& ctx) {
  ctx.console.Write("Processing Description...");
  FormatDescription(ctx.console, ctx.tic);
}

// Enters the placed file in the area's FILES.LST, in the place of the file it replaces.
void UpdateFileList(RunContext& ctx, const AreaRecord& area) {
  const TicRecord& tic = ctx.tic;
  FileListEntry entry;
  entry.fileName = tic.file;
  entry.size = tic.size;
  entry.descLines.assign(tic.descLines.begin(), tic.descLines.begin() + tic.descLineCount);
  // Placement may set the name as the TIC wrote it; the list is matched upper-cased.
  entry.replaces = UpperCase(tic.replaces);
  entry.addUpload = ctx.settings.addUpload;
  entry.date = ctx.clock.Now();
  AddFileListEntry(area.path, ctx.settings.tribbs5, entry);
}

// Fills what every outbound TIC of the placed file carries: area tag, name, directory, CRC-32
// (read once per file: the one CHECKCRC computed, else now), area password, descriptions, origin
// address and the area's downlinks. Once per file, before its downlinks are served.
void PrepareDistribution(RunContext& ctx, const AreaRecord& area) {
  const TicRecord& tic = ctx.tic;
  DistributionJob& job = ctx.job;
  job.Clear();
  job.areaTag = tic.area;
  job.fileName = tic.file;
  job.fileDirectory = area.path == kPassThroughPath ? TicsDirectory(ctx.settings) : area.path;
  job.crcText =
      HexLong(tic.crc ? *tic.crc : FileCrc32(job.fileDirectory + job.fileName, ctx.clock));
  job.areaPassword = area.password;
  job.description = LeftChars(tic.desc, 70);
  job.longDescription = tic.descLines;
  job.longDescriptionCount = tic.descLineCount;
  job.originAddress = BeforeAt(ctx.settings.address);
  job.sendTo = area.sendTo;
}

// Writes the outbound TIC of the placed file for `destination`, with its netmail attaches. The
// TIC, its two messages and the downlink's counter are done together, a break waiting for them.
void ForwardToDownlink(RunContext& ctx, const std::string& destination) {
  ctx.job.destination = destination;
  ForwardTic(ctx);
}

// Counters of the run are signed 32-bit and wrap like them.
void AddWrapping(int32_t& counter, int32_t amount) {
  counter = static_cast<int32_t>(static_cast<uint32_t>(counter) + static_cast<uint32_t>(amount));
}

void ReportFailedRead(RunContext& ctx, TicReadStatus status, const std::string& tic) {
  Console& console = ctx.console;
  console.SetTextColour(kLightGrey);
  console.WriteLine();
  switch (status) {
    case TicReadStatus::kTooManyLines:
      console.WriteLine("Error reading TIC file " + tic + " - too many lines!");
      console.WriteLine("Quorv can only handle ticfiles with less than " +
                        std::to_string(kMaxTicLines) + " lines.");
      ctx.log.LogEntry(kMarkFailure, "Too many lines in ticfile " + tic);
      break;
    case TicReadStatus::kUnableToOpen:
      console.WriteLine("Error reading TIC file " + tic + " - unable to open!");
      ctx.log.LogEntry(kMarkFailure, "Unable to read ticfile " + tic);
      break;
    case TicReadStatus::kKeywordMissing:
      console.WriteLine("Error reading TIC file " + tic + " - keyword missing!");
      ctx.log.LogEntry(kMarkFailure, "Keyword missing in ticfile " + tic);
      break;
    case TicReadStatus::kUnsafeFileName:
      console.WriteLine("Error reading TIC file " + tic + " - unsafe file name!");
      ctx.log.LogEntry(kMarkFailure, "Unsafe file name in ticfile " + tic);
      break;
    case TicReadStatus::kTooLarge:
      console.WriteLine("Error reading TIC file " + tic + " - too large!");
      ctx.log.LogEntry(kMarkFailure, "Ticfile " + tic + " is larger than " +
                                         std::to_string(kMaxTicBytes) + " bytes");
      break;
    case TicReadStatus::kRead:
      break;
  }
  console.WriteLine();
}

void ForwardPlacedFile(RunContext& ctx, const AreaRecord& area) {
  std::string sendTo = area.sendTo;
  if (sendTo.empty()) return;
  Console& console = ctx.console;
  console.Write("Sending to:");
  if (ctx.settings.address.empty()) ctx.settings.address = "0:0/0";
  PrepareDistribution(ctx, area);
  std::optional<SeenSystems> seen;
  if (ctx.settings.skipSeen) seen.emplace(ctx.ticLines, ZoneOf(ctx.settings.address));
  for (std::string word = TakeWord(sendTo); !word.empty(); word = TakeWord(sendTo)) {
    std::string destination = TrimTrailingBlanks(BeforeAt(word));
    console.SetTextColour(kLightGrey);
    if (seen && SkipSeenDestination(ctx, *seen, destination)) continue;
    console.Write(" " + destination);
    if (!destination.empty()) ForwardToDownlink(ctx, destination);
  }
  console.WriteLine();
}

// Checks and places one file; returns whether the TIC was dealt with (a TIC refused by a check
// was not). `ticGone` is set when
// placement has already taken the TIC out of the inbound directory. From placement on, `ticWork`
// holds breaks off until the TIC's work is done: a file placed is also listed, forwarded, counted
// and its TIC deleted, or the next run would take the TIC for an orphan of a file never sent.
bool ProcessTic(RunContext& ctx, int32_t areaIndex, const fs::DirEntry& ticEntry, bool* ticGone,
                std::optional<BreakDeferral>& ticWork) {
  const AreaRecord area = *ctx.areas.ElementAt(areaIndex);
  const std::string& ticName = ticEntry.name;
  Console& console = ctx.console;
  TicRecord& tic = ctx.tic;
  if (tic.password != area.password) {
    // Neither password is written: a log is no place for secrets.
    ctx.log.LogEntry(kMarkPassword, "Passwords in " + ticName + " (A=" + tic.area + ") ");
    ctx.log.LogLine("            & " + ctx.configFileName + " (A=" + area.tag + ") don't match!");
    return false;
  }
  if (ctx.settings.secure && !AcceptSender(ctx, areaIndex, ticName)) return false;
  if (ctx.settings.checkCrc && !CheckReceivedFile(ctx, ticName)) {
    ticWork.emplace();
    SetAsideBadFile(ctx, ticEntry);
    return false;
  }

  console.SetTextColour(kWhite);
  console.Write("Checking for FILE_ID.DIZ or DESC.SDI...");
  int found = ExtractArchiveDescription(ctx);
  console.SetTextColour(kWhite);
  console.WriteLine(found == kFoundFileIdDiz ? "FILE_ID.DIZ found."
                    : found == kFoundDescSdi ? "DESC.SDI found."
                                             : "Nothing found.");

  ticWork.emplace();
  int code = PlaceFile(ctx, area, ticName, ticEntry.realName);
  if (!PlacementHandled(code)) return false;
  *ticGone = code == kPlaceDuplicateToBadDir;
  if (area.path != kPassThroughPath) {
    if (!tic.replaces.empty() && UpperCase(tic.replaces) != UpperCase(tic.file)) {
      DeleteIfExists(area.path + tic.replaces);
    }
    ProcessDescription(ctx);
    UpdateFileList(ctx, area);
  }
  if (FilePlaced(code)) {
    ForwardPlacedFile(ctx, area);
    AddWrapping(ctx.log.stats.totalFiles, 1);
    ctx.log.stats.totalBytes += tic.size;
  }
  return true;
}

// `ticEntry` names the TIC twice: as the directory search gives it (upper-cased), which the
// console and the log show, and as it is spelled on the host, which every file service of the TIC
// is given, so that two TICs whose names differ only in case stay two different files.
void TossTic(RunContext& ctx, const fs::DirEntry& ticEntry) {
  const std::string& ticName = ticEntry.name;
  Console& console = ctx.console;
  const Settings& settings = ctx.settings;
  RunStats& stats = ctx.log.stats;
  TicRecord& tic = ctx.tic;

  tic.Clear();
  TicReadStatus status = ReadTic(ctx, ticName, ticEntry.realName);
  bool readFailed = status != TicReadStatus::kRead;
  int32_t areaIndex = 0;
  bool handled = false;
  bool ticGone = false;
  std::optional<BreakDeferral> ticWork;
  if (readFailed) {
    ReportFailedRead(ctx, status, ticName);
    // The unknown-area step below still asks for the area the reader kept.
    areaIndex = LookupArea(ctx.areas, tic.area);
  } else {
    // A file a mailer renamed on arrival is no orphan.
    if (tic.orphan && settings.checkCrc) TakeRenamedFile(ctx, ticName);
    areaIndex = ShowTicSummary(ctx);
    if (!tic.orphan && areaIndex != 0) {
      handled = ProcessTic(ctx, areaIndex, ticEntry, &ticGone, ticWork);
    }
  }
  // What the tail does to the TIC and its file belongs together too.
  if (!ticWork) ticWork.emplace();

  const std::string ticPath = settings.ticDir + ticEntry.realName;
  const bool deletedOrphan = tic.orphan && settings.orphan;
  if (deletedOrphan || (handled && !readFailed && !ticGone)) {
    if (tic.orphan) console.Write("Deleting ORPHAN tic file...");
    int error = fs::RemoveFile(ticPath);
    if (tic.orphan) {
      if (error == 0) {
        AddWrapping(stats.orphans, 1);
        ctx.log.LogDeletedOrphan(ticName, tic.area, tic.file);
        console.WriteLine("Done!");
      } else {
        ctx.log.LogEntry(kMarkFailure, "Unable to delete orphan " + ticName + ErrorText(error));
        console.WriteLine("Failure!");
      }
    } else if (error != 0) {
      ctx.log.LogEntry(kMarkFailure, "Unable to delete ticfile " + ticName + ErrorText(error));
    }
  }

  if (areaIndex == 0 && !deletedOrphan) {
    AddWrapping(stats.unknownAreas, 1);
    ctx.log.LogEntry(kMarkUnknown, "Unknown area - " + tic.area);
    if (!settings.badDir.empty()) {
      // An empty name stands for a file the TIC did not name safely (or at all): there is no
      // file of its own to move.
      const bool hasFile = !tic.orphan && !tic.file.empty();
      int fileResult = 0;
      if (hasFile) {
        console.Write("  Moving bad/unknown archive....");
        fileResult = MoveToBadDir(ctx, settings.ticDir + tic.ReceivedName(), tic.file);
        console.WriteLine(MoveResultText(fileResult));
      }
      console.Write("  Moving bad/unknown TIC file....");
      int ticResult = MoveToBadDir(ctx, ticPath, ticName);
      console.WriteLine(MoveResultText(ticResult));
      if (tic.orphan && ticResult == 0) AddWrapping(stats.orphans, 1);
      // The entry names what was moved; each move that failed has its own entry.
      if (hasFile && fileResult != 0) {
        ctx.log.LogEntry(kMarkFailure, "Unable to move unknown " + FileNamePart(tic.file) + " to " +
                                           settings.badDir + ErrorText(fileResult));
      }
      if (ticResult != 0) {
        ctx.log.LogEntry(kMarkFailure, "Unable to move unknown " + ticName + " to " +
                                           settings.badDir + ErrorText(ticResult));
      }
      if (tic.orphan) {
        if (ticResult == 0) {
          ctx.log.LogLine("            Moved unknown orphan " + ticName + " to " + settings.badDir);
        }
      } else if (hasFile && fileResult == 0 && ticResult == 0) {
        ctx.log.LogLine("            Moved unknown " + FileNamePart(tic.file) + " and " + ticName +
                        " to " + settings.badDir);
      } else if (hasFile && fileResult == 0) {
        ctx.log.LogLine("            Moved unknown " + FileNamePart(tic.file) + " to " +
                        settings.badDir);
      } else if (ticResult == 0) {
        ctx.log.LogLine("            Moved unknown " + ticName + " to " + settings.badDir);
      }
    }
  }

  if (tic.orphan && !settings.orphan && !settings.badDir.empty() && areaIndex != 0) {
    console.Write("  Moving bad/unknown TIC file....");
    int result = MoveToBadDir(ctx, ticPath, ticName);
    console.WriteLine(MoveResultText(result));
    if (result == 0) {
      ctx.log.LogEntry(kMarkDeleted, "Moved orphan " + ticName + " to " + settings.badDir);
    } else {
      ctx.log.LogEntry(kMarkFailure, "Unable to move orphan " + ticName + " to " + settings.badDir +
                                         ErrorText(result));
    }
  }
}

}  // namespace

int32_t ShowTicSummary(RunContext& ctx) {
  Console& console = ctx.console;
  const TicRecord& tic = ctx.tic;
  int32_t areaIndex = LookupArea(ctx.areas, tic.area);
  const AreaRecord* area = ctx.areas.ElementAt(areaIndex);

  console.WriteLine();
  console.SetColours(kYellow, kBlack);
  console.Write(" AREA: ");
  console.SetTextColour(kLightGrey);
  console.Write(FitLeft(area != nullptr ? area->tag : "Area not found!!", ' ', 20));
  console.SetTextColour(kYellow);
  console.Write("FILENAME: ");
  console.SetTextColour(kLightGrey);
  console.Write(tic.file);
  console.SetTextColour(kYellow);
  if (tic.file.size() < 14) console.Write(std::string(14 - tic.file.size(), ' '));
  if (tic.orphan) console.Write(" Orph");
  if (!tic.replaces.empty()) console.Write(" Repl");
  if (area != nullptr && area->path == kPassThroughPath) console.Write(" Passthru");
  console.WriteLine();
  console.Write(" DESC: ");
  console.SetTextColour(kLightGrey);
  console.WriteLine(LeftChars(tic.descLines[0], 60));
  return areaIndex;
}

void RunTossLoop(RunContext& ctx) {
  Console& console = ctx.console;
  const Settings& settings = ctx.settings;

  ctx.tic.ClearDescLines();
  console.WriteLine("\xFE Deleting sent passthru files...");
  DeleteSentPassThrough(ctx);
  console.Write("\xFE Loading data on downlinks...");
  console.WriteLine(LoadDownlinks(ctx) ? "Success!" : "Unable to find/read DOWNLINK.DAT!");

  EnsureWorkDirectory(ctx);
  EnterWorkDirectory(ctx);
  EnsureTicsDirectory(ctx);
  // TICS is entered only to prove that it can be: outbound TICs and pass-through files go there.
  if (fs::ChangeDirectory(TicsDirectoryName(settings)) != 0) {
    const std::string text = "Unable to change to TICS directory!";
    console.WriteLine(text);
    ctx.log.LogEntry(kMarkFailure, text);
    StopRun(kLevelNoWorkDirectory);
  }
  // Archivers extract into the current directory.
  EnterWorkDirectory(ctx);

  // The list is taken whole first: processing moves and deletes TICs of the same directory.
  const std::vector<fs::DirEntry> tics = fs::FindFiles(settings.ticDir + "*.TIC");
  for (const fs::DirEntry& tic : tics) TossTic(ctx, tic);

  fs::ChangeDirectory(settings.quorvDir);
}

}  // namespace quorv
