// The reports of new files that an area's ANNOUNCE line asks for: after a run that placed files in
// the area, a bulletin for the BBS's callers is appended to the text file the line names, in code
// page 437 with CR LF line ends: a heading with the date and the area, then each new file with its
// name, size and description lines, as the caller reads them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "log/log_file.h"
#include "platform/clock.h"

namespace quorv {

struct AnnouncedFile {
  std::string file;
  int64_t size = 0;
  std::vector<std::string> lines;  // the description, shaped as the file list holds it
};

// The report of `files`, new in `area` on `date`: an empty line, the heading and its rule, one
// entry per file and an empty line after them, every line ended by CR LF.
std::string AnnouncementText(const std::string& area, const LocalTime& date,
                             const std::vector<AnnouncedFile>& files);

// Appends `report` to the text file `path` (made when missing), before a Ctrl-Z that ends the
// old text: the old text and the report are written beside it in a file without a name, which
// is then named under a hidden name and renamed over it, so that a kill leaves the file as it was
// or with the whole report. 0 or the DOS code of the step that failed, which leaves the file as
// it was.
[[nodiscard]] int AppendAnnouncement(const std::string& path, const std::string& report);

// The files placed in a run for the areas that announce them, in the order they were placed.
class Announcements {
 public:
  // `path` as its area's ANNOUNCE line gives it; `area` the TIC's tag.
  void Add(const std::string& path, const std::string& area, AnnouncedFile file);
  bool empty() const { return files_.empty(); }

  // At the end of the run: one report per area, dated `date`, appended to each file in one
  // write (a relative path lies in `programDir`); logged with '+', a file that cannot be written
  // with '!'. Nothing is written for an area that had no new file.
  void WriteAll(LogFile& log, const LocalTime& date, const std::string& programDir);

 private:
  struct Entry {
    std::string path;
    std::string area;
    AnnouncedFile file;
  };
  std::vector<Entry> files_;
};

}  // namespace quorv
