#include "toss/passthru_cleanup.h"

#include <unordered_set>

#include "log/log_file.h"
#include "platform/file_system.h"
#include "platform/stop.h"
#include "platform/text_file.h"
#include "support/file_utils.h"
#include "support/text.h"
#include "toss/work_dirs.h"

namespace quorv {

std::string TicFileLine(std::string_view path) {
  fs::File file;
  if (int error = fs::File::Open(path, fs::File::Mode::kRead, &file)) FailRun(error);
  TextReader reader(file);
  std::string line;
  while (reader.ReadLine(&line)) {
    if (UpperCase(LeftChars(line, 5)) == "FILE ") return line.substr(5);
  }
  return {};
}

void DeleteSentPassThrough(Console& console, LogFile& log, const Settings& settings,
                           const std::string& keep, std::optional<bool> holdsOtherFiles) {
  const std::string tics = TicsDirectory(settings);
  // The outbound TICs are read only when a file that one may name lies in TICS: a hub's TICS
  // often holds thousands of waiting TICs and no pass-through file at all.
  if (!holdsOtherFiles) {
    holdsOtherFiles = false;
    fs::ForEachName(tics + "*.*", [&](std::string_view name) {
      holdsOtherFiles = *holdsOtherFiles || !IsTicOrMsgNameInAnyCase(name);
    });
  }
  if (!*holdsOtherFiles) return;
  // File names still named by outbound TICs, compared exactly.
  std::unordered_set<std::string> stillNamed;
  // Files are opened and deleted by their real spelling: the upper-cased name of the search
  // would, through the lookup without regard to case, open a.tic twice for a.tic and A.TIC, or
  // delete another file than the one looked at.
  for (const fs::DirEntry& entry : fs::FindFiles(tics + "*.TIC")) {
    stillNamed.insert(UpperCase(TicFileLine(tics + entry.realName)));
  }
  for (const fs::DirEntry& entry : fs::FindFiles(tics + "*.*")) {
    const std::string& name = entry.name;
    if (IsTicOrMsgName(name) || stillNamed.count(UpperCase(name)) != 0) continue;
    if (!keep.empty() && UpperCase(keep) == name) continue;
    if (int error = fs::RemoveFile(tics + entry.realName)) {
      console.WriteLine("  Unable to delete " + name + " (Error " + std::to_string(error) + ")");
      log.LogEntry(kMarkFailure, "Unable to delete sent passthru " + name + " (Error " +
                                     std::to_string(error) + ")");
      continue;
    }
    console.WriteLine("  Deleted " + name);
    log.LogEntry(kMarkDeleted, "Deleted sent passthru " + name);
  }
}

}  // namespace quorv
