/*
 * Keeps a list of tossed files in memory and in a text file, one line per entry, so that a file
 * received again for an area can be recognised. Load reads the file, ParseDupeStore drops
 * unreadable and outdated lines, and the file is rewritten if any went. Find looks in the hash
 * index byName_, whose values are positions in entries_; Remember appends to the file first and
 * then to both. New entries go at the end, since the index depends on the positions staying as
 * they are.
 */
#include "toss/dupe_store.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <utility>

#include "platform/ascii_case.h"
#include "platform/dos_error.h"
#include "platform/stop.h"
#include "support/calendar.h"
#include "support/file_utils.h"
#include "support/text.h"
#include "toss/tic_name_check.h"

namespace quorv {
namespace {

constexpr int32_t kSecondsPerDay = 86400;

size_t KeyHash(std::string_view area, std::string_view file) {
  // The tab keeps area "AB" with file "C" apart from area "A" with file "BC". Upper-casing both
  // makes the lookup blind to case; different pairs can still share a hash, so Find compares the
  // texts as well.
  return std::hash<std::string>()(UpperCase(area) + '\t' + UpperCase(file));
}

bool SameUpperCased(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (UpperCaseChar(a[i]) != UpperCaseChar(b[i])) return false;
  }
  return true;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// "YYYY-MM-DD" of a year from 1980 to 2099 (what the day count holds), a month and a day that can
// be. Sets `day` to its DayNumber.
bool ParseDate(std::string_view text, int32_t* day) {
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return false;
  for (size_t i : {0, 1, 2, 3, 5, 6, 8, 9}) {
    if (!IsDigit(text[i])) return false;
  }
  auto number = [&](size_t at, size_t n) {
    int value = 0;
    for (size_t i = at; i < at + n; ++i) value = value * 10 + (text[i] - '0');
    return value;
  };
  LocalTime date;
  date.year = number(0, 4);
  date.month = number(5, 2);
  date.day = number(8, 2);
  if (date.year < 1980 || date.year > 2099 || date.month < 1 || date.month > 12 || date.day < 1 ||
      date.day > 31) {
    return false;
  }
  *day = DayNumber(date);
  // A day past its month's end ("2026-02-30") is no date.
  return DayText(*day) == text;
}

bool ParseCrc(std::string_view text, uint32_t* crc) {
  // Exactly eight digits fill the 32 bits, so the shift below never pushes a digit out. This is
  // the length HexLong writes.
  if (text.size() != 8) return false;
  uint32_t value = 0;
  for (char c : text) {
    int digit = 0;
    if (IsDigit(c)) {
      digit = c - '0';
    } else if (c >= 'A' && c <= 'F') {
      digit = c - 'A' + 10;
    } else if (c >= 'a' && c <= 'f') {
      digit = c - 'a' + 10;
    } else {
      return false;
    }
    value = value << 4 | static_cast<uint32_t>(digit);
  }
  *crc = value;
  return true;
}

// The text up to the next blank of `rest`, which then holds what follows that blank.
std::string_view TakeField(std::string_view& rest) {
  const size_t blank = rest.find(' ');
  const std::string_view field = rest.substr(0, blank);
  rest = blank == std::string_view::npos ? std::string_view() : rest.substr(blank + 1);
  return field;
}

// The area comes last because it may contain blanks: it is all that the four fields before it
// leave. On false the entry may be partly filled and must be thrown away.
bool ParseEntry(std::string_view line, DupeEntry* entry) {
  std::string_view rest = line;
  const std::string_view date = TakeField(rest);
  const std::string_view crc = TakeField(rest);
  const std::string_view size = TakeField(rest);
  const std::string_view file = TakeField(rest);
  const std::string_view area = rest;
  int64_t bytes = 0;
  // ParseWholeNumber would take a sign, so the first character must be a digit, which refuses "+5"
  // and "-5". The empty test comes first because size[0] needs a character.
  if (!ParseDate(date, &entry->day) || !ParseCrc(crc, &entry->crc) || size.empty() ||
      !IsDigit(size[0]) || !ParseWholeNumber(size, &bytes) || !IsSafeTicFileValue(file) ||
      area.empty()) {
    return false;
  }
  // A tag is a word or words of printable characters, as a TIC's Area line gives it.
  for (char c : area) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return false;
  }
  if (area.front() == ' ' || area.back() == ' ') return false;
  entry->size = bytes;
  entry->file = std::string(file);
  entry->area = UpperCase(area);
  return true;
}

bool Kept(int32_t day, int32_t today, int32_t days) {
  // With days 30 and today 20000, days 19970 to 20030 are kept. The upper bound drops entries
  // dated far ahead, which would otherwise outlast the period.
  return day >= today - days && day <= today + days;
}

}  // namespace

int32_t DayNumber(const LocalTime& date) {
  return static_cast<int32_t>(UnixTime(date.year, date.month, date.day, 0, 0) / kSecondsPerDay);
}

