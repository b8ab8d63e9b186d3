#include "log/log_file.h"

#include <charconv>
#include <cstdint>
#include <cstring>

#include "platform/byte_words.h"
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

bool IsControl(char c) { return static_cast<unsigned char>(c) < 0x20 || c == '\x7F'; }

// Replaces every control byte of `bytes` from `at` on with '?', looking at eight at a time.
void MaskControls(std::string& bytes, size_t at) {
  for (; at + 8 <= bytes.size(); at += 8) {
    if (HasControlOrDelete(EightBytesAt(bytes.data() + at))) {
      for (size_t i = at; i < at + 8; ++i) {
        if (IsControl(bytes[i])) bytes[i] = '?';
      }
    }
  }
  for (; at < bytes.size(); ++at) {
    if (IsControl(bytes[at])) bytes[at] = '?';
  }
}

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
  first_.clear();
  first_ += mark;
  first_ += ' ';
  AppendStamp(first_);
  first_ += "  ";
  first_ += text;
  Put(first_);
}

void LogFile::AppendAreaSizeLine(std::string& line, std::string_view area, int64_t size) {
  line += "            Area: ";
  line += area;
  const size_t fill = area.size() < 13 ? 14 - area.size() : 1;
  line.append(fill, ' ');
  line += "Size: ";
  char digits[24];
  line.append(digits, std::to_chars(digits, digits + sizeof digits, size).ptr);
}

void LogFile::LogMovedFile(std::string_view area, std::string_view file,
                           std::string_view destination, int64_t size,
                           std::string_view shownDestination) {
  first_.clear();
  first_ += "+ ";
  AppendStamp(first_);
  first_ += "  Moved file ";
  first_ += file;
  first_ += " to ";
  if (shownDestination.empty()) {
    first_ += WithoutSeparator(ShownPath(destination));
  } else {
    first_ += shownDestination;
  }
  second_.clear();
  AppendAreaSizeLine(second_, area, size);
  Put({first_, second_});
}

void LogFile::LogReplacedFile(std::string_view area, std::string_view file,
                              std::string_view destination, std::string_view replaced,
                              int64_t size) {
  std::string line = "+ " + Stamp() + "  Replaced ";
  line += ShownPath(std::string(destination) + std::string(replaced));
  line += " with ";
  line += file;
  second_.clear();
  AppendAreaSizeLine(second_, area, size);
  Put({line, second_});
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
  std::string stamp;
  AppendStamp(stamp);
  return stamp;
}

void LogFile::AppendStamp(std::string& line) {
  const LocalTime now = clock_.Now();
  AppendTwoDigits(line, now.hour);
  line += ':';
  AppendTwoDigits(line, now.minute);
  line += ':';
  AppendTwoDigits(line, now.second);
}

void LogFile::Put(std::string_view line) { Put({line}); }

void LogFile::Put(std::initializer_list<std::string_view> lines) {
  if (!file_.isOpen()) return;
  std::string& bytes = bytes_;
  bytes.clear();
  for (std::string_view line : lines) {
    const size_t start = bytes.size();
    bytes += line;
    // Entries carry names and tags from received TIC files. A control byte among them must not
    // end the line early (a forged entry) nor reach the terminal of whoever reads the log.
    MaskControls(bytes, start);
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
