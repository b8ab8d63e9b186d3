// QUORV.DUP in the program directory: the files tossed in the last DUPEDAYS days, so that a file
// that comes back (by a second way, or sent again by a link) is known as one already tossed and
// is neither placed, listed nor sent round again. A file is the same when its area (the TIC's
// tag), its name (in any case), its size and its CRC-32 are; a file of a known name with another
// CRC is a new one.
//
// The store is text, one file a line, CR LF: the date of its toss (YYYY-MM-DD, local time), its
// CRC-32 in eight hexadecimal digits, its size in decimal, its name and the area's tag, separated
// by single blanks (a name holds no blank, a tag may, so the tag is last):
//
//   2026-12-26 1A2B3C4D 123456 NODELIST.ZIP NODELIST
//
// A run reads it once, in one pass, as the toss begins: lines older than the days kept, lines a
// kill cut short (no line end) and lines that are no entry are dropped, and when any was, the rest
// is written whole beside the store and renamed over it, so that a kill leaves the old store or
// the new one. Each file tossed afterwards is appended as one line in one write: a kill leaves
// the line whole or cut short, and a line cut short is dropped by the next run.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/clock.h"
#include "platform/file_system.h"

namespace quorv {

inline constexpr std::string_view kDupeStoreName = "QUORV.DUP";
inline constexpr std::string_view kNewDupeStoreName = "QUORV~.DUP";

struct DupeEntry {
  int32_t day = 0;  // DayNumber of the date
  uint32_t crc = 0;
  int64_t size = 0;
  std::string file;  // as the TIC named it
  std::string area;  // the TIC's tag, upper-cased

  bool operator==(const DupeEntry&) const = default;
};

// Days since 1970 of a local date.
int32_t DayNumber(const LocalTime& date);
// The date of a DayNumber as the store writes it, YYYY-MM-DD.
std::string DayText(int32_t day);

// The entry as the store writes it, with its CR LF.
std::string DupeLine(const DupeEntry& entry);

// The entries of a store's bytes that `today` (a DayNumber) keeps with `days` days: those dated
// at most `days` days before today (or after it, for a clock set back). `dropped` counts the
// lines that are not kept: expired, cut short or no entry.
std::vector<DupeEntry> ParseDupeStore(std::string_view bytes, int32_t today, int32_t days,
                                      size_t* dropped);

class DupeStore {
 public:
  // Reads the store of `quorvDir` (none: an empty store) as of `today` and writes it anew when a
  // line was dropped. A store that cannot be read or written is a run-time failure.
  static DupeStore Load(const std::string& quorvDir, const LocalTime& today, int32_t days);

  // The entry of a file tossed before that is this one; nullptr when there is none.
  const DupeEntry* Find(std::string_view area, std::string_view file, int64_t size,
                        uint32_t crc) const;

  // Remembers a file tossed now (dated `now`), appended to the store; a file remembered already
  // is not added again. A failed write is a run-time failure.
  void Remember(std::string_view area, std::string_view file, int64_t size, uint32_t crc,
                const LocalTime& now);

  const std::vector<DupeEntry>& entries() const { return entries_; }

 private:
  void Index(size_t position);

  std::string path_;
  std::vector<DupeEntry> entries_;
  // The positions of the entries by a hash of their area and upper-cased name: a month of a hub's
  // files is held without a second copy of each name.
  std::unordered_multimap<size_t, uint32_t> byName_;
  fs::File appending_;  // the store held open for appending, from the first file remembered
};

}  // namespace quorv
