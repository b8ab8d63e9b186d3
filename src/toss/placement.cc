#include "toss/placement.h"

#include <optional>
#include <string>

#include "log/log_file.h"
#include "platform/dos_error.h"
#include "platform/file_system.h"
#include "platform/host_path.h"
#include "support/crc32.h"
#include "support/file_utils.h"
#include "support/text.h"
#include "toss/pending_sends.h"
#include "toss/work_dirs.h"

namespace quorv {
const std::string& PlacementDirectory(const Settings& settings, const AreaRecord& area) {
  return area.path == kPassThroughPath ? TicsDirectory(settings) : area.path;
}

std::string JoinedPath(std::string_view directory, std::string_view name) {
  std::string path;
  path.reserve(directory.size() + name.size());
  path += directory;
  path += name;
  return path;
}

int MoveToBadDir(LogFile& log, const Settings& settings, const std::string& source,
                 const std::string& name, std::string* stored) {
  constexpr int kMaxSuffix = 999;
  const std::string& badDir = settings.badDir;
  int result = MoveFile(source, badDir + name);
  std::string used = name;
  for (int n = 1; result == kMoveDestinationExists && n <= kMaxSuffix; ++n) {
    used = name;
    used += '.';
    used += std::to_string(n);
    result = MoveFile(source, badDir + used);
  }
  if (result == 0 && used != name) {
    log.LogEntry(kMarkCreated,
                 "Stored " + name + " in BadDir as " + used + ", its own name being taken there");
  }
  if (stored != nullptr) *stored = result == 0 ? used : name;
  return result;
}

// Appended piece by piece: a literal joined to a temporary string makes GCC's -Wrestrict see a
// copy onto itself at -O3.
std::string ErrorText(int code) {
  std::string text = " (Error ";
  text += std::to_string(code);
  text += ')';
  return text;
}

std::string MoveResultText(int code) {
  if (code == 0) return "Success!";
  if (code == kMoveDestinationExists) return "File already exists!!";
  return "Failure!";
}

bool DeleteReplacedFile(LogFile& log, const Configuration& config, Outbound& outbound,
                        const TicRecord& tic, const AreaRecord& area) {
  if (area.path == kPassThroughPath || tic.replaces.empty() ||
      UpperCase(tic.replaces) == UpperCase(tic.file)) {
    return false;
  }
  const std::string path = area.path + tic.replaces;
  if (!FileExists(path)) return false;
  if (!WithdrawPendingSends(log, config, outbound, area.path, tic.replaces, tic.file)) {
    log.LogEntry(kMarkFailure, "Kept " + tic.replaces + ", which " + tic.file +
                                   " replaces: it is still to be sent");
    return false;
  }
  return fs::RemoveFile(path) == 0;
}

namespace {
// Whether the two plain files hold the same bytes, as far as their sizes and CRC-32s tell. One
// that cannot be looked into is taken for a different file.
bool SameContent(const std::string& a, const std::string& b) {
  bool aIsDirectory = false;
  bool bIsDirectory = false;
  int64_t aSize = -1;
  int64_t bSize = -1;
  if (!fs::GetAttributes(a, &aIsDirectory, &aSize) || !fs::GetAttributes(b, &bIsDirectory, &bSize) ||
      aIsDirectory || bIsDirectory || aSize != bSize) {
    return false;
  }
  fs::File aFile;
  fs::File bFile;
  if (fs::File::Open(a, fs::File::Mode::kReadIfPlainFile, &aFile) != 0 ||
      fs::File::Open(b, fs::File::Mode::kReadIfPlainFile, &bFile) != 0) {
    return false;
  }
  return FileCrc32(aFile) == FileCrc32(bFile);
}
}  // namespace

PlaceResult PlaceFile(Console& console, LogFile& log, const Configuration& config,
                      Outbound& outbound, TicRecord& tic, const AreaRecord& area,
                      std::string_view ticName, std::string_view storedName,
                      std::optional<bool> targetExists) {
  const Settings& settings = config.settings;
  const std::string source = JoinedPath(settings.ticDir, tic.ReceivedName());
  const std::string& directory = PlacementDirectory(settings, area);
  const std::string target = JoinedPath(directory, tic.file);
  // The area's directory as the console and the log show it.
  auto shownDirectory = [&] { return std::string(WithoutSeparator(ShownPath(directory))); };

  auto moveFailed = [&](int r) {
    console.WriteLine("Error " + std::to_string(r) + " moving " + ShownPath(source) + " to " +
                      shownDirectory());
    // The TIC and its file wait in the inbound for the next run, and the sysop is told why.
    log.LogEntry(kMarkFailure,
                 "Unable to move " + tic.file + " to " + shownDirectory() + ErrorText(r));
    return PlaceResult{Placement::kMoveFailed, r};
  };
  // `overwrote`: the file took the place of one of its name.
  auto placed = [&](bool overwrote) {
    const std::string shown = shownDirectory();
    std::string line;
    line.reserve(shown.size() + 30);
    line += "File moved to ";
    line += shown;
    line += " successfully!";
    console.WriteLine(line);
    if (overwrote || DeleteReplacedFile(log, config, outbound, tic, area)) {
      log.LogReplacedFile(tic.area, tic.file, directory, tic.replaces, tic.size);
    } else {
      log.LogMovedFile(tic.area, tic.file, directory, tic.size, shown);
    }
    return PlaceResult{Placement::kPlaced};
  };

  const bool exists = targetExists ? *targetExists : FileExists(target);
  // The area's directory is the inbound itself: the file already lies where it belongs. Taken for
  // a duplicate of itself it would be deleted (OVERWRITE on, or no BADDIR) or set aside. (A target
  // that is not there is no received file either: the move below refuses it as this would.)
  if (exists && fs::SameEntry(source, target)) {
    if (int refused = CheckMoveSource(source)) return moveFailed(refused);
    return placed(false);
  }

  if (exists && settings.overwrite) {
    // The copy in place is given up only for a new file that can take its place, and only once
    // that one stands whole beside it: a full disk or a failed copy leaves the old file (and its
    // list entry) as they were, and the TIC waits. What stands in the inbound under the name may
    // be a directory or a link, which is never moved. The sends of the old file that the mailer
    // has not made are taken back then: they would go out with the new bytes.
    if (int refused = CheckMoveSource(source)) return moveFailed(refused);
    console.WriteLine("Overwriting duplicate file...");
    int r = MoveOver(source, target, [&] {
      return WithdrawPendingSends(log, config, outbound, directory, tic.file, "the new " + tic.file)
                 ? 0
                 : kDosSharingViolation;
    });
    if (r != 0) return moveFailed(r);
    // The log then shows the file as replacing itself, and no other file is deleted for it.
    tic.replaces = tic.file;
    return placed(true);
  }

  if (!exists) {
    // Nothing has changed in the area since the look above.
    int r = MoveToMissing(source, target);
    if (r != 0) return moveFailed(r);
    // MoveToMissing has already removed the source. Deleting it once more by name would find,
    // through the lookup without regard to case, another received file whose name differs only
    // in case (FOO.ZIP moved, foo.zip deleted), which this host can hold beside it.
    return placed(false);
  }

  if (!settings.badDir.empty()) {
    console.Write("  Moving duplicate archive....");
    int r = MoveToBadDir(log, settings, source, tic.file);
    if (r != 0) {
      log.LogEntry(kMarkCreated,
                   "Unable to move duplicate file " + tic.file + " to BadDir (A=" + tic.area + ")");
      console.WriteLine(r == kMoveDestinationExists ? "File already exists!!" : "Failure!");
      return {Placement::kMoveFailed, r};
    }
    log.LogEntry(kMarkCreated,
                 "Moved duplicate file " + tic.file + " to BadDir (A=" + tic.area + ")");
    console.WriteLine("Success!");
    std::string ticFile(ticName);
    // The TIC goes with its file, under a free name if its own is taken. A TIC that still cannot
    // follow (a DOS error, not a name) is deleted here, as a TIC whose placement was dealt with
    // always is; the toss loop then leaves it alone, since a delete of a name that has gone would
    // find another TIC whose name differs only in case.
    std::string ticSource =
        settings.ticDir + std::string(storedName.empty() ? ticName : storedName);
    if (int t = MoveToBadDir(log, settings, ticSource, ticFile)) {
      log.LogEntry(kMarkFailure,
                   "Unable to move " + ticFile + " to BadDir" + ErrorText(t) + ", deleted");
      DeleteFile(ticSource);
    }
    return {Placement::kDuplicateToBadDir};
  }

  console.WriteLine("File Exists!");
  // Only a copy of the file in place is deleted. A different file of the name (a new version sent
  // under the old name) may exist nowhere else: it waits in the inbound with its TIC, replacing
  // nothing, until the sysop makes room for it, and every run that meets it says so.
  if (!SameContent(source, target)) {
    console.WriteLine("Kept in the inbound: the area holds a different file of this name");
    log.LogEntry(kMarkFailure, "Kept " + tic.file + " and " + std::string(ticName) +
                                   " in the inbound: " + shownDirectory() + " holds a different " +
                                   tic.file + " (A=" + tic.area + ")");
    return {Placement::kDuplicateKept};
  }
  log.LogEntry(kMarkDeleted, "OverWrite ability disabled - deleting replacement file");
  log.LogLine("            File: " + FitLeft(tic.file, ' ', 12) + "Area: " + tic.area);
  DeleteFile(source);
  return {Placement::kDuplicateDropped};
}

}  // namespace quorv
