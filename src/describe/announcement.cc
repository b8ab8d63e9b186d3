#include "describe/announcement.h"

#include <algorithm>
#include <utility>

#include "platform/dos_error.h"
#include "platform/file_system.h"
#include "platform/path_syntax.h"
#include "support/calendar.h"
#include "support/file_utils.h"
#include "support/text.h"

namespace quorv {
namespace {

constexpr size_t kNameWidth = 12;  // an 8.3 name fills it; a longer one pushes the size right
constexpr size_t kSizeWidth = 10;
constexpr char kRule = '\xC4';  // the single horizontal line of code page 437
constexpr char kEndOfText = '\x1A';

}  // namespace

std::string AnnouncementText(const std::string& area, const LocalTime& date,
                             const std::vector<AnnouncedFile>& files) {
  const std::string heading = "New files in " + area + " - " + WeekdayName(date.weekday) + ", " +
                              std::to_string(date.day) + " " + MonthAbbrev(date.month) + " " +
                              std::to_string(date.year);
  std::string text = "\r\n" + heading + "\r\n" + std::string(heading.size(), kRule) + "\r\n";
  const std::string indent(kNameWidth + 1 + kSizeWidth + 2, ' ');
  for (const AnnouncedFile& file : files) {
    std::string entry = PadRightBlanks(file.file, kNameWidth) + " " +
                        PadLeftBlanks(std::to_string(file.size), kSizeWidth);
    bool first = true;
    for (const std::string& line : file.lines) {
      const std::string shown = TrimTrailingBlanks(line);
      if (first) {
        if (!shown.empty()) entry += "  " + shown;
        first = false;
      } else {
        entry += "\r\n" + (shown.empty() ? std::string() : indent + shown);
      }
    }
    text += entry + "\r\n";
  }
  return text + "\r\n";
}

int AppendAnnouncement(const std::string& path, const std::string& report) {
  std::string text;
  fs::File old;
  int error = fs::File::Open(path, fs::File::Mode::kReadIfPlainFile, &old);
  if (error == 0) {
    text = ReadRest(old);
    (void)old.Close();  // read only: a failed close loses nothing
  } else if (error != kDosFileNotFound) {
    return error;
  }
  if (!text.empty() && text.back() == kEndOfText) {
    text.insert(text.size() - 1, report);
  } else {
    text += report;
  }
  // Written without a name, so that a kill while it is written leaves nothing beside the file,
  // then named under a hidden name and renamed over the file.
  const std::string temporary = CopyTemporaryName(path);
  const size_t cut = path.find_last_of("\\/:");
  const std::string directory = cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
  fs::File file;
  error = fs::File::CreateUnnamed(directory, &file);
  if (error != 0) return error;
  error = file.Write(text.data(), text.size());
  // On the disk before the rename, or a crash could leave the name on an empty file.
  if (error == 0) error = file.Sync();
  if (error == 0) {
    error = file.Publish(temporary);
    if (error == kDosFileExists) {
      // One that a run killed between naming and renaming left behind.
      (void)fs::RemoveFile(temporary);
      error = file.Publish(temporary);
    }
  }
  const int closeError = file.Close();
  if (error == 0) error = closeError;
  if (error == 0) error = fs::ReplacePath(temporary, path);
  if (error != 0) (void)fs::RemoveFile(temporary);
  return error;
}

void Announcements::Add(const std::string& path, const std::string& area, AnnouncedFile file) {
  files_.push_back({path, area, std::move(file)});
}

void Announcements::WriteAll(LogFile& log, const LocalTime& date, const std::string& programDir) {
  std::vector<std::string> paths;
  for (const Entry& entry : files_) {
    if (std::find(paths.begin(), paths.end(), entry.path) == paths.end()) {
      paths.push_back(entry.path);
    }
  }
  for (const std::string& path : paths) {
    // The areas of this file in the order their first new file came, each with its files.
    std::vector<std::pair<std::string, std::vector<AnnouncedFile>>> areas;
    for (const Entry& entry : files_) {
      if (entry.path != path) continue;
      auto area = std::find_if(areas.begin(), areas.end(),
                               [&](const auto& a) { return a.first == entry.area; });
      if (area == areas.end()) area = areas.insert(areas.end(), {entry.area, {}});
      area->second.push_back(entry.file);
    }
    std::string report;
    for (const auto& [area, files] : areas) report += AnnouncementText(area, date, files);
    const std::string file = IsRelativePath(path) ? programDir + path : path;
    const int error = AppendAnnouncement(file, report);
    for (const auto& [area, files] : areas) {
      if (error == 0) {
        log.LogEntry(kMarkCreated, "Announced " + std::to_string(files.size()) + " new file" +
                                       (files.size() == 1 ? "" : "s") + " of " + area + " in " +
                                       file);
      } else {
        log.LogEntry(kMarkFailure, "Unable to announce the new files of " + area + " in " + file +
                                       " (Error " + std::to_string(error) + ")");
      }
    }
  }
}

}  // namespace quorv