std::string DayText(int32_t day) {
  // The civil date of a count of days since 1970, over eras of 400 Gregorian years.
  const int64_t z = static_cast<int64_t>(day) + 719468;
  // z counts from 1 March of year 0, so a leap day is the last of its year. Division truncates
  // toward zero, hence the shift for a negative z. Day 0 gives era 4, day of era 135080, year of
  // era 369 and day of year 306, then month 1, day 1 and, with one added for January, year 1970.
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t dayOfEra = z - era * 146097;
  const int64_t yearOfEra =
      (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  const int64_t shifted = (5 * dayOfYear + 2) / 153;  // months from March
  const int64_t dayOfMonth = dayOfYear - (153 * shifted + 2) / 5 + 1;
  const int64_t month = shifted < 10 ? shifted + 3 : shifted - 9;
  const int64_t year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
  char text[80];
  std::snprintf(text, sizeof text, "%04lld-%02lld-%02lld", static_cast<long long>(year),
                static_cast<long long>(month), static_cast<long long>(dayOfMonth));
  return text;
}

// Must stay readable by ParseEntry, for example "2026-02-03 0000ABCD 1234 FOO.ZIP UTILS". The file
// name may hold no blank, or the rest of it would be read as part of the area.
std::string DupeLine(const DupeEntry& entry) {
  return DayText(entry.day) + ' ' + HexLong(entry.crc) + ' ' + std::to_string(entry.size) + ' ' +
         entry.file + ' ' + entry.area + "\r\n";
}

std::vector<DupeEntry> ParseDupeStore(std::string_view bytes, int32_t today, int32_t days,
                                      size_t* dropped) {
  std::vector<DupeEntry> entries;
  entries.reserve(static_cast<size_t>(std::count(bytes.begin(), bytes.end(), '\n')));
  *dropped = 0;
  size_t start = 0;
  while (start < bytes.size()) {
    const size_t end = bytes.find('\n', start);
    if (end == std::string_view::npos) {
      // A last line without its end was cut short by a kill.
      ++*dropped;
      break;
    }
    std::string_view line = bytes.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    start = end + 1;
    DupeEntry entry;
    if (ParseEntry(line, &entry) && Kept(entry.day, today, days)) {
      entries.push_back(std::move(entry));
    } else {
      ++*dropped;
    }
  }
  return entries;
}

DupeStore DupeStore::Load(const std::string& quorvDir, const LocalTime& today, int32_t days) {
  DupeStore store;
  store.path_ = quorvDir + std::string(kDupeStoreName);
  fs::File file;
  const int error = fs::File::Open(store.path_, fs::File::Mode::kRead, &file);
  // No file yet means an empty store; path_ is already set, so the first Remember can create it.
  if (error == kDosFileNotFound) return store;
  if (error != 0) FailRun(error);
  const std::string bytes = ReadRest(file);
  (void)file.Close();  // read only: a failed close loses nothing
  size_t dropped = 0;
  store.entries_ = ParseDupeStore(bytes, DayNumber(today), days, &dropped);
  store.byName_.reserve(store.entries_.size());
  for (size_t i = 0; i < store.entries_.size(); ++i) store.Index(i);
  // The rewrite also removes a last line that was cut short; otherwise the next appended line
  // would run on from it.
  if (dropped > 0) {
    std::string kept;
    for (const DupeEntry& entry : store.entries_) kept += DupeLine(entry);
    ReplaceFile(store.path_, quorvDir + std::string(kNewDupeStoreName), kept);
  }
  return store;
}

const DupeEntry* DupeStore::Find(std::string_view area, std::string_view file, int64_t size,
                                 uint32_t crc) const {
  const auto [first, last] = byName_.equal_range(KeyHash(area, file));
  for (auto at = first; at != last; ++at) {
    const DupeEntry& entry = entries_[at->second];
    if (entry.size == size && entry.crc == crc && SameUpperCased(entry.area, area) &&
        SameUpperCased(entry.file, file)) {
      // The pointer reaches into entries_, so it holds only until a Remember adds an entry, which
      // may move the vector's contents.
      return &entry;
    }
  }
  return nullptr;
}

void DupeStore::Remember(std::string_view area, std::string_view file, int64_t size, uint32_t crc,
                         const LocalTime& now) {
  if (Find(area, file, size, crc) != nullptr) return;
  DupeEntry entry;
  entry.day = DayNumber(now);
  entry.crc = crc;
  entry.size = size;
  entry.file = std::string(file);
  entry.area = UpperCase(area);
  if (!appending_.isOpen()) {
    if (int error = fs::File::Open(path_, fs::File::Mode::kAppendOrCreate, &appending_)) {
      FailRun(error);
    }
  }
  // One write of the whole line: a kill leaves it whole or cut short, never joined to the next.
  const std::string line = DupeLine(entry);
  if (int error = appending_.Write(line.data(), line.size())) FailRun(error);
  // The entry goes in before Index is called, which reads the area and file from entries_ at that
  // position.
  entries_.push_back(std::move(entry));
  Index(entries_.size() - 1);
}

void DupeStore::Index(size_t position) {
  byName_.emplace(KeyHash(entries_[position].area, entries_[position].file),
                  static_cast<uint32_t>(position));
}

}  // namespace quorv
