#include "config/configuration.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>
#include <utility>

#include "config/area_definitions.h"
#include "config/config_lines.h"
#include "config/node_definitions.h"
#include "log/log_file.h"
#include "platform/child_process.h"
#include "platform/error_levels.h"
#include "platform/file_system.h"
#include "platform/stop.h"
#include "platform/text_file.h"
#include "support/file_utils.h"
#include "support/text.h"

namespace quorv {
namespace {

// A GMT offset is a count of hours; east of Greenwich it is negative.
constexpr int64_t kMaxGmtOffset = 23;

// Ten years of tossed files is more than any hub keeps.
constexpr int64_t kMaxDupeDays = 3650;

// The flag keywords with the setting each turns on. A flag added here is read, and its value
// checked, like every other.
struct FlagKeyword {
  std::string_view keyword;
  bool Settings::*setting;
};
constexpr FlagKeyword kFlagKeywords[] = {
    {"ORPHAN", &Settings::orphan},       {"ADDUPLOAD", &Settings::addUpload},
    {"OVERWRITE", &Settings::overwrite}, {"TRIBBS5", &Settings::tribbs5},
    {"CHECKCRC", &Settings::checkCrc},   {"SKIPSEEN", &Settings::skipSeen},
    {"SECURE", &Settings::secure},       {"NOCRC", &Settings::noCrc},
    {"FILEFIX", &Settings::fileFix},     {"LINKPW", &Settings::linkPw},
};

constexpr std::string_view kFlagOff[] = {"NO", "OFF", "FALSE", "0"};
constexpr std::string_view kFlagOn[] = {"YES", "ON", "TRUE", "1"};

bool OneOf(const std::string& word, std::span<const std::string_view> words) {
  for (std::string_view w : words) {
    if (word == w) return true;
  }
  return false;
}

// A directory setting with its separator; a given directory that does not exist ends the run,
// naming the keyword, its line and the path as written.
std::string CheckedDirectory(Console& console, const ConfigLines& lines, std::string_view keyword,
                             bool required) {
  const std::string value = ConfigKeyword(console, lines, keyword, required);
  std::string dir = WithSeparator(value);
  if (!dir.empty() && !DirectoryExists(dir)) {
    StopRun(kLevelBadPath,
            {std::string(TrimTrailingBlanks(keyword)) + " in line " +
             std::to_string(lines.FileLineNumber(FindConfigKeyword(lines, keyword))) +
             " names no existing directory: " + value});
  }
  return dir;
}

// A program word with no directory in it, which only the current directory would hold.
bool IsBareProgramName(std::string_view program) {
  return program.find_first_of("/\\:") == std::string_view::npos;
}

// The last part of a program path, what PATH would be searched for.
std::string_view ProgramNamePart(std::string_view program) {
  const size_t slash = program.find_last_of("/\\:");
  return slash == std::string_view::npos ? program : program.substr(slash + 1);
}

// Ends the run for a configuration that cannot be used as it stands, reported as a missing
// keyword is (the problem blinking on the console) with the reason on the line after it, both in
// the log too, so that a run from a scheduler leaves the words behind.
[[noreturn]] void RefuseConfiguration(Console& console, LogFile& log, const std::string& problem,
                                      const std::string& reason) {
  console.WriteLine();
  console.WriteLine();
  console.SetColours(kWhite + kBlink, kBlack);
  console.WriteLine(problem + "!!");
  console.SetColours(kLightGrey, kBlack);
  console.WriteLine(reason);
  log.LogEntry(kMarkFailure, problem);
  log.LogLine("            " + reason);
  StopRun(kLevelKeywordMissing);
}

// A line is never cut: a cut SENDTO sends to a stranger, a cut PATH may name another directory.
void RefuseLongLines(Console& console, LogFile& log, const ConfigLines& lines) {
  for (size_t n = 1; n <= lines.size(); ++n) {
    if (ConfigLineAt(lines, n).size() <= kMaxConfigLine) continue;
    RefuseConfiguration(console, log,
                        "Line " + std::to_string(lines.FileLineNumber(n)) +
                            " of the configuration file is longer than " +
                            std::to_string(kMaxConfigLine) + " characters",
                        "Nothing is cut: shorten the line.");
  }
}

// Files go out only from a known address and through a directory that a mailer reads: without
// ADDRESS they would come "From 0:0/0" (and flow files land in an outbound that binkd never
// reads), without MAILDIR or OUTBOUND the attaches would be written into WORK. So a run that may
// send (an area has downlinks, or a hatch is asked for) needs both.
void RequireSendingKeywords(Console& console, LogFile& log, const Configuration& config,
                            bool hatchMode) {
  std::string sender;
  for (const AreaRecord& area : config.areas) {
    if (!area.sendTo.empty()) {
      sender = "Area " + area.tag + " has downlinks (SENDTO): files go out";
      break;
    }
  }
  if (sender.empty() && hatchMode) sender = "A hatch sends files out";
  if (sender.empty()) return;
  const Settings& s = config.settings;
  if (s.address.empty()) {
    RefuseConfiguration(console, log, "Keyword 'ADDRESS ' not found in config file",
                        sender + " from this system's ADDRESS.");
  }
  if (s.mailDir.empty() && s.outbound.empty()) {
    RefuseConfiguration(console, log,
                        "Keywords 'MAILDIR ' and 'OUTBOUND ' not found in config file",
                        sender + " through MAILDIR or OUTBOUND.");
  }
}

// The line up to its comment: a ";" at its start or after a blank (or tab) begins one.
std::string_view WithoutComment(std::string_view line) {
  for (size_t i = 0; i < line.size(); ++i) {
    if (line[i] == ';' && (i == 0 || line[i - 1] == ' ' || line[i - 1] == '\t')) {
      return line.substr(0, i);
    }
  }
  return line;
}

// The count keywords (days or hours from 0 to their most) with the setting each gives. A count
// that is missing or no such number keeps its default; SettingValueProblems tells which.
struct CountKeyword {
  std::string_view keyword;  // with its blank
  int32_t Settings::*setting;
  int32_t fallback;
  int64_t max;
  std::string_view unit;
  // The keyword turns on a store: given without a number it asked for one, and gets none.
  bool store;
};
constexpr CountKeyword kCountKeywords[] = {
    {"STALEDAYS ", &Settings::staleDays, kDefaultStaleDays, kMaxWaitSetting, "days", false},
    {"TICWAIT ", &Settings::ticWaitHours, 0, kMaxWaitSetting, "hours", false},
    {"DUPEDAYS ", &Settings::dupeDays, 0, kMaxDupeDays, "days", true},
};

// The count's value as written, with its line; nullopt when no line gives it.
struct CountLine {
  std::string value;
  size_t line = 0;
  bool valid = false;  // a whole number from 0 to the count's most: `number`
  int64_t number = 0;
};
std::optional<CountLine> ReadCount(const ConfigLines& lines, const CountKeyword& count) {
  const size_t n = FindConfigKeyword(lines, count.keyword);
  if (n == 0) return std::nullopt;
  CountLine read{KeywordValue(count.keyword, ConfigLineAt(lines, n)), lines.FileLineNumber(n)};
  read.valid =
      ParseWholeNumber(read.value, &read.number) && read.number >= 0 && read.number <= count.max;
  return read;
}

int32_t CountSetting(const ConfigLines& lines, const CountKeyword& count) {
  const std::optional<CountLine> read = ReadCount(lines, count);
  if (!read || !read->valid) return count.fallback;
  return static_cast<int32_t>(read->number);
}

// The count's value that CountSetting does not take, as the problem it is; nullopt when the line
// is missing or right, or (a wait) has no value.
std::optional<SettingProblem> CountProblem(const ConfigLines& lines, const CountKeyword& count) {
  const std::optional<CountLine> read = ReadCount(lines, count);
  if (!read || read->valid || (read->value.empty() && !count.store)) return std::nullopt;
  const std::string name(TrimTrailingBlanks(count.keyword));
  const std::string where =
      name + " in line " + std::to_string(read->line) + " of the configuration: ";
  if (count.store) {
    // A store that is not kept changes no file that is tossed: the run goes on without it.
    return SettingProblem{read->line,
                          where + "'" + read->value + "' is no number of " +
                              std::string(count.unit) + " from 0 to " + std::to_string(count.max),
                          "No tossed file is remembered."};
  }
  return SettingProblem{
      read->line,
      where + "unknown value '" + read->value + "', taken as " + std::to_string(count.fallback),
      name + " takes a number of " + std::string(count.unit) + " from 0 to " +
          std::to_string(count.max) + "; 0 turns it off."};
}

}  // namespace

std::vector<SettingProblem> SettingValueProblems(const ConfigLines& lines) {
  std::vector<SettingProblem> problems;
  for (const FlagKeyword& flag : kFlagKeywords) {
    const FlagSetting setting = ReadFlag(lines, flag.keyword);
    if (!setting.unknownValue) continue;
    problems.push_back(
        {setting.fileLineNumber,
         std::string(flag.keyword) + " in line " + std::to_string(setting.fileLineNumber) +
             " of the configuration: unknown value '" + *setting.unknownValue + "', taken as on",
         "NO, OFF, FALSE or 0 after a flag turns it off."});
  }
  for (const CountKeyword& count : kCountKeywords) {
    if (auto problem = CountProblem(lines, count)) problems.push_back(std::move(*problem));
  }
  return problems;
}

ConfigLines::ConfigLines(std::initializer_list<std::string> lines) {
  for (const std::string& line : lines) Add(line, lines_.size() + 1);
}

void ConfigLines::Add(std::string line, size_t fileLineNumber) {
  lines_.push_back(std::move(line));
  fileLineNumbers_.push_back(fileLineNumber);
}

size_t ConfigLines::FileLineNumber(size_t n) const {
  return n >= 1 && n <= fileLineNumbers_.size() ? fileLineNumbers_[n - 1] : 0;
}

const std::string& ConfigLineAt(const ConfigLines& lines, size_t n) {
  static const std::string kEmpty;
  return n >= 1 && n <= lines.size() ? lines[n - 1] : kEmpty;
}

bool LoadConfigLines(const std::string& fileName, ConfigLines* lines) {
  fs::File file;
  if (fs::File::Open(fileName, fs::File::Mode::kRead, &file) != 0) return false;
  TextReader reader(file);
  std::string line;
  // The whole file is kept, however long: a file that the table dropped lines of would lose
  // areas without a word.
  for (size_t number = 1; reader.ReadLine(&line, kMaxConfigLine + 1); ++number) {
    const size_t text = WithoutComment(line).size();
    // A comment line, blanks before its ";" or not, is not stored, however long it is.
    if (text < line.size() && line.find_first_not_of(" \t") == text) continue;
    // A line past the limit is kept whole, to be refused as it stands.
    if (line.size() <= kMaxConfigLine) line.resize(text);
    lines->Add(line, number);
  }
  (void)file.Close();  // read only: a failed close loses nothing
  return true;
}

bool FirstWordIs(const std::string& line, std::string_view word) {
  constexpr std::string_view kBlanks = " \t";
  const std::string_view text(line);
  const size_t start = std::min(text.find_first_not_of(kBlanks), text.size());
  const std::string_view first = text.substr(start, text.find_first_of(kBlanks, start) - start);
  return UpperCase(first) == word;
}

size_t FindConfigKeyword(const ConfigLines& lines, std::string_view keyword) {
  for (size_t n = 1; n <= lines.size(); ++n) {
    const std::string& line = lines[n - 1];
    if (line.size() >= keyword.size() && UpperCase(line.substr(0, keyword.size())) == keyword) {
      return n;
    }
  }
  return 0;
}

std::string ConfigKeyword(Console& console, const ConfigLines& lines, std::string_view keyword,
                          bool required) {
  size_t n = FindConfigKeyword(lines, keyword);
  const std::string name(TrimTrailingBlanks(keyword));
  if (n == 0 && required) {
    KeywordMissing(console, keyword, "No line of the configuration starts with " + name + ".");
  }
  std::string value = n == 0 ? std::string() : KeywordValue(keyword, ConfigLineAt(lines, n));
  if (value.empty() && required) {
    KeywordMissing(console, keyword,
                   name + " in line " + std::to_string(lines.FileLineNumber(n)) + " has no value.");
  }
  return value;
}

void KeywordMissing(Console& console, std::string_view keyword, std::string reason) {
  console.WriteLine();
  console.WriteLine();
  console.SetColours(kWhite + kBlink, kBlack);
  console.WriteLine("Keyword '" + std::string(keyword) + "' not found in config file!!");
  console.SetColours(kLightGrey, kBlack);
  if (reason.empty()) StopRun(kLevelKeywordMissing);
  StopRun(kLevelKeywordMissing, {std::move(reason)}, true);
}

FlagSetting ReadFlag(const ConfigLines& lines, std::string_view flag) {
  FlagSetting setting;
  size_t n = FindConfigKeyword(lines, flag);
  if (n == 0) return setting;
  setting.fileLineNumber = lines.FileLineNumber(n);
  std::string value = UpperCase(KeywordValue(flag, ConfigLineAt(lines, n)));
  setting.on = !OneOf(value, kFlagOff);
  if (!value.empty() && setting.on && !OneOf(value, kFlagOn)) {
    setting.unknownValue = KeywordValue(flag, ConfigLineAt(lines, n));
  }
  return setting;
}

void CheckArchiverCommand(std::string& command) {
  if (!ArchiverCommandProblem({}, 0, command).empty()) StopRun(kLevelBadArchiver);
}

std::vector<std::string> ArchiverCommandProblem(std::string_view keyword, size_t fileLine,
                                                std::string& command) {
  constexpr std::string_view kArchivePlaceholder = "!1!";
  constexpr std::string_view kDescPlaceholder = "!2!";
  const std::string where =
      std::string(TrimTrailingBlanks(keyword)) + " in line " + std::to_string(fileLine);
  size_t desc = command.find(kDescPlaceholder);
  if (command.find(kArchivePlaceholder) == std::string::npos || desc == std::string::npos) {
    return {where + ": !1! (the archive) and !2! (the description files) are needed.",
            "For example: " + std::string(keyword) + "/usr/bin/unzip -o -j !1! !2!"};
  }
  std::string written = command;
  written.replace(desc, kDescPlaceholder.size(), "FILE_ID.DIZ DESC.SDI");
  std::string remainder = written;
  std::string program = TakeWord(remainder);
  // The DOS search path is not searched: the program is named with its path or lies in the
  // current directory. The lookup ignores case, so the upper-cased word finds a Linux program.
  if (FileExists(program)) {
    command = written;
  } else if (FileExists(program + ".EXE")) {
    command = program + ".EXE " + remainder;
  } else if (FileExists(program + ".COM")) {
    command = program + ".COM " + remainder;
  } else {
    // The word as written, for the messages and for PATH, where case counts.
    const std::string text = TrimLeadingBlanks(command);
    const std::string word = text.substr(0, text.find(' '));
    const std::string rest = TrimLeadingBlanks(std::string_view(text).substr(word.size()));
    const std::string onPath = FindOnHostSearchPath(ProgramNamePart(word));
    const std::string rewritten = std::string(keyword) + onPath + " " + rest;
    std::vector<std::string> lines;
    if (IsBareProgramName(word)) {
      lines.push_back(where + ": the program " + word + " is given without its path.");
      lines.push_back("An archiver is run by its full path; PATH is not searched.");
    } else {
      lines.push_back(where + ": the program " + word + " does not exist.");
    }
    if (!onPath.empty()) {
      lines.push_back("PATH gives " + onPath + ", so the line would be:");
      lines.push_back(rewritten);
    } else if (IsBareProgramName(word)) {
      lines.push_back("No directory of PATH holds " + word + " either: install it first.");
    } else {
      lines.push_back("Install it, or correct the path.");
    }
    return lines;
  }
  return {};
}

Settings ReadGlobalSettings(Console& console, LogFile& log, const ConfigLines& lines) {
  Settings s;
  s.address = ConfigKeyword(console, lines, "ADDRESS ", false);
  s.mailDir = CheckedDirectory(console, lines, "MAILDIR ", false);
  s.outbound = CheckedDirectory(console, lines, "OUTBOUND ", false);
  s.ticDir = CheckedDirectory(console, lines, "TICDIR ", true);
  s.quorvDir = CheckedDirectory(console, lines, "QUORV ", true);
  s.tribbsDir = CheckedDirectory(console, lines, "TRIBBS ", false);
  for (int k = 0; k < kArchiverKeywordCount; ++k) {
    std::string command = ConfigKeyword(console, lines, kArchiverKeywords[k], false);
    if (!command.empty()) {
      std::vector<std::string> problem = ArchiverCommandProblem(
          kArchiverKeywords[k],
          lines.FileLineNumber(FindConfigKeyword(lines, kArchiverKeywords[k])), command);
      if (!problem.empty()) StopRun(kLevelBadArchiver, std::move(problem));
    }
    s.archivers[k] = command;
  }
  const std::string badDir = ConfigKeyword(console, lines, "BADDIR ", false);
  s.badDir = WithSeparator(badDir);
  if (!s.badDir.empty() && !DirectoryExists(s.badDir)) {
    // The run goes on without it, as without the keyword; a mistyped path is said at once, since
    // it changes what becomes of duplicates and of files of unknown areas.
    log.LogEntry(kMarkFailure,
                 "BADDIR in line " +
                     std::to_string(lines.FileLineNumber(FindConfigKeyword(lines, "BADDIR "))) +
                     " of the configuration names no existing directory: " + badDir);
    log.LogLine("            The run goes on without a BADDIR.");
    s.badDir.clear();
  }
  for (const FlagKeyword& flag : kFlagKeywords) s.*flag.setting = ReadFlag(lines, flag.keyword).on;
  // Values a run takes otherwise than written, in the order of the lines' keywords below.
  for (const SettingProblem& problem : SettingValueProblems(lines)) {
    log.LogEntry(kMarkFailure, problem.entry);
    log.LogLine("            " + problem.advice);
  }

  s.gmtGiven = FindConfigKeyword(lines, "GMT ") != 0;
  int64_t gmt = 0;
  if (ParseWholeNumber(ConfigKeyword(console, lines, "GMT ", false), &gmt) &&
      gmt >= -kMaxGmtOffset && gmt <= kMaxGmtOffset) {
    s.gmt = static_cast<int32_t>(gmt);
  } else {
    s.gmt = 0;
  }

  for (const CountKeyword& count : kCountKeywords) s.*count.setting = CountSetting(lines, count);

  std::string status = UpperCase(ConfigKeyword(console, lines, "MAILSTATUS ", false));
  // DIRECT names a flow file of one node; as the flavour of all netmail it reads as no word.
  const Flavour mailStatus = ParseFlavour(status);
  s.mailStatus = mailStatus == Flavour::kDirect ? Flavour::kNormal : mailStatus;
  return s;
}

Configuration LoadConfiguration(Console& console, LogFile& log, const std::string& fileName,
                                bool hatchMode) {
  console.SetColours(kRed, kBlack);
  console.Write("\xFE Opening the configuration file...");
  // The table is released on every way out, a stop included, with this local.
  ConfigLines lines;
  if (!LoadConfigLines(fileName, &lines)) {
    console.WriteLine("Error!! File not found!!");
    StopRun(kLevelNoConfiguration);
  }
  RefuseLongLines(console, log, lines);
  Configuration config;
  config.fileName = fileName;
  config.settings = ReadGlobalSettings(console, log, lines);
  ReadAreaDefinitions(console, log, lines, config);
  ReadNodeDefinitions(config.nodes, lines);
  RequireSendingKeywords(console, log, config, hatchMode);
  return config;
}

}  // namespace quorv
