#include "toss/toss_loop.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "config/area_list.h"
#include "describe/description_text.h"
#include "describe/extraction.h"
#include "describe/file_list.h"
#include "distribute/downlink_data.h"
#include "distribute/outbound_tic.h"
#include "fido/address.h"
#include "log/log_file.h"
#include "platform/breaks.h"
#include "platform/file_system.h"
#include "platform/host_path.h"
#include "platform/stop.h"
#include "run/error_levels.h"
#include "support/archiver_window.h"
#include "support/crc32.h"
#include "support/file_utils.h"
#include "support/text.h"
#include "toss/hub_checks.h"
#include "toss/passthru_cleanup.h"
#include "toss/placement.h"
#include "toss/tic_journal.h"
#include "toss/tic_reader.h"
#include "toss/work_dirs.h"

namespace quorv {
namespace {

// The steps below that belong to describing, listing and distributing are each reached through
// one function here, so that the loop keeps the order in which they run.

// Reads the archive's own description (FILE_ID.DIZ or DESC.SDI, extracted into WORK inside the
// archiver window) into ctx.tic, from `archive`: the file in the inbound directory, or in its area
// when an interrupted run had already placed it. `open` is that file held open (closed when it
// could not be opened).
ExtractResult ExtractArchiveDescription(RunContext& ctx, const std::string& archive,
                                        fs::File& open) {
  OpenArchiverWindow(ctx.archiverWindow, ctx.console, kArchiverFrameLeft, kArchiverFrameTop,
                     kArchiverFrameRight, kArchiverFrameBottom);
  ExtractResult found =
      ExtractDescription(ctx.console, ctx.log, ctx.settings, archive, open, ctx.tic);
  CloseArchiverWindow(ctx.archiverWindow, ctx.console);
  return found;
}

// Shapes the description for the area's file list ("Processing Description...").
void ProcessDescription(RunContext& ctx) {
  ctx.console.Write("Processing Description...");
  FormatDescription(ctx.console, ctx.tic);
}

// Enters the placed file in the area's FILES.LST, in the place of the file it replaces. Work taken
// up after a kill may find the file listed already (the list was written, the step not noted): its
// entry is then written again in its own place, never a second time.
void UpdateFileList(RunContext& ctx, const AreaRecord& area, bool resumed) {
  const TicRecord& tic = ctx.tic;
  FileListEntry entry;
  entry.fileName = tic.file;
  entry.size = tic.size;
  entry.descLines.assign(tic.descLines.begin(), tic.descLines.begin() + tic.descLineCount);
  // Placement may set the name as the TIC wrote it; the list is matched upper-cased.
  entry.replaces = UpperCase(tic.replaces);
  if (resumed && FileListHasEntry(area.path, tic.file)) entry.replaces = UpperCase(tic.file);
  entry.addUpload = ctx.settings.addUpload;
  entry.date = ctx.clock.Now();
  AddFileListEntry(area.path, ctx.settings.tribbs5, entry);
}

// Fills what every outbound TIC of the placed file carries: area tag, name, directory, the file
// it replaces, CRC-32
// (read once per file: the one CHECKCRC computed, else now, from `placed` when it is open: the
// file held open since its kind was told, which its move into place has left the same file),
// area password, descriptions, origin address and the area's downlinks. Once per file, before
// its downlinks are served.
void PrepareDistribution(RunContext& ctx, const AreaRecord& area, fs::File& placed) {
  const TicRecord& tic = ctx.tic;
  DistributionJob& job = ctx.job;
  job.Clear();
  job.areaTag = tic.area;
  job.fileName = tic.file;
  job.fileDirectory = area.path == kPassThroughPath ? TicsDirectory(ctx.settings) : area.path;
  job.replaces = tic.replaces;
  // A placed file that cannot be read ends the run; the next one goes on from its record.
  job.crcText =
      HexLong(tic.crc           ? *tic.crc
              : placed.isOpen() ? FileCrc32(placed)
                                : SentFileCrc32(job.fileDirectory + job.fileName, ctx.clock));
  job.areaPassword = area.password;
  job.description = LeftChars(tic.desc, 70);
  job.longDescription = tic.descLines;
  job.longDescriptionCount = tic.descLineCount;
  job.originAddress = BeforeAt(ctx.settings.address);
  job.sendTo = area.sendTo;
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

void ForwardPlacedFile(RunContext& ctx, const AreaRecord& area, const TicJournal& journal,
                       fs::File& placed) {
  std::string sendTo = area.sendTo;
  if (sendTo.empty()) return;
  Console& console = ctx.console;
  console.Write("Sending to:");
  if (ctx.settings.address.empty()) ctx.settings.address = "0:0/0";
  PrepareDistribution(ctx, area, placed);
  std::optional<SeenSystems> seen;
  if (ctx.settings.skipSeen) seen.emplace(ctx.ticLines, ZoneOf(ctx.settings.address));
  for (std::string word = TakeWord(sendTo); !word.empty(); word = TakeWord(sendTo)) {
    std::string destination = TrimTrailingBlanks(BeforeAt(word));
    console.SetTextColour(kLightGrey);
    if (seen && SkipSeenDestination(ctx, *seen, destination)) continue;
    console.Write(" " + destination);
    if (destination.empty() || journal.Sent(destination)) continue;
    // The names of the destination's TIC and file message are noted before either is written.
    SendNotes notes;
    notes.chosen = [&](const std::string& ticPath, int32_t fileMessage) {
      NoteSending(ctx.settings.quorvDir, destination, fileMessage, ticPath);
    };
    notes.written = [&](const std::string& ticPath) {
      NoteWrote(ctx.settings.quorvDir, destination, ticPath);
    };
    ctx.job.destination = destination;
    if (const TicJournal::Send* stopped =
            journal.Interrupted(destination) ? journal.SendingTo(destination) : nullptr) {
      // Its TIC or messages may stand in the outbound already: only what is missing is made.
      if (stopped->ticPath.empty() && journal.WrittenTic(destination).empty()) {
        ctx.log.LogEntry(kMarkFailure, "Sending " + ctx.tic.file + " to " + destination +
                                           " again: the record of the stopped run names no TIC");
      }
      ResumeForwardTic(
          ctx, {stopped->ticPath, stopped->fileMessage, journal.WrittenTic(destination)}, notes);
    } else {
      ForwardTic(ctx, notes);
    }
    NoteSent(ctx.settings.quorvDir, destination);
  }
  console.WriteLine();
}

int64_t SizeOf(const std::string& path) {
  bool isDirectory = false;
  int64_t size = -1;
  fs::GetAttributes(path, &isDirectory, &size);
  return isDirectory ? -1 : size;
}

// What follows the placement of a file: its description shaped and listed, the file sent to the
// area's downlinks and counted. A duplicate that was not placed (set aside or dropped) has only
// its description shaped: it replaces nothing and is not listed, since the area still holds the
// file it duplicates. `journal` holds the steps that a stopped run had done already (none for a
// new file); `filePlaced` tells whether the file now lies in its area (or TICS), and `placed` is
// that file held open, if it is.
void FinishPlacedFile(RunContext& ctx, const AreaRecord& area, bool filePlaced,
                      const TicJournal& journal, fs::File& placed) {
  const TicRecord& tic = ctx.tic;
  const std::string& quorvDir = ctx.settings.quorvDir;
  if (area.path != kPassThroughPath) {
    // Placement deletes the file that Replaces names; a stopped run may have placed the file
    // without getting so far.
    if (filePlaced && !journal.ticName.empty()) DeleteReplacedFile(ctx, area);
    ProcessDescription(ctx);
    if (filePlaced && !journal.listed) {
      UpdateFileList(ctx, area, !journal.ticName.empty());
      NoteListed(quorvDir);
    }
  }
  if (filePlaced) {
    ForwardPlacedFile(ctx, area, journal, placed);
    AddWrapping(ctx.log.stats.totalFiles, 1);
    ctx.log.stats.totalBytes += tic.size;
  }
}

// A stopped run that had begun `pending` left this file half done: its inbound copy is gone, and
// the file lies in its area (or TICS). True when the TIC is one whose work is taken up here.
bool ResumesWork(RunContext& ctx, const AreaRecord& area, const TicJournal& pending) {
  const TicRecord& tic = ctx.tic;
  if (!tic.orphan || UpperCase(pending.area) != UpperCase(area.tag) ||
      UpperCase(pending.file) != UpperCase(tic.file)) {
    return false;
  }
  // A duplicate set aside (BADDIR, or deleted) leaves a TIC that is handled as ever.
  if (pending.duplicate && !pending.placed) return false;
  const std::string target = PlacementDirectory(ctx.settings, area) + tic.file;
  if (!FileExists(target)) {
    ctx.log.LogEntry(kMarkFailure,
                     "Unfinished: " + tic.file + " of " + pending.ticName +
                         " is neither in the inbound directory nor in " +
                         std::string(WithoutSeparator(PlacementDirectory(ctx.settings, area))));
    return false;
  }
  return true;
}

// Takes up the work on a file that a stopped run had placed (or was placing): the steps not noted
// in `pending` are done now.
void ResumeTic(RunContext& ctx, const AreaRecord& area, const TicJournal& pending,
               std::optional<BreakDeferral>& ticWork) {
  TicRecord& tic = ctx.tic;
  const std::string directory = PlacementDirectory(ctx.settings, area);
  ticWork.emplace();
  tic.orphan = false;
  tic.size = std::max<int64_t>(SizeOf(directory + tic.file), 0);
  ctx.log.LogEntry(kMarkCreated, "Resuming " + tic.file + " of " + pending.ticName +
                                     ", left unfinished by a stopped run");
  ctx.console.SetTextColour(kWhite);
  ctx.console.WriteLine("Resuming the work of a stopped run...");
  if (!pending.placed) {
    if (!tic.replaces.empty()) {
      ctx.log.LogReplacedFile(tic.area, tic.file, directory, tic.replaces, tic.size);
    } else {
      ctx.log.LogMovedFile(tic.area, tic.file, directory, tic.size);
    }
    NotePlaced(ctx.settings.quorvDir);
  }
  fs::File placed;
  if (area.path != kPassThroughPath) {
    // A file that cannot be opened is of unreadable kind: the closed file says so.
    (void)fs::File::Open(directory + tic.file, fs::File::Mode::kRead, &placed);
    ExtractArchiveDescription(ctx, directory + tic.file, placed);
  }
  FinishPlacedFile(ctx, area, true, pending, placed);
}

// Checks and places one file; returns whether the TIC was dealt with (a TIC refused by a check
// was not). `ticGone` is set when placement has already taken the TIC out of the inbound directory.
// From placement on, `ticWork` holds breaks off until the TIC's work is done: a file placed is also
// listed, forwarded, counted and its TIC deleted, or the next run would take the TIC for an orphan
// of a file never sent. A kill cannot be held off: the steps are noted in QUORV.JNL, begun here
// before the file moves. `received` is the file, held open since its TIC was read, when it could
// be opened so. `inbound` holds the inbound's TICs, of which another may announce this TIC's file.
bool ProcessTic(RunContext& ctx, int32_t areaIndex, const fs::DirEntry& ticEntry,
                const TicJournal* pending, bool* ticGone, std::optional<BreakDeferral>& ticWork,
                fs::File& received, const std::vector<fs::DirEntry>& inbound) {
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
  // Our own Path line goes only into the TICs sent on: one in an inbound TIC means that the file
  // has come round a loop, and sending it on again would keep it going round.
  if (const std::string own = OwnPathAddress(ctx.ticLines, ctx.settings.address); !own.empty()) {
    ctx.log.LogEntry(kMarkFailure, ticName +
                                       " has been here before: its Path holds this system's " +
                                       own + " (A=" + tic.area + ")");
    ticWork.emplace();
    SetAsideBadFile(ctx, ticEntry, inbound);
    return false;
  }
  const FileCheck check = FileCheckFor(ctx.settings, ctx.ticLines);
  if (check != FileCheck::kNone && !CheckReceivedFile(ctx, ticName, &received, check)) {
    ticWork.emplace();
    SetAsideBadFile(ctx, ticEntry, inbound);
    return false;
  }

  console.SetTextColour(kWhite);
  console.Write("Checking for FILE_ID.DIZ or DESC.SDI...");
  const std::string source = ctx.settings.ticDir + tic.ReceivedName();
  // Only a plain file is looked into: the open of a pipe of that name would wait for a writer.
  // Anything else is of unreadable kind: the closed file says so.
  if (!received.isOpen()) (void)fs::File::Open(source, fs::File::Mode::kReadIfPlainFile, &received);
  ExtractResult found = ExtractArchiveDescription(ctx, source, received);
  console.SetTextColour(kWhite);
  console.WriteLine(found == ExtractResult::kFileIdDiz ? "FILE_ID.DIZ found."
                    : found == ExtractResult::kDescSdi ? "DESC.SDI found."
                                                       : "Nothing found.");

  ticWork.emplace();
  const std::string target = PlacementDirectory(ctx.settings, area) + tic.file;
  if (pending != nullptr && !pending->placed && !pending->duplicate && FileExists(target) &&
      !fs::SameEntry(source, target) && SizeOf(target) == SizeOf(source)) {
    // A move between two devices copies, then deletes the source: a stopped run left both. The
    // copy in the area is whole (copies are named only then) and is that run's own.
    DeleteFile(target);
  }
  TicJournal journal;
  journal.ticName = ticEntry.realName.empty() ? ticName : ticEntry.realName;
  journal.area = area.tag;
  journal.file = tic.file;
  journal.size = tic.size;
  journal.duplicate =
      FileExists(target) && !ctx.settings.overwrite && !fs::SameEntry(source, target);
  BeginTicJournal(ctx.settings.quorvDir, journal);
  const PlaceResult placement = PlaceFile(ctx, area, ticName, ticEntry.realName);
  if (!placement.Handled()) return false;
  *ticGone = placement.outcome == Placement::kDuplicateToBadDir;
  if (placement.Placed()) NotePlaced(ctx.settings.quorvDir);
  // A stopped run that had begun this file may have left the list with its entry: with OVERWRITE
  // the area's copy is deleted before the move, and a kill there leaves its entry alone.
  TicJournal stopped;
  if (pending != nullptr) stopped.ticName = pending->ticName;
  FinishPlacedFile(ctx, area, placement.Placed(), stopped, received);
  return true;
}

// `ticEntry` names the TIC twice: as the directory search gives it (upper-cased), which the
// console and the log show, and as it is spelled on the host, which every file service of the TIC
// is given, so that two TICs whose names differ only in case stay two different files.
// `pending` is the record of the stopped run's file when this is its TIC; `inbound` holds all the
// TICs of the inbound, as the run found them.
void TossTic(RunContext& ctx, const fs::DirEntry& ticEntry, const TicJournal* pending,
             const std::vector<fs::DirEntry>& inbound) {
  const std::string& ticName = ticEntry.name;
  Console& console = ctx.console;
  const Settings& settings = ctx.settings;
  RunStats& stats = ctx.log.stats;
  TicRecord& tic = ctx.tic;

  tic.Clear();
  // The received file, held open from the look at it that the TIC's reading takes until its CRC
  // is read for the downlinks: the move into place keeps the open file.
  fs::File received;
  TicReadStatus status = ReadTic(ctx, ticName, ticEntry.realName, &received);
  bool readFailed = status != TicReadStatus::kRead;
  int32_t areaIndex = 0;
  bool handled = false;
  bool ticGone = false;
  std::optional<BreakDeferral> ticWork;
  if (readFailed) {
    // A TIC that cannot be read stays with its file, whatever area it may name: moved alone, it
    // would leave its file in the inbound with no TIC for ever.
    ReportFailedRead(ctx, status, ticName);
  } else {
    // A file a mailer renamed on arrival is no orphan.
    if (tic.orphan && FileCheckFor(settings, ctx.ticLines) == FileCheck::kEnforced) {
      TakeRenamedFile(ctx, ticName);
    }
    areaIndex = ShowTicSummary(ctx);
    if (areaIndex != 0) {
      AreaRecord area = *ctx.areas.ElementAt(areaIndex);
      if (pending != nullptr && ResumesWork(ctx, area, *pending)) {
        ResumeTic(ctx, area, *pending, ticWork);
        handled = true;
      } else if (!tic.orphan) {
        handled =
            ProcessTic(ctx, areaIndex, ticEntry, pending, &ticGone, ticWork, received, inbound);
      }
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
  // The file's own work is done (or was never begun): a TIC still here is handled as ever.
  EndTicJournal(settings.quorvDir);

  if (areaIndex == 0 && !deletedOrphan && !readFailed) {
    AddWrapping(stats.unknownAreas, 1);
    ctx.log.LogEntry(kMarkUnknown, "Unknown area - " + tic.area);
    if (!settings.badDir.empty()) {
      // An empty name stands for a file the TIC did not name safely (or at all): there is no
      // file of its own to move. A file that a TIC of a carried area announces as well is that
      // TIC's: this one goes alone.
      const bool namesFile = !tic.orphan && !tic.file.empty();
      const std::string owner = namesFile ? ClaimingTic(ctx, inbound, ticEntry) : std::string();
      const bool hasFile = namesFile && owner.empty();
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
      if (!owner.empty()) LogLeftToOwner(ctx, owner);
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
  // The file of a stopped run's record may be a pass-through file that no outbound TIC names yet.
  TicJournal pending;
  bool resuming = ReadTicJournal(settings.quorvDir, &pending);
  console.WriteLine("\xFE Deleting sent passthru files...");
  DeleteSentPassThrough(ctx, resuming ? pending.file : std::string());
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
  std::vector<fs::DirEntry> tics = fs::FindFiles(settings.ticDir + "*.TIC");
  if (resuming) {
    // The stopped run's TIC goes first: the record is kept only until the next TIC's is begun.
    auto stopped = std::find_if(tics.begin(), tics.end(), [&](const fs::DirEntry& entry) {
      return entry.realName == pending.ticName;
    });
    if (stopped == tics.end()) {
      // Its TIC is gone, so its work was done.
      EndTicJournal(settings.quorvDir);
      resuming = false;
    } else {
      std::rotate(tics.begin(), stopped, stopped + 1);
    }
  }
  for (const fs::DirEntry& tic : tics) {
    // The directories that one file's work uses are checked once for it, not at every path.
    BeginPathStep();
    TossTic(ctx, tic, resuming ? &pending : nullptr, tics);
    resuming = false;
  }
  EndPathSteps();
  CloseTicJournal(settings.quorvDir);

  // Where the run ends is a courtesy: what follows names its files by the configured paths.
  (void)fs::ChangeDirectory(settings.quorvDir);
}

}  // namespace quorv
