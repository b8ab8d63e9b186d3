#include "config/area_definitions.h"

#include <string>

#include "log/log_file.h"
#include "platform/error_levels.h"
#include "platform/file_system.h"
#include "platform/host_path.h"
#include "platform/stop.h"
#include "support/text.h"

namespace quorv {
namespace {

constexpr size_t kMaxAreaPassword = 8;

bool Contains(const std::string& line, std::string_view keyword) {
  return UpperCase(line).find(keyword) != std::string::npos;
}

std::string UpperValue(std::string_view keyword, const std::string& line) {
  return UpperCase(KeywordValue(keyword, line));
}

// TriBBS wants a FILES.LST in every area directory; an existing one is not touched. A directory
// that does not exist ends the run, with `where` (the block, its line and the path as written)
// after the upper-cased path, so that the sysop finds the line to mend.
void EnsureFileList(Console& console, LogFile& log, const std::string& path,
                    const std::string& where) {
  const std::string listName = path + "FILES.LST";
  fs::File file;
  int error = fs::File::Open(listName, fs::File::Mode::kRead, &file);
  if (error == kDosFileNotFound) {
    // Exclusive, so that a list written meanwhile by someone else is never emptied.
    error = fs::File::Open(listName, fs::File::Mode::kCreateNew, &file);
  }
  if (error == kDosPathNotFound) {
    console.WriteLine("Invalid path -> " + path);
    log.LogEntry(kMarkFailure, "Invalid path in areas def. -> " + path);
    StopRun(kLevelBadPath, {where});
  }
  // Read, or made empty: a failed close loses nothing.
  if (file.isOpen()) (void)file.Close();
}

}  // namespace

// Why `path` cannot be an area's directory, or nothing when it can. The program's own directories
// are no areas: the pass-through clean-up deletes every file in TICS that no outbound TIC names,
// WORK is emptied for every archive, and an empty value would place files in whatever the current
// directory is (WORK, while tossing). The paths are compared where they lead, so that neither
// "QUORV/WORK/.." nor a link to WORK passes for another directory.
std::string UnusableAreaPath(const Settings& settings, const std::string& path) {
  if (path.empty()) return "is empty";
  const std::string directory(WithoutSeparator(path));
  const std::string own(WithoutSeparator(settings.quorvDir));
  if (!own.empty()) {
    if (fs::SamePlace(directory, own)) return "is the program directory";
    const std::string sep(1, SeparatorFor(settings.quorvDir));
    if (fs::SamePlace(directory, own + sep + "TICS")) return "is the program's TICS directory";
    if (fs::SamePlace(directory, own + sep + "WORK")) return "is the program's WORK directory";
  }
  return {};
}

namespace {

// The log's words for an area line that is not where the block needs it: stored line `n`, where
// the block's `keyword` was looked for.
std::string MissingAreaLine(const ConfigLines& lines, size_t n, const std::string& tag,
                            std::string_view keyword) {
  const size_t fileLine = lines.FileLineNumber(n);
  return "Area " + tag + ": no " + std::string(keyword) +
         (fileLine == 0 ? " line before the end of the file"
                        : " in line " + std::to_string(fileLine) + ", where the block needs it");
}

}  // namespace

void ReadAreaDefinitions(Console& console, LogFile& log, const ConfigLines& lines,
                         Configuration& config) {
  size_t i = 0;
  while (true) {
    do {
      ++i;
    } while (i <= lines.size() && !FirstWordIs(lines[i - 1], "AREA"));
    if (i > lines.size()) return;

    AreaRecord area;
    area.tag = UpperValue("AREA", lines[i - 1]);
    if (area.tag.size() > 1 && area.tag.back() == '*') {
      area.tagIsPrefix = true;
      area.tag.pop_back();
    }

    const std::string* line = &ConfigLineAt(lines, ++i);
    // An ANNOUNCE line whose path holds the letters UPLINK is no UPLINK line.
    if (Contains(*line, "UPLINK") && !FirstWordIs(*line, "ANNOUNCE")) {
      area.uplink = UpperValue("UPLINK", *line);
      line = &ConfigLineAt(lines, ++i);
    }

    if (Contains(*line, "ANNOUNCE")) {
      // A path, in its own case: a file name on the host is matched as written when it is new.
      area.announce = KeywordValue("ANNOUNCE", *line);
      line = &ConfigLineAt(lines, ++i);
    }

    // As many SENDTO lines as the area's downlinks need, one after the other, read in order.
    while (Contains(*line, "SENDTO")) {
      const std::string words = UpperValue("SENDTO", *line);
      if (!words.empty()) {
        area.configuredSendTo += (area.configuredSendTo.empty() ? "" : " ") + words;
      }
      line = &ConfigLineAt(lines, ++i);
    }
    area.sendTo = area.configuredSendTo;

    if (Contains(*line, "PATH")) {
      area.path = WithSeparator(UpperValue("PATH", *line));
      std::string unusable = UnusableAreaPath(config.settings, area.path);
      if (!unusable.empty()) {
        console.WriteLine("problems with areas - unusable PATH");
        console.WriteLine("the PATH in the " + area.tag + " definition " + unusable + ".");
        log.LogEntry(kMarkFailure, "Unusable PATH in areas def. " + area.tag + " - " + unusable);
        StopRun(kLevelNoAreaPath);
      }
      EnsureFileList(console, log, area.path,
                     "Area " + area.tag + ": PATH in line " +
                         std::to_string(lines.FileLineNumber(i)) +
                         " names no existing directory: " + KeywordValue("PATH", *line));
    } else if (Contains(*line, "PASSTHRU")) {
      area.path = std::string(kPassThroughPath);
    } else {
      console.WriteLine("problems with areas - unable to find either");
      console.WriteLine("a PATH or PASSTHRU keyword in the " + area.tag + " definition.");
      StopRun(kLevelNoAreaPath, {MissingAreaLine(lines, i, area.tag, "PATH or PASSTHRU")}, true);
    }

    line = &ConfigLineAt(lines, ++i);
    if (!Contains(*line, "PASSWORD")) {
      console.WriteLine("problems with areas - unable to find");
      console.WriteLine("a PASSWORD keyword in the " + area.tag + " definition.");
      StopRun(kLevelNoAreaPassword, {MissingAreaLine(lines, i, area.tag, "PASSWORD")}, true);
    }
    const std::string password = UpperValue("PASSWORD", *line);
    if (password.size() > kMaxAreaPassword) {
      // The area record holds 8 characters: a TIC carrying the whole password would be refused
      // as wrong. The password itself is not written: a log is no place for secrets.
      log.LogEntry(kMarkFailure, "PASSWORD of area " + area.tag + " is longer than " +
                                     std::to_string(kMaxAreaPassword) +
                                     " characters: only its first " +
                                     std::to_string(kMaxAreaPassword) + " are kept");
    }
    area.password = LeftChars(password, kMaxAreaPassword);
    config.areas.push_back(area);
  }
}

}  // namespace quorv
