#include "toss/toss_loop.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "config/area_list.h"
#include "describe/announcement.h"
#include "describe/description_text.h"
#include "describe/extraction.h"
#include "describe/file_list.h"
#include "distribute/outbound_tic.h"
#include "fido/address.h"
#include "log/log_file.h"
#include "platform/ascii_case.h"
#include "platform/breaks.h"
#include "platform/error_levels.h"
#include "platform/file_system.h"
#include "platform/host_path.h"
#include "platform/stop.h"
#include "support/archiver_window.h"
#include "support/crc32.h"
#include "support/file_utils.h"
#include "support/text.h"
#include "toss/dupe_check.h"
#include "toss/dupe_store.h"
#include "toss/hub_checks.h"
#include "toss/orphan_wait.h"
#include "toss/passthru_cleanup.h"
#include "toss/placement.h"
#include "toss/tic_journal.h"
#include "toss/tic_reader.h"
#include "toss/work_dirs.h"

namespace quorv {
namespace {

// What the toss of the inbound works with, each part owned by the caller.
struct Toss {
  Console& console;
  LogFile& log;
  Clock& clock;
  const Configuration& config;
  Outbound& outbound;
  ArchiverWindow& archiverWindow;
  OwnSystem own;                           // this system's address, taken apart
  DupeStore* dupes = nullptr;              // the files tossed before, with DUPEDAYS
  Announcements* announcements = nullptr;  // the new files of areas with ANNOUNCE
};

// The steps below that belong to describing, listing and distributing are each reached through
// one function here, so that the loop keeps the order in which they run.

// Reads the archive's own description (FILE_ID.DIZ or DESC.SDI, extracted into WORK inside the
// archiver window) into `description`, from `archive`: the file in the inbound directory, or in
// its area when an interrupted run had already placed it. `open` is that file held open (closed
// when it could not be opened).
ExtractResult ExtractArchiveDescription(Toss& toss, Description& description,
                                        const std::string& archive, fs::File& open,
                                        const std::string& ticName) {
  OpenArchiverWindow(toss.archiverWindow, toss.console, kArchiverFrameLeft, kArchiverFrameTop,
                     kArchiverFrameRight, kArchiverFrameBottom);
  ExtractResult found = ExtractDescription(toss.console, toss.log, toss.config.settings, archive,
                                           open, description, {}, ticName);
  CloseArchiverWindow(toss.archiverWindow, toss.console);
  return found;
}

// Shapes the description for the area's file list ("Processing Description...").
void ProcessDescription(Toss& toss, Description& description) {
  toss.console.Write("Processing Description...");
  FormatDescription(toss.console, description);
}

// Enters the placed file in the area's FILES.LST, in the place of the file it replaces. Work taken
// up after a kill may find the file listed already (the list was written, the step not noted): its
// entry is then written again in its own place, never a second time.
void UpdateFileList(Toss& toss, const TicRecord& tic, const AreaRecord& area, bool resumed) {
  FileListEntry entry;
  entry.fileName = tic.file;
  entry.size = tic.size;
  entry.description = tic.description;
  // Placement may set the name as the TIC wrote it; the list is matched upper-cased.
  entry.replaces = UpperCase(tic.replaces);
  if (resumed && FileListHasEntry(area.path, tic.file)) entry.replaces = UpperCase(tic.file);
  entry.addUpload = toss.config.settings.addUpload;
  entry.date = toss.clock.Now();
  AddFileListEntry(area.path, toss.config.settings.tribbs5, entry);
}

// Fills what every outbound TIC of the placed file carries: area tag, name, directory, the file
// it replaces, CRC-32
// (read once per file: the one CHECKCRC computed, else now, from `placed` when it is open: the
// file held open since its kind was told, which its move into place has left the same file),
// area password, descriptions, origin address and the area's downlinks. Once per file, before
// its downlinks are served.
DistributionJob PrepareDistribution(Toss& toss, const TicRecord& tic, const AreaRecord& area,
                                    fs::File& placed) {
  DistributionJob job;
  job.areaTag = tic.area;
  job.fileName = tic.file;
  job.fileDirectory =
      area.path == kPassThroughPath ? TicsDirectory(toss.config.settings) : area.path;
  job.replaces = tic.replaces;
  // A placed file that cannot be read ends the run; the next one goes on from its record.
  job.crcText =
      HexLong(tic.crc           ? *tic.crc
              : placed.isOpen() ? FileCrc32(placed)
                                : SentFileCrc32(job.fileDirectory + job.fileName, toss.clock));
  KnowFileFacts(job, placed, !toss.config.settings.gmtGiven);
  job.areaPassword = area.password;
  job.description = tic.description;
  // Cut in place: the copy's own room holds it.
  constexpr size_t kDescWidth = 70;
  if (job.description.desc.size() > kDescWidth) job.description.desc.resize(kDescWidth);
  job.originAddress = BeforeAt(toss.config.settings.address);
  job.sendTo = area.sendTo;
  return job;
}

// Counters of the run are signed 32-bit and wrap like them.
void AddWrapping(int32_t& counter, int32_t amount) {
  counter = static_cast<int32_t>(static_cast<uint32_t>(counter) + static_cast<uint32_t>(amount));
}

void ReportFailedRead(Toss& toss, TicReadStatus status, const std::string& tic) {
  Console& console = toss.console;
  console.SetTextColour(kLightGrey);
  console.WriteLine();
  switch (status) {
    case TicReadStatus::kUnableToOpen:
      console.WriteLine("Error reading TIC file " + tic + " - unable to open!");
      toss.log.LogEntry(kMarkFailure, "Unable to read ticfile " + tic);
      break;
    case TicReadStatus::kKeywordMissing:
      console.WriteLine("Error reading TIC file " + tic + " - keyword missing!");
      toss.log.LogEntry(kMarkFailure, "Keyword missing in ticfile " + tic);
      break;
    case TicReadStatus::kUnsafeFileName:
      console.WriteLine("Error reading TIC file " + tic + " - unsafe file name!");
      toss.log.LogEntry(kMarkFailure, "Unsafe file name in ticfile " + tic);
      break;
    case TicReadStatus::kTooLarge:
      console.WriteLine("Error reading TIC file " + tic + " - too large!");
      toss.log.LogEntry(kMarkFailure, "Ticfile " + tic + " is larger than " +
                                          std::to_string(kMaxTicBytes) + " bytes");
      break;
    case TicReadStatus::kRead:
      break;
  }
  console.WriteLine();
}

// Takes the next word off the front of the SENDTO list `list` into `destination`: upper-cased and
// without its domain ("@fidonet"), which may leave it empty. False at the end of the list.
bool TakeDestination(std::string_view& list, std::string& destination) {
  const std::string_view word = TakeWordView(list);
  if (word.empty()) return false;
  const std::string_view system = word.substr(0, word.find('@'));
  destination.resize(system.size());
  for (size_t i = 0; i < system.size(); ++i) destination[i] = UpperCaseChar(system[i]);
  return true;
}

// The destinations of the area that a file is sent to, in SENDTO order: those neither empty nor,
// with SKIPSEEN, systems that have seen it.
std::vector<std::string> SendDestinations(const Toss& toss, const TicLines& lines,
                                          const AreaRecord& area) {
  std::vector<std::string> destinations;
  std::optional<SeenSystems> seen;
  if (toss.config.settings.skipSeen) seen.emplace(lines, ZoneOf(toss.config.settings.address));
  std::string_view sendTo = area.sendTo;
  destinations.reserve(static_cast<size_t>(std::count(sendTo.begin(), sendTo.end(), ' ')) + 1);
  for (std::string destination; TakeDestination(sendTo, destination);) {
    if (destination.empty() || (seen && seen->Of(destination) != SeenSystems::Seen::kNot)) continue;
    destinations.push_back(std::move(destination));
  }
  return destinations;
}

// Sends a newly placed file to the destinations of `plan`, whose names the record of the file
// under way holds: every TIC first, none of which a mailer sends without its messages, then one
// note that all of them stand under their names, then the messages (or flow lines). A stopped run
// is so taken up from the record alone: before the note no message was made, after it a TIC that
// is gone was sent by the mailer.
void SendPlanned(Toss& toss, const TicRecord& tic, const TicLines& lines, const AreaRecord& area,
                 std::vector<PlannedSend>& plan, fs::File& placed) {
  std::string_view sendTo = area.sendTo;
  if (sendTo.empty()) return;
  Console& console = toss.console;
  const std::string& quorvDir = toss.config.settings.quorvDir;
  console.Write("Sending to:");
  DistributionJob job = PrepareDistribution(toss, tic, area, placed);
  std::optional<SeenSystems> seen;
  if (toss.config.settings.skipSeen) seen.emplace(lines, ZoneOf(toss.config.settings.address));
  size_t next = 0;
  ForwardText text;
  for (std::string destination; TakeDestination(sendTo, destination);) {
    console.SetTextColour(kLightGrey);
    if (seen && SkipSeenDestination(console, toss.log, tic, *seen, destination)) continue;
    console.Write(" " + destination);
    if (destination.empty() || next == plan.size()) continue;
    PlannedSend& send = plan[next++];
    toss.outbound.WritePlannedTic(job, lines, send, [&](const std::string& ticPath, int32_t n) {
      NoteSending(quorvDir, send.destination, n, ticPath);
    }, text);
  }
  NoteWroteAll(quorvDir, plan);
  for (const PlannedSend& send : plan) toss.outbound.SendPlannedAttaches(job, send);
  console.WriteLine();
}

void ForwardPlacedFile(Toss& toss, const TicRecord& tic, const TicLines& lines,
                       const AreaRecord& area, const TicJournal& journal, fs::File& placed) {
  std::string_view sendTo = area.sendTo;
  if (sendTo.empty()) return;
  Console& console = toss.console;
  console.Write("Sending to:");
  DistributionJob job = PrepareDistribution(toss, tic, area, placed);
  std::optional<SeenSystems> seen;
  if (toss.config.settings.skipSeen) seen.emplace(lines, ZoneOf(toss.config.settings.address));
  for (std::string destination; TakeDestination(sendTo, destination);) {
    console.SetTextColour(kLightGrey);
    if (seen && SkipSeenDestination(console, toss.log, tic, *seen, destination)) continue;
    console.Write(" " + destination);
    if (destination.empty() || journal.Sent(destination)) continue;
    // The names of the destination's TIC and file message are noted before either is written.
    SendNotes notes;
    notes.chosen = [&](const std::string& ticPath, int32_t fileMessage) {
      NoteSending(toss.config.settings.quorvDir, destination, fileMessage, ticPath);
    };
    notes.written = [&](const std::string& ticPath) {
      NoteWrote(toss.config.settings.quorvDir, destination, ticPath);
    };
    job.destination = destination;
    if (const TicJournal::Send* stopped =
            journal.Interrupted(destination) ? journal.SendingTo(destination) : nullptr) {
      // Its TIC or messages may stand in the outbound already: only what is missing is made.
      if (stopped->ticPath.empty() && journal.WrittenTic(destination).empty()) {
        toss.log.LogEntry(kMarkFailure, "Sending " + tic.file + " to " + destination +
                                            " again: the record of the stopped run names no TIC");
      }
      toss.outbound.ResumeForwardTic(
          job, lines, {stopped->ticPath, stopped->fileMessage, journal.WrittenTic(destination)},
          notes);
    } else {
      toss.outbound.ForwardTic(job, lines, notes);
    }
    NoteSent(toss.config.settings.quorvDir, destination);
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
void FinishPlacedFile(Toss& toss, TicRecord& tic, const TicLines& lines, const AreaRecord& area,
                      bool filePlaced, const TicJournal& journal, fs::File& placed,
                      std::vector<PlannedSend>* plan = nullptr) {
  const std::string& quorvDir = toss.config.settings.quorvDir;
  if (area.path != kPassThroughPath) {
    // Placement deletes the file that Replaces names; a stopped run may have placed the file
    // without getting so far.
    if (filePlaced && !journal.ticName.empty())
      DeleteReplacedFile(toss.log, toss.config, toss.outbound, tic, area);
    ProcessDescription(toss, tic.description);
    if (filePlaced && !journal.listed) {
      UpdateFileList(toss, tic, area, !journal.ticName.empty());
      // A new file's entry needs no note: the run that takes its work up finds it in the list.
      if (plan == nullptr) NoteListed(quorvDir);
    }
  }
  if (filePlaced && !area.announce.empty()) {
    // Shaped as the file list holds it; a pass-through area has no list that shaped it.
    Description shown = tic.description;
    if (area.path == kPassThroughPath) ShapeDescriptionLines(shown);
    toss.announcements->Add(area.announce, tic.area, {tic.file, tic.size, shown.Lines()});
  }
  if (filePlaced) {
    if (plan != nullptr) {
      SendPlanned(toss, tic, lines, area, *plan, placed);
    } else {
      ForwardPlacedFile(toss, tic, lines, area, journal, placed);
    }
    AddWrapping(toss.log.stats.totalFiles, 1);
    toss.log.stats.totalBytes += tic.size;
  }
}

// A stopped run that had begun `pending` left this file half done: its inbound copy is gone, and
// the file lies in its area (or TICS). True when the TIC is one whose work is taken up here.
bool ResumesWork(Toss& toss, const TicRecord& tic, const AreaRecord& area,
                 const TicJournal& pending) {
  if (!tic.orphan || UpperCase(pending.area) != UpperCase(area.tag) ||
      UpperCase(pending.file) != UpperCase(tic.file)) {
    return false;
  }
  // A duplicate set aside (BADDIR, or deleted) leaves a TIC that is handled as ever; one kept in
  // the inbound is no orphan and never comes here.
  if (pending.duplicate && !pending.placed) return false;
  const std::string target = PlacementDirectory(toss.config.settings, area) + tic.file;
  if (!FileExists(target)) {
    toss.log.LogEntry(kMarkFailure, "Unfinished: " + tic.file + " of " + pending.ticName +
                                        " is neither in the inbound directory nor in " +
                                        std::string(WithoutSeparator(ShownPath(
                                            PlacementDirectory(toss.config.settings, area)))));
    return false;
  }
  return true;
}

// Takes up the work on a file that a stopped run had placed (or was placing): the steps not noted
// in `pending` are done now.
void ResumeTic(Toss& toss, TicRecord& tic, const TicLines& lines, const AreaRecord& area,
               const TicJournal& pending, std::optional<BreakDeferral>& ticWork) {
  const std::string directory = PlacementDirectory(toss.config.settings, area);
  ticWork.emplace();
  tic.orphan = false;
  tic.size = std::max<int64_t>(SizeOf(directory + tic.file), 0);
  toss.log.LogEntry(kMarkCreated, "Resuming " + tic.file + " of " + pending.ticName +
                                      ", left unfinished by a stopped run");
  toss.console.SetTextColour(kWhite);
  toss.console.WriteLine("Resuming the work of a stopped run...");
  if (!pending.placed) {
    if (!tic.replaces.empty()) {
      toss.log.LogReplacedFile(tic.area, tic.file, directory, tic.replaces, tic.size);
    } else {
      toss.log.LogMovedFile(tic.area, tic.file, directory, tic.size);
    }
    NotePlaced(toss.config.settings.quorvDir);
  }
  if (toss.dupes != nullptr) {
    // Remembered again when the stopped run had got so far: the store keeps a file once.
    fs::File file;
    if (OpenForCrc(directory + tic.file, toss.clock, &file) == 0) {
      tic.crc = FileCrc32(file);
      toss.dupes->Remember(tic.area, tic.file, tic.size, *tic.crc, toss.clock.Now());
    }
  }
  fs::File placed;
  if (area.path != kPassThroughPath) {
    // A file that cannot be opened is of unreadable kind: the closed file says so.
    (void)fs::File::Open(directory + tic.file, fs::File::Mode::kRead, &placed);
    ExtractArchiveDescription(toss, tic.description, directory + tic.file, placed, pending.ticName);
  }
  FinishPlacedFile(toss, tic, lines, area, true, pending, placed);
}

// Checks and places one file; returns whether the TIC was dealt with (a TIC refused by a check
// was not). `ticGone` is set when placement has already taken the TIC out of the inbound directory.
// From placement on, `ticWork` holds breaks off until the TIC's work is done: a file placed is also
// listed, forwarded, counted and its TIC deleted, or the next run would take the TIC for an orphan
// of a file never sent. A kill cannot be held off: the steps are noted in QUORV.JNL, begun here
// before the file moves. `received` is the file, held open since its TIC was read, when it could
// be opened so. `inbound` holds the inbound's TICs, of which another may announce this TIC's file.
bool ProcessTic(Toss& toss, TicRecord& tic, const TicLines& lines, const AreaRecord& area,
                const fs::DirEntry& ticEntry, const TicJournal* pending, bool* ticGone,
                std::optional<BreakDeferral>& ticWork, fs::File& received,
                const std::vector<fs::DirEntry>& inbound) {
  const std::string& ticName = ticEntry.name;
  Console& console = toss.console;
  if (tic.password != area.password &&
      !(toss.config.settings.linkPw && SignedByLink(toss.config, tic, lines))) {
    // Neither password is written: a log is no place for secrets.
    toss.log.LogEntry(kMarkPassword, "Passwords in " + ticName + " (A=" + tic.area + ") ");
    toss.log.LogLine("            & " + ShownPath(toss.config.fileName) + " (A=" + area.tag +
                     ") don't match!");
    return false;
  }
  if (toss.config.settings.secure &&
      !AcceptSender(toss.log, toss.config, tic, lines, area, ticName))
    return false;
  // Our own Path line goes only into the TICs sent on: one in an inbound TIC means that the file
  // has come round a loop, and sending it on again would keep it going round.
  if (const std::string own = OwnPathAddress(lines, toss.own); !own.empty()) {
    toss.log.LogEntry(kMarkFailure, ticName +
                                        " has been here before: its Path holds this system's " +
                                        own + " (A=" + tic.area + ")");
    ticWork.emplace();
    SetAsideBadFile(console, toss.log, toss.config, tic, ticEntry, inbound);
    return false;
  }
  const FileCheck check = FileCheckFor(toss.config.settings, lines);
  if (check != FileCheck::kNone &&
      !CheckReceivedFile(console, toss.log, toss.config.settings, toss.clock, tic, lines, ticName,
                         &received, check)) {
    ticWork.emplace();
    SetAsideBadFile(console, toss.log, toss.config, tic, ticEntry, inbound);
    return false;
  }

  // DUPEDAYS: a file tossed before goes no further. The stopped run's own TIC is none: its file
  // may have been remembered just before the kill.
  std::optional<uint32_t> crc;
  if (toss.dupes != nullptr) {
    crc = ReceivedCrc(toss.config.settings, tic, received);
    if (const DupeEntry* seen = crc && pending == nullptr
                                    ? toss.dupes->Find(tic.area, tic.file, tic.size, *crc)
                                    : nullptr) {
      ticWork.emplace();
      return SetAsideDupe(console, toss.log, toss.config, tic, ticEntry, inbound, *seen, ticGone);
    }
  }

  console.SetTextColour(kWhite);
  console.Write("Checking for FILE_ID.DIZ or DESC.SDI...");
  const std::string source = JoinedPath(toss.config.settings.ticDir, tic.ReceivedName());
  // Only a plain file is looked into: the open of a pipe of that name would wait for a writer.
  // Anything else is of unreadable kind: the closed file says so.
  if (!received.isOpen()) (void)fs::File::Open(source, fs::File::Mode::kReadIfPlainFile, &received);
  ExtractResult found = ExtractArchiveDescription(toss, tic.description, source, received, ticName);
  console.SetTextColour(kWhite);
  console.WriteLine(found == ExtractResult::kFileIdDiz ? "FILE_ID.DIZ found."
                    : found == ExtractResult::kDescSdi ? "DESC.SDI found."
                                                       : "Nothing found.");

  ticWork.emplace();
  const std::string target = JoinedPath(PlacementDirectory(toss.config.settings, area), tic.file);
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
  // Placement acts on this same look: the record written meanwhile changes nothing in the area.
  const bool targetExists = FileExists(target);
  journal.duplicate =
      targetExists && !toss.config.settings.overwrite && !fs::SameEntry(source, target);
  // The record names, before anything is written, what every downlink's send is to take: a
  // stopped run is taken up from it and from what stands on disk, with no step noted on the way
  // but the one that cannot be seen there (all the TICs written, before any message).
  std::vector<PlannedSend> plan;
  if (!journal.duplicate) plan = toss.outbound.PlanSends(SendDestinations(toss, lines, area));
  BeginTicJournal(toss.config.settings.quorvDir, journal, plan);
  const PlaceResult placement = PlaceFile(console, toss.log, toss.config, toss.outbound, tic, area,
                                          ticName, ticEntry.realName, targetExists);
  if (!placement.Handled()) return false;
  *ticGone = placement.outcome == Placement::kDuplicateToBadDir;
  if (placement.Placed() && crc) {
    toss.dupes->Remember(tic.area, tic.file, tic.size, *crc, toss.clock.Now());
  }
  // A stopped run that had begun this file may have left the list with its entry: with OVERWRITE
  // the area's copy is deleted before the move, and a kill there leaves its entry alone.
  TicJournal stopped;
  if (pending != nullptr) stopped.ticName = pending->ticName;
  // A file that was to be a duplicate but was placed after all (the area's copy went meanwhile)
  // has no plan: it is sent with each step noted.
  FinishPlacedFile(toss, tic, lines, area, placement.Placed(), stopped, received,
                   journal.duplicate ? nullptr : &plan);
  return true;
}

// `ticEntry` names the TIC twice: as the directory search gives it (upper-cased), which the
// console and the log show, and as it is spelled on the host, which every file service of the TIC
// is given, so that two TICs whose names differ only in case stay two different files.
// `pending` is the record of the stopped run's file when this is its TIC; `inbound` holds all the
// TICs of the inbound, as the run found them.
void TossTic(Toss& toss, const fs::DirEntry& ticEntry, const TicJournal* pending,
             const std::vector<fs::DirEntry>& inbound) {
  const std::string& ticName = ticEntry.name;
  Console& console = toss.console;
  const Settings& settings = toss.config.settings;
  RunStats& stats = toss.log.stats;
  // The TIC under way: its lines as read, kept for forwarding, and the fields read from them.
  TicRecord tic;
  TicLines lines;
  // The received file, held open from the look at it that the TIC's reading takes until its CRC
  // is read for the downlinks: the move into place keeps the open file.
  fs::File received;
  TicReadStatus status =
      ReadTic(toss.config.settings, toss.log, lines, tic, ticName, ticEntry.realName, &received);
  bool readFailed = status != TicReadStatus::kRead;
  const AreaRecord* area = nullptr;
  bool handled = false;
  bool ticGone = false;
  std::optional<BreakDeferral> ticWork;
  if (readFailed) {
    // A TIC that cannot be read stays with its file, whatever area it may name: moved alone, it
    // would leave its file in the inbound with no TIC for ever.
    ReportFailedRead(toss, status, ticName);
  } else {
    // A file a mailer renamed on arrival is no orphan.
    if (tic.orphan && FileCheckFor(settings, lines) == FileCheck::kEnforced) {
      TakeRenamedFile(toss.log, settings, toss.clock, tic, lines, ticName);
    }
    area = ShowTicSummary(console, toss.config.areas, tic);
    if (area != nullptr) {
      if (pending != nullptr && ResumesWork(toss, tic, *area, *pending)) {
        ResumeTic(toss, tic, lines, *area, *pending, ticWork);
        handled = true;
      } else if (!tic.orphan) {
        handled = ProcessTic(toss, tic, lines, *area, ticEntry, pending, &ticGone, ticWork,
                             received, inbound);
      }
    }
  }
  // What the tail does to the TIC and its file belongs together too.
  if (!ticWork) ticWork.emplace();

  const std::string ticPath = settings.ticDir + ticEntry.realName;
  // An orphan that TICWAIT gives more time stays as it is, whatever its area.
  const bool waits = tic.orphan && !readFailed && !handled &&
                     KeepWaitingOrphan(console, toss.log, settings, tic, ticEntry);
  const bool deletedOrphan = tic.orphan && settings.orphan && !waits;
  if (deletedOrphan || (handled && !readFailed && !ticGone)) {
    if (tic.orphan) console.Write("Deleting ORPHAN tic file...");
    int error = fs::RemoveFile(ticPath);
    if (tic.orphan) {
      if (error == 0) {
        AddWrapping(stats.orphans, 1);
        toss.log.LogDeletedOrphan(ticName, tic.area, tic.file);
        console.WriteLine("Done!");
      } else {
        toss.log.LogEntry(kMarkFailure, "Unable to delete orphan " + ticName + ErrorText(error));
        console.WriteLine("Failure!");
      }
    } else if (error != 0) {
      toss.log.LogEntry(kMarkFailure, "Unable to delete ticfile " + ticName + ErrorText(error));
    }
  }
  // The file's own work is done (or was never begun): a TIC still here is handled as ever.
  EndTicJournal(settings.quorvDir);
  if (waits) return;

  if (area == nullptr && !deletedOrphan && !readFailed) {
    AddWrapping(stats.unknownAreas, 1);
    toss.log.LogEntry(kMarkUnknown, "Unknown area - " + tic.area);
    if (!settings.badDir.empty()) {
      // An empty name stands for a file the TIC did not name safely (or at all): there is no
      // file of its own to move. A file that a TIC of a carried area announces as well is that
      // TIC's: this one goes alone.
      const bool namesFile = !tic.orphan && !tic.file.empty();
      const std::string owner =
          namesFile ? ClaimingTic(toss.config, tic, inbound, ticEntry) : std::string();
      const bool hasFile = namesFile && owner.empty();
      int fileResult = 0;
      if (hasFile) {
        console.Write("  Moving bad/unknown archive....");
        fileResult =
            MoveToBadDir(toss.log, settings, settings.ticDir + tic.ReceivedName(), tic.file);
        console.WriteLine(MoveResultText(fileResult));
      }
      console.Write("  Moving bad/unknown TIC file....");
      int ticResult = MoveToBadDir(toss.log, settings, ticPath, ticName);
      console.WriteLine(MoveResultText(ticResult));
      if (tic.orphan && ticResult == 0) AddWrapping(stats.orphans, 1);
      // The entry names what was moved; each move that failed has its own entry.
      if (hasFile && fileResult != 0) {
        toss.log.LogEntry(kMarkFailure, "Unable to move unknown " + FileNamePart(tic.file) +
                                            " to " + settings.badDir + ErrorText(fileResult));
      }
      if (ticResult != 0) {
        toss.log.LogEntry(kMarkFailure, "Unable to move unknown " + ticName + " to " +
                                            settings.badDir + ErrorText(ticResult));
      }
      if (tic.orphan) {
        if (ticResult == 0) {
          toss.log.LogLine("            Moved unknown orphan " + ticName + " to " +
                           settings.badDir);
        }
      } else if (hasFile && fileResult == 0 && ticResult == 0) {
        toss.log.LogLine("            Moved unknown " + FileNamePart(tic.file) + " and " + ticName +
                         " to " + settings.badDir);
      } else if (hasFile && fileResult == 0) {
        toss.log.LogLine("            Moved unknown " + FileNamePart(tic.file) + " to " +
                         settings.badDir);
      } else if (ticResult == 0) {
        toss.log.LogLine("            Moved unknown " + ticName + " to " + settings.badDir);
      }
      if (!owner.empty()) LogLeftToOwner(toss.log, settings, tic, owner);
    }
  }

  if (tic.orphan && !settings.orphan && !settings.badDir.empty() && area != nullptr) {
    console.Write("  Moving bad/unknown TIC file....");
    int result = MoveToBadDir(toss.log, settings, ticPath, ticName);
    console.WriteLine(MoveResultText(result));
    if (result == 0) {
      toss.log.LogEntry(kMarkDeleted, "Moved orphan " + ticName + " to " + settings.badDir);
    } else {
      toss.log.LogEntry(kMarkFailure, "Unable to move orphan " + ticName + " to " +
                                          settings.badDir + ErrorText(result));
    }
  }
}

}  // namespace

const AreaRecord* ShowTicSummary(Console& console, const AreaList& areas, const TicRecord& tic) {
  const AreaRecord* area = LookupArea(areas, tic.area);

  console.WriteLine();
  console.SetColours(kYellow, kBlack);
  console.Write(" AREA: ");
  console.SetTextColour(kLightGrey);
  // The tag in a field of 20, cut to it or filled with blanks.
  constexpr size_t kTagField = 20;
  const std::string_view tag =
      (area != nullptr ? std::string_view(area->tag) : std::string_view("Area not found!!"))
          .substr(0, kTagField);
  char field[kTagField];
  std::fill(std::copy(tag.begin(), tag.end(), field), field + kTagField, ' ');
  console.Write(std::string_view(field, kTagField));
  console.SetTextColour(kYellow);
  console.Write("FILENAME: ");
  console.SetTextColour(kLightGrey);
  console.Write(tic.file);
  console.SetTextColour(kYellow);
  constexpr std::string_view kBlanks = "              ";
  if (tic.file.size() < kBlanks.size()) console.Write(kBlanks.substr(tic.file.size()));
  if (tic.orphan) console.Write(" Orph");
  if (!tic.replaces.empty()) console.Write(" Repl");
  if (area != nullptr && area->path == kPassThroughPath) console.Write(" Passthru");
  console.WriteLine();
  console.Write(" DESC: ");
  console.SetTextColour(kLightGrey);
  console.WriteLine(std::string_view(tic.description.descLines[0]).substr(0, 60));
  return area;
}

void RunTossLoop(Console& theConsole, LogFile& log, Clock& clock, const Configuration& config,
                 Outbound& outbound, ArchiverWindow& archiverWindow,
                 std::optional<bool> ticsHoldOtherFiles) {
  Toss toss{theConsole,
            log,
            clock,
            config,
            outbound,
            archiverWindow,
            OwnSystemOf(config.settings.address)};
  Console& console = toss.console;
  const Settings& settings = toss.config.settings;

  // The file of a stopped run's record may be a pass-through file that no outbound TIC names yet.
  TicJournal pending;
  bool resuming = ReadTicJournal(settings.quorvDir, &pending);
  console.WriteLine("\xFE Deleting sent passthru files...");
  DeleteSentPassThrough(console, toss.log, settings, resuming ? pending.file : std::string(),
                        ticsHoldOtherFiles);
  console.Write("\xFE Loading data on downlinks...");
  console.WriteLine(toss.outbound.LoadDownlinks() ? "Success!"
                                                  : "Unable to find/read DOWNLINK.DAT!");

  EnsureWorkDirectory(toss.console, toss.log, settings);
  EnterWorkDirectory(toss.console, toss.log, settings);
  EnsureTicsDirectory(toss.console, toss.log, settings);
  // TICS is entered only to prove that it can be: outbound TICs and pass-through files go there.
  if (fs::ChangeDirectory(TicsDirectoryName(settings)) != 0) {
    const std::string text = "Unable to change to TICS directory!";
    console.WriteLine(text);
    toss.log.LogEntry(kMarkFailure, text);
    StopRun(kLevelNoWorkDirectory);
  }
  // Archivers extract into the current directory.
  EnterWorkDirectory(toss.console, toss.log, settings);

  Announcements announcements;
  toss.announcements = &announcements;
  std::optional<DupeStore> dupes;
  if (settings.dupeDays > 0) {
    dupes.emplace(DupeStore::Load(settings.quorvDir, toss.clock.Now(), settings.dupeDays));
    toss.dupes = &*dupes;
  }

  // The list is taken whole first: processing moves and deletes TICs of the same directory. Each
  // TIC is looked at when it is read; only an orphan that may wait asks for its age.
  std::vector<fs::DirEntry> tics = fs::FindFileNames(settings.ticDir + "*.TIC");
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
    TossTic(toss, tic, resuming ? &pending : nullptr, tics);
    resuming = false;
  }
  EndPathSteps();
  CloseTicJournal(settings.quorvDir);
  // TICs that found every name taken in an earlier run (or in this one) go out once one is free.
  toss.outbound.DeliverHeldTics();
  announcements.WriteAll(toss.log, toss.clock.Now(), settings.quorvDir);

  // Where the run ends is a courtesy: what follows names its files by the configured paths.
  (void)fs::ChangeDirectory(settings.quorvDir);
}

}  // namespace quorv
