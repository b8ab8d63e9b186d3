#include "log/log_file.h"

#include "platform/dos_error.h"
#include "platform/file_system.h"
#include "platform/host_path.h"
#include "platform/stop.h"
#include "support/calendar.h"
#include "support/file_utils.h"
#include "support/text.h"

namespace quorv {
namespace {

constexpr std::string_view kLogName = "QUORV.LOG";

}  // namespace

void LogFile::OpenLog() {
  stats = RunStats{};
  // Made only where no log stands: one that another program made a moment ago is appended to,
  // never emptied.
  int error = fs::File::Open(kLogName, fs::File::Mode::kCreateNew, &file_);
  if (error == kDosFileExists) {
    if (int appendError = fs::File::Open(kLogName, fs::File::Mode::kAppend, &file_)) {
      FailRun(appendError);
    }
    Put("");
  } else if (error != 0) {
    FailRun(error);
  }
}

void LogFile::WriteRunHeader() {
  LocalTime now = clock_.Now();
  Put("");
  Put("----------  " + WeekdayAbbrev(now.weekday) + " " + std::to_string(now.day) + " " +
      MonthAbbrev(now.month) + " " + std::to_string(now.year) + " " + std::string(kProductName));
}

void LogFile::LogLine(std::string_view text) { Put(text); }

void LogFile::LogEntry(char mark, std::string_view text) {
  // Appended piece by piece: a literal joined to a temporary string makes GCC's -Wrestrict see a
  // copy onto itself at -O3.
  std::string line(1, mark);
  line += ' ';
  line += Stamp();
  line += "  ";
  line += text;
  Put(line);
}

std::string LogFile::AreaSizeLine(std::string_view area, int64_t size) {
  std::string line = "            Area: ";
  line += area;
  size_t fill = area.size() < 13 ? 14 - area.size() : 1;
  line += std::string(fill, ' ') + "Size: " + DecimalText(size);
  return line;
}

void LogFile::LogMovedFile(std::string_view area, std::string_view file,
                           std::string_view destination, int64_t size) {
  std::string line = "+ " + Stamp() + "  Moved file ";
  line += file;
  line += " to ";
  line += WithoutSeparator(ShownPath(destination));
  Put({line, AreaSizeLine(area, size)});
}

void LogFile::LogReplacedFile(std::string_view area, std::string_view file,
                              std::string_view destination, std::string_view replaced,
                              int64_t size) {
  std::string line = "+ " + Stamp() + "  Replaced ";
  line += ShownPath(std::string(destination) + std::string(replaced));
  line += " with ";
  line += file;
  Put({line, AreaSizeLine(area, size)});
}

void LogFile::LogDeletedOrphan(std::string_view tic, std::string_view area, std::string_view file) {
  std::string line = "- " + Stamp() + "  Deleted orphan ";
  line += tic;
  line += " (A=";
  line += area;
  line += ") (F=";
  line += file;
  line += ")";
  Put(line);
}

void LogFile::WriteStatistics() {
  std::string first(1, kMarkStatistics);
  first += ' ';
  first += Stamp();
  first += "  Orphans:";
  first += FitRight(DecimalText(stats.orphans), ' ', 9);
  first += "  Unknown Areas: ";
  first += FitRight(DecimalText(stats.unknownAreas), ' ', 9);
  std::string second = "            Total Files:";
  second += FitRight(DecimalText(stats.totalFiles), ' ', 5);
  second += "  Total Bytes: ";
  // The field holds eleven digits; a larger total widens it rather than losing digits.
  const std::string bytes = DecimalText(stats.totalBytes);
  second += bytes.size() > 11 ? bytes : FitRight(bytes, ' ', 11);
  Put({first, second});
}

void LogFile::CloseLog() {
  if (!file_.isOpen()) return;
  if (int error = file_.Close()) FailRun(error);
}

std::string LogFile::Stamp() {
  LocalTime now = clock_.Now();
  return TwoDigits(static_cast<uint16_t>(now.hour)) + ":" +
         TwoDigits(static_cast<uint16_t>(now.minute)) + ":" +
         TwoDigits(static_cast<uint16_t>(now.second));
}

void LogFile::Put(std::string_view line) { Put({line}); }

void LogFile::Put(std::initializer_list<std::string_view> lines) {
  if (!file_.isOpen()) return;
  std::string bytes;
  for (std::string_view line : lines) {
    const size_t start = bytes.size();
    bytes += line;
    // Entries carry names and tags from received TIC files. A control byte among them must not
    // end the line early (a forged entry) nor reach the terminal of whoever reads the log.
    for (size_t i = start; i < bytes.size(); ++i) {
      if (static_cast<unsigned char>(bytes[i]) < 0x20 || bytes[i] == '\x7F') bytes[i] = '?';
    }
    bytes += "\r\n";
  }
  // The lines of one entry go out in one write: together, and at one call's cost.
  if (int error = file_.Write(bytes.data(), bytes.size())) {
    // A log that cannot grow is given up: the failure ends the run once, and the exit procedure's
    // own entries then write nothing instead of failing (and being reported) a second time.
    file_ = fs::File();
    FailRun(error);
  }
}

}  // namespace quorv
