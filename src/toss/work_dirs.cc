#include "toss/work_dirs.h"

#include "log/log_file.h"
#include "platform/dos_error.h"
#include "platform/file_system.h"
#include "platform/stop.h"
#include "run/error_levels.h"
#include "support/file_utils.h"
#include "support/text.h"

namespace quorv {
namespace {

// Access denied is let through as DOS reports it for a name that already exists; the run then
// finds out when it tries to enter the directory.
void EnsureSubdirectory(RunContext& ctx, const std::string& path, int level,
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
    ctx.console.WriteLine(text);
    ctx.log.LogEntry(kMarkFailure, text);
    return;
  }
  ctx.console.SetColours(kRed, kBlack);
  ctx.console.WriteLine();
  ctx.console.WriteLine(createdText);
  ctx.console.WriteLine();
  ctx.log.LogEntry(kMarkCreated, createdText);
}

}  // namespace

void EnsureWorkDirectory(RunContext& ctx) {
  EnsureSubdirectory(ctx, WorkDirectory(ctx.settings), kLevelMakeWork, "Created WORK directory!");
}

void EnsureTicsDirectory(RunContext& ctx) {
  EnsureSubdirectory(ctx, TicsDirectoryName(ctx.settings), kLevelMakeTics,
                     "Created TICS directory!");
}

void EnterWorkDirectory(RunContext& ctx) {
  EnsureWorkDirectory(ctx);
  if (fs::ChangeDirectory(WorkDirectory(ctx.settings)) != 0) {
    const std::string text = "Unable to change to WORK directory!";
    ctx.console.WriteLine(text);
    ctx.log.LogEntry(kMarkFailure, text);
    StopRun(kLevelNoWorkDirectory);
  }
}

}  // namespace quorv
