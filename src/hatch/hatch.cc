#include "hatch/hatch.h"

#include <algorithm>
#include <array>
#include <optional>
#include <vector>

#include "config/area_list.h"
#include "describe/extraction.h"
#include "distribute/outbound_tic.h"
#include "fido/address.h"
#include "hatch/hatch_options.h"
#include "hatch/line_editor.h"
#include "log/log_file.h"
#include "platform/error_levels.h"
#include "platform/file_system.h"
#include "platform/host_path.h"
#include "platform/stop.h"
#include "support/archiver_window.h"
#include "support/crc32.h"
#include "support/file_utils.h"
#include "support/text.h"
#include "toss/work_dirs.h"

namespace quorv {
namespace {

static_assert(kHatchCommentLines == kHatchComments, "the options give the TIC's comment lines");

// What the hatch works with, each part owned by the caller.
struct Hatch {
  Console& console;
  KeySource& keys;
  LogFile& log;
  Clock& clock;
  const Configuration& config;
  Outbound& outbound;
  ArchiverWindow& archiverWindow;
};

// The dialogue's answers; the dialogue quits with nothing sent when an answer is Q.
struct HatchAnswers {
  std::string path;
  std::string tag;
  std::string shown;  // the configured tag, with "*" for a prefix area
  const AreaRecord* area = nullptr;
  std::string desc;
  std::string author;
  std::array<std::string, kHatchComments> comments;
  std::string replaces;
};

std::string ShownTag(const AreaRecord& area) {
  return area.tagIsPrefix ? area.tag + "*" : area.tag;
}

// A relative answer is taken from `startDirectory`, the directory the program was started in (a
// host path ending with "/"), as a shell would take it; empty when it could not be told.
std::string FromStartDirectory(const std::string& path, const std::string& startDirectory) {
  return IsRelativePath(path) && !startDirectory.empty() ? startDirectory + path : path;
}

enum class FileCheck { kFound, kNotFound, kUnreadable };

// Whether `path` names a file to hatch.
FileCheck CheckFile(Hatch& hatch, const std::string& path) {
  // A directory is no file to send: it is refused like a name that exists nowhere.
  bool isDirectory = false;
  if (!fs::GetAttributes(path, &isDirectory) || isDirectory) return FileCheck::kNotFound;
  // Nor is a file that cannot be read (a pipe, a file of no access): its TICs would carry the CRC
  // of nothing.
  fs::File file;
  if (OpenForCrc(path, hatch.clock, &file) != 0) return FileCheck::kUnreadable;
  return FileCheck::kFound;
}

// What the dialogue says of a file that cannot be hatched; nullptr for one that can.
const char* FileProblem(FileCheck check) {
  switch (check) {
    case FileCheck::kNotFound:
      return "File not found!!";
    case FileCheck::kUnreadable:
      return "File cannot be read!!";
    case FileCheck::kFound:
      break;
  }
  return nullptr;
}

bool AskFile(Hatch& hatch, const std::string& startDirectory, HatchAnswers& answers) {
  Console& console = hatch.console;
  std::string path;
  const char* problem = nullptr;  // with the last answer
  for (;;) {
    console.SetTextColour(kRed);
    if (problem != nullptr) console.WriteLine(problem);
    console.WriteLine();
    console.WriteLine("Please specify the full path and extension of the file to be hatched.");
    console.WriteLine("Enter Q to quit: ");
    console.SetTextColour(kWhite);
    path = ReadFileNameLine(hatch.console, hatch.keys, kHatchPathLength);
    console.WriteLine();
    if (path == "Q") {
      console.WriteLine();
      return false;
    }
    path = FromStartDirectory(path, startDirectory);
    problem = path.empty() ? nullptr : FileProblem(CheckFile(hatch, path));
    if (!path.empty() && problem == nullptr) break;
  }
  answers.path = path;
  return true;
}

bool AskArea(Hatch& hatch, HatchAnswers& answers) {
  Console& console = hatch.console;
  for (;;) {
    console.SetTextColour(kRed);
    console.WriteLine();
    console.WriteLine("Area list:");
    console.SetTextColour(kLightGrey);
    // Three tags to a line.
    for (size_t i = 1; i <= hatch.config.areas.size(); ++i) {
      console.Write("  " + FitLeft(LeftChars(ShownTag(hatch.config.areas[i - 1]), 20), ' ', 20));
      if (i % 3 == 0) console.WriteLine();
    }
    console.WriteLine();
    console.SetTextColour(kRed);
    console.WriteLine("Enter the area to hatch it into (Q to quit): ");
    console.SetTextColour(kWhite);
    std::string tag = ReadTextLine(hatch.console, hatch.keys, true, kHatchTagLength);
    console.WriteLine();
    // Q quits even when an area is tagged Q.
    if (tag == "Q") {
      console.WriteLine();
      return false;
    }
    const AreaRecord* area = FindAreaByTag(hatch.config.areas, tag);
    if (area == nullptr) {
      console.WriteLine("Area not found in the configuration file!!");
      continue;
    }
    std::string shown = ShownTag(*area);
    console.SetTextColour(kRed);
    console.Write("Hatch into " + tag + " (" + shown + ") (Yes/no/quit)? ");
    console.SetTextColour(kLightGrey);
    int key = 0;
    do {
      key = UpperCaseChar(static_cast<char>(hatch.keys.ReadKey()));
    } while (key != 'Y' && key != 'N' && key != 'Q');
    if (key == 'Q') {
      console.WriteLine();
      return false;
    }
    if (key == 'N') {
      console.WriteLine("No!");
      continue;
    }
    console.WriteLine("Yes!");
    answers.tag = tag;
    answers.shown = shown;
    answers.area = area;
    return true;
  }
}

bool AskDescription(Hatch& hatch, HatchAnswers& answers) {
  Console& console = hatch.console;
  std::string desc;
  do {
    console.SetTextColour(kRed);
    console.WriteLine();
    console.WriteLine("Enter a single line description of the file. (Q to quit) ");
    console.SetTextColour(kLightGrey);
    console.Write("Desc: ");
    console.SetTextColour(kWhite);
    desc = ReadTextLine(hatch.console, hatch.keys, false, kHatchDescLength);
  } while (desc.empty());
  // Only a capital Q quits: a lower-case q is a description.
  if (desc == "Q") {
    console.WriteLine();
    return false;
  }
  answers.desc = desc;
  return true;
}

void AskAuthorAndComments(Hatch& hatch, HatchAnswers& answers) {
  Console& console = hatch.console;
  console.SetTextColour(kRed);
  console.WriteLine();
  console.WriteLine();
  console.WriteLine("If you know the name and FidoNet address of the person who created");
  console.WriteLine("this program, please enter their name and address.  If you don't know");
  console.WriteLine("this, please just leave it blank.");
  console.SetTextColour(kLightGrey);
  console.Write("Author: ");
  console.SetTextColour(kWhite);
  answers.author = ReadTextLine(hatch.console, hatch.keys, false, kHatchAuthorLength);

  console.SetTextColour(kRed);
  console.WriteLine();
  console.WriteLine();
  console.WriteLine("If you wish to enter a comment to everyone who will receive this .TIC");
  console.WriteLine("file, please enter it now.  You may enter up to 5 lines of text.  To");
  console.WriteLine("stop, just hit enter on a blank line.");
  for (size_t n = 0; n < answers.comments.size(); ++n) {
    if (n > 0) console.WriteLine();
    console.SetTextColour(kLightGrey);
    console.Write("Line #" + std::to_string(n + 1) + ": ");
    console.SetTextColour(kWhite);
    answers.comments[n] = ReadTextLine(hatch.console, hatch.keys, false, kHatchCommentLength);
    if (answers.comments[n].empty()) break;
  }
}

// Ends a hatch without questions whose answer the dialogue would have refused: its text and a
// line naming what was given on the console, one entry in the log, and the level.
[[noreturn]] void RefuseScripted(Hatch& hatch, int level, const char* problem,
                                 const std::string& what, const std::string& logText) {
  Console& console = hatch.console;
  console.SetTextColour(kRed);
  console.WriteLine(problem);
  console.WriteLine(what);
  hatch.log.LogEntry(kMarkFailure, logText);
  StopRun(level);
}

// The answers of a hatch without questions, checked as the dialogue checks typed ones.
void TakeScriptedAnswers(Hatch& hatch, const HatchOptions& options,
                         const std::string& startDirectory, HatchAnswers& answers) {
  answers.path = FromStartDirectory(options.file, startDirectory);
  if (const FileCheck check = CheckFile(hatch, answers.path); check != FileCheck::kFound) {
    RefuseScripted(hatch, kLevelHatchFile, FileProblem(check), "File: " + answers.path,
                   (check == FileCheck::kNotFound ? "File to hatch not found: "
                                                  : "File to hatch cannot be read: ") +
                       answers.path);
  }
  answers.area = FindAreaByTag(hatch.config.areas, options.area);
  if (answers.area == nullptr) {
    RefuseScripted(
        hatch, kLevelHatchArea, "Area not found in the configuration file!!",
        "Area: " + options.area,
        "Area to hatch " + answers.path + " into not found in the configuration: " + options.area);
  }
  answers.tag = options.area;
  answers.shown = ShownTag(*answers.area);
  answers.desc = options.desc;
  answers.author = options.author;
  for (size_t n = 0; n < options.comments.size() && n < answers.comments.size(); ++n) {
    answers.comments[n] = options.comments[n];
  }
  answers.replaces = options.replaces;
}

// The archive's own FILE_ID.DIZ or DESC.SDI, taken inside the archiver window. The lines are sent
// as they stand: a hatched file is in no file list, so they are not shaped.
Description ExtractHatchedDescription(Hatch& hatch, const HatchAnswers& answers) {
  Description described;
  Console& console = hatch.console;
  console.SetTextColour(kRed);
  console.WriteLine();
  console.WriteLine();
  console.Write("\xFE Extracting DIZ/SDI from " + ShownPath(answers.path) + "...");
  OpenArchiverWindow(hatch.archiverWindow, console, kArchiverFrameLeft, kArchiverFrameTop,
                     kArchiverFrameRight, kArchiverFrameBottom);
  ExtractResult found =
      ExtractDescription(console, hatch.log, hatch.config.settings, answers.path, described);
  CloseArchiverWindow(hatch.archiverWindow, console);
  console.SetTextColour(kWhite);
  console.WriteLine(found == ExtractResult::kFileIdDiz ? "FILE_ID.DIZ found."
                    : found == ExtractResult::kDescSdi ? "DESC.SDI found."
                                                       : "Nothing found.");
  return described;
}

// Sends the file where it lies to every downlink of the area and to its uplink, each logged, with
// the long description of `described`.
void SendHatchedFile(Hatch& hatch, const HatchAnswers& answers, const Description& described) {
  Console& console = hatch.console;
  console.SetTextColour(kRed);
  console.WriteLine();
  console.WriteLine("\xFE Hatching " + ShownPath(answers.path) + " into " + answers.shown + "...");
  console.Write("Sending to:");

  const AreaRecord& area = *answers.area;
  DistributionJob job;
  // The tag as typed: a prefix area's files travel under the full tag.
  job.areaTag = answers.tag;
  job.originAddress = BeforeAt(hatch.config.settings.address);
  job.crcText = HexLong(SentFileCrc32(answers.path, hatch.clock));
  job.fileName = answers.path;
  job.areaPassword = area.password;
  job.replaces = answers.replaces;
  job.description = described;
  job.description.desc = answers.desc;
  job.sendTo = area.sendTo;

  std::string list = job.sendTo + " " + area.uplink;
  const std::string logText = "Hatched " + ShownPath(answers.path) + " (A=" + answers.tag + ")";
  // Each system is sent the file once, however often and however spelt it stands in the list (an
  // uplink that also stands in SENDTO).
  const uint16_t ownZone = ZoneOf(hatch.config.settings.address);
  std::vector<FidoAddress> served;
  std::vector<std::string> servedTexts;  // words that are no address, as written
  for (;;) {
    const std::string address = TrimTrailingBlanks(BeforeAt(TakeWord(list)));
    if (!address.empty()) {
      const std::optional<FidoAddress> system = SystemOf(address, ownZone);
      const bool again =
          system ? std::find(served.begin(), served.end(), *system) != served.end()
                 : std::find(servedTexts.begin(), servedTexts.end(), address) != servedTexts.end();
      if (again) continue;
      if (system) {
        served.push_back(*system);
      } else {
        servedTexts.push_back(address);
      }
    }
    console.SetTextColour(kLightGrey);
    console.Write(" " + address);
    job.destination = address;
    if (address.empty()) break;
    if (hatch.outbound.HatchTic(job, answers.author, answers.comments)) {
      hatch.log.LogEntry(kMarkHatched, logText + " to " + address);
    } else {
      hatch.log.LogEntry(kMarkStatus,
                         "Unable to hatch " + ShownPath(answers.path) + " to " + address + "!!");
    }
  }
  console.WriteLine();
}

}  // namespace

const AreaRecord* FindAreaByTag(const AreaList& areas, const std::string& tag) {
  for (const AreaRecord& area : areas) {
    if (area.tag == tag) return &area;
  }
  return LookupArea(areas, tag);
}

void RunHatch(Console& theConsole, KeySource& keys, LogFile& log, Clock& clock,
              const Configuration& config, Outbound& outbound, ArchiverWindow& archiverWindow,
              const HatchOptions* scripted) {
  Hatch hatch{theConsole, keys, log, clock, config, outbound, archiverWindow};
  Console& console = hatch.console;
  console.WriteLine("\xFE Running in 'hatch' mode.");
  // Taken before the run changes into WORK: a relative answer names a file from here.
  const HostPath start = ToAbsoluteHostPath(".");
  EnterWorkDirectory(hatch.console, hatch.log, hatch.config.settings);
  // The counters of earlier runs must be known before the first outbound TIC is named.
  hatch.outbound.LoadDownlinks();

  HatchAnswers answers;
  const std::string startDirectory = start.error == 0 ? start.path : std::string();
  if (scripted != nullptr) {
    TakeScriptedAnswers(hatch, *scripted, startDirectory, answers);
  } else {
    if (!AskFile(hatch, startDirectory, answers)) return;
    if (!AskArea(hatch, answers)) return;
    if (!AskDescription(hatch, answers)) return;
    AskAuthorAndComments(hatch, answers);
  }

  const Description described = ExtractHatchedDescription(hatch, answers);
  SendHatchedFile(hatch, answers, described);
}

}  // namespace quorv
