// The log QUORV.LOG and the run statistics. Every run appends a dated header, then one-line entries
// (a mark, a blank, hh:mm:ss, two blanks, the text), plain continuation lines indented by twelve
// blanks, two-line entries for placed files and, at the end, the two statistics lines. Lines are
// code page 437 bytes ending in CR LF, written straight to the file in the order of the calls; a
// control byte within a line is written as "?". A write error is a run-time failure. While the
// log is closed every write does nothing; a write that fails closes it.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "platform/clock.h"
#include "platform/file_system.h"

namespace quorv {

// The marks of log entries.
inline constexpr char kMarkFailure = '!';
inline constexpr char kMarkStatus = '*';
inline constexpr char kMarkCreated = '+';
inline constexpr char kMarkDeleted = '-';
inline constexpr char kMarkUnknown = '?';
inline constexpr char kMarkPassword = '\xAF';
inline constexpr char kMarkHatched = '\xF0';
inline constexpr char kMarkStatistics = '\xF7';

inline constexpr std::string_view kProductName = "Quorvex For TriBBS v1.11";

struct RunStats {
  int32_t orphans = 0;
  int64_t totalBytes = 0;  // sizes are 64-bit: files of 2 GiB and more are counted whole
  int32_t totalFiles = 0;
  int32_t unknownAreas = 0;
};

class LogFile {
 public:
  explicit LogFile(Clock& clock) : clock_(clock) {}

  // Opens QUORV.LOG in the current directory for appending (writing one empty line at once) or
  // creates it; zeroes the counters.
  void OpenLog();
  void WriteRunHeader();
  void LogLine(std::string_view text);
  void LogEntry(char mark, std::string_view text);
  // `shownDestination`, when given, is the destination directory as the log shows it (without its
  // separator), worked out already.
  void LogMovedFile(std::string_view area, std::string_view file, std::string_view destination,
                    int64_t size, std::string_view shownDestination = {});
  void LogReplacedFile(std::string_view area, std::string_view file, std::string_view destination,
                       std::string_view replaced, int64_t size);
  void LogDeletedOrphan(std::string_view tic, std::string_view area, std::string_view file);
  void WriteStatistics();
  void CloseLog();

  bool isOpen() const { return file_.isOpen(); }
  RunStats stats;

 private:
  std::string Stamp();
  void AppendStamp(std::string& line);  // HH:MM:SS of now
  void AppendAreaSizeLine(std::string& line, std::string_view area, int64_t size);
  void Put(std::string_view line);
  void Put(std::initializer_list<std::string_view> lines);  // in one write

  Clock& clock_;
  fs::File file_;
  // The bytes of the entry being written, kept from one entry to the next for their room.
  std::string bytes_;
  std::string first_;
  std::string second_;
};

}  // namespace quorv
