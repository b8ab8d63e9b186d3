#include "toss/work_dirs.h"

#include "log/log_file.h"
#include "platform/dos_error.h"
#include "platform/error_levels.h"
#include "platform/file_system.h"
#include "platform/stop.h"
#include "support/file_utils.h"
#include "support/text.h"

namespace quorv {
namespace {

// Access denied is let through as DOS reports it for a name that already exists; the run then
// finds out when it tries to enter the directory.
void EnsureSubdirectory(Console& console, LogFile& log, const std::string& path, int level,
                        std::string_view createdText) {
  if (DirectoryExists(path)) return;
  int error = fs::MakeDirectory(path);
  if (error != 0 && error != kDosAccessDenied) StopRun(level);
  if (error != 0) {
    // Something else has the name (a plain file): nothing was created, and entering the
    // directory then stops the run.
    std::string text = "Unable to create " + FileNamePart(path) + " directory! (Error ";
    text += std::to_string(error);
    text += ')';
    console.WriteLine(text);
    log.LogEntry(kMarkFailure, text);
    return;
  }
  console.SetColours(kRed, kBlack);
  console.WriteLine();
  console.WriteLine(createdText);
  console.WriteLine();
  log.LogEntry(kMarkCreated, createdText);
}

}  // namespace

void EnsureWorkDirectory(Console& console, LogFile& log, const Settings& settings) {
  EnsureSubdirectory(console, log, WorkDirectory(settings), kLevelMakeWork,
                     "Created WORK directory!");
}

void EnsureTicsDirectory(Console& console, LogFile& log, const Settings& settings) {
  EnsureSubdirectory(console, log, TicsDirectoryName(settings), kLevelMakeTics,
                     "Created TICS directory!");
}

void EnterWorkDirectory(Console& console, LogFile& log, const Settings& settings) {
  EnsureWorkDirectory(console, log, settings);
  if (fs::ChangeDirectory(WorkDirectory(settings)) != 0) {
    const std::string text = "Unable to change to WORK directory!";
    console.WriteLine(text);
    log.LogEntry(kMarkFailure, text);
    StopRun(kLevelNoWorkDirectory);
  }
}

}  // namespace quorv
