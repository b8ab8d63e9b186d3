// The stored lines of the configuration file and the global keywords read from them. The table
// lives only while LoadConfiguration runs; the area and node readers scan it with their own rules.
// Every function that finds an error ends the run with its level (StopRun) and does not return.
#pragma once

#include <array>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/settings.h"
#include "log/log_file.h"
#include "platform/console.h"

namespace quorv {

// The longest configuration line the program holds, a DOS text line: a longer one is refused when
// the file is loaded, never cut, so no keyword, value or archiver command loses its end.
inline constexpr size_t kMaxConfigLine = 255;

// The archiver keywords in the order they are checked, matching ArchiverKeyword.
inline constexpr std::array<std::string_view, kArchiverKeywordCount> kArchiverKeywords = {
    "ARJ ", "ARC ", "LHA ", "PAK ", "SQZ ", "ZIP ", "ZOO "};

// The stored lines in file order; stored line n is lines[n - 1]. A ";" that begins a line's text
// or follows a blank starts a comment, which is never matched for a keyword: the file's lines are
// stored without it, and a line that is all comment (";" first, blanks before it or not) is not
// stored at all; empty lines are. A ";" inside a word ("PASSWORD AB;CD") starts no comment. Each
// stored line keeps its number in the file, which differs from n once a comment stands before it.
class ConfigLines {
 public:
  ConfigLines() = default;
  // A table made in code: its lines are numbered 1, 2, ... as in a file without comments.
  ConfigLines(std::initializer_list<std::string> lines);

  void Add(std::string line, size_t fileLineNumber);
  size_t size() const { return lines_.size(); }
  bool empty() const { return lines_.empty(); }
  const std::string& operator[](size_t i) const { return lines_[i]; }
  std::vector<std::string>::const_iterator begin() const { return lines_.begin(); }
  std::vector<std::string>::const_iterator end() const { return lines_.end(); }
  // The number in the file of stored line n; 0 when n is not a line number of the table.
  size_t FileLineNumber(size_t n) const;

 private:
  std::vector<std::string> lines_;
  std::vector<size_t> fileLineNumbers_;
};

// The stored line n, or the empty text when n is not a line number of the table.
const std::string& ConfigLineAt(const ConfigLines& lines, size_t n);

// Reads the whole file, every line whole up to one character past kMaxConfigLine (so a longer
// line is seen as such); false when it cannot be opened.
bool LoadConfigLines(const std::string& fileName, ConfigLines* lines);

// True when the line's first word, leading blanks skipped and compared in any case, is `word`
// (upper case): the line "AREA UTIL" starts an area block, "TRIBBS /home/bbs/filearea" does not.
bool FirstWordIs(const std::string& line, std::string_view word);

// The number of the first line that begins with `keyword` (upper case, compared with the line's
// first characters upper-cased), 0 when none does. Only the keyword's own length is compared, so
// a flag matches "ORPHAN NO" and a valued keyword passed with its blank needs a blank after it.
size_t FindConfigKeyword(const ConfigLines& lines, std::string_view keyword);

// The keyword's value (KeywordValue) in its case; empty when absent. A required keyword that is
// absent or has an empty value ends the run through KeywordMissing.
std::string ConfigKeyword(Console& console, const ConfigLines& lines, std::string_view keyword,
                          bool required);

// Reports the keyword (as passed, with its trailing blank) and ends the run with level 6; `reason`
// (which keyword, and whether its line is missing or empty) goes to the log after the level's line.
[[noreturn]] void KeywordMissing(Console& console, std::string_view keyword,
                                 std::string reason = {});

// A flag keyword as the configuration sets it. The first line that begins with the flag decides:
// the flag alone, or followed by YES, ON, TRUE or 1, is on; followed by NO, OFF, FALSE or 0 (any
// case) it is off. Any other text after it leaves the flag on, as a line naming a flag always
// turned it on, and is given in `unknownValue` with the line's number in the file.
struct FlagSetting {
  bool on = false;
  size_t fileLineNumber = 0;                // 0 when no line sets the flag
  std::optional<std::string> unknownValue;  // the text after the flag that is no flag value
};
FlagSetting ReadFlag(const ConfigLines& lines, std::string_view flag);

// A value that a run takes otherwise than it is written (a flag followed by a word that is no
// flag value, a count of days or hours that is no number in its range): the log entry a run
// writes with `!`, then what to write instead.
struct SettingProblem {
  size_t line = 0;  // in the file
  std::string entry;
  std::string advice;
};
std::vector<SettingProblem> SettingValueProblems(const ConfigLines& lines);

// The settings of the global keywords, or ends the run with level 3, 6 or 10. A flag followed by
// a value that is no flag value is reported in the log.
Settings ReadGlobalSettings(Console& console, LogFile& log, const ConfigLines& lines);

// Puts the description file names in place of "!2!" and finds the program: the first word as
// written, else with ".EXE", else with ".COM" appended (the last two leave two blanks before the
// rest of the command). No "!1!" or "!2!", or no program, ends the run with level 10.
void CheckArchiverCommand(std::string& command);

// Why the archiver command of `keyword` (with its blank, "ZIP ") in line `fileLine` of the file
// cannot be used, in lines that name the kind, the program and what to write instead; empty when
// it can, and `command` is then rewritten as CheckArchiverCommand does. A program given without a
// path is looked for in the current directory alone, as DOS did: the lines say which program of
// the host's PATH the sysop most likely meant.
std::vector<std::string> ArchiverCommandProblem(std::string_view keyword, size_t fileLine,
                                                std::string& command);

}  // namespace quorv
