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
#include "platform/error_levels.h"
#include "platform/file_system.h"
#include "platform/stop.h"
#include "platform/text_file.h"
#include "support/file_utils.h"
#include "support/text.h"

namespace quorv {
namespace {

// The archiver keywords in the order they are checked, matching ArchiverKeyword.
constexpr std::array<std::string_view, kArchiverKeywordCount> kArchiverKeywords = {
    "ARJ ", "ARC ", "LHA ", "PAK ", "SQZ ", "ZIP ", "ZOO "};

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
    {"LINKPW", &Settings::linkPw},
};

constexpr std::string_view kFlagOff[] = {"NO", "OFF", "FALSE", "0"};
constexpr std::string_view kFlagOn[] = {"YES", "ON", "TRUE", "1"};

bool OneOf(const std::string& word, std::span<const std::string_view> words) {
  for (std::string_view w : words) {
    if (word == w) return true;
  }
  return false;
}

// A directory setting with its separator; a given directory that does not exist ends the run.
std::string CheckedDirectory(Console& console, const ConfigLines& lines, std::string_view keyword,
                             bool required) {
  std::string dir = WithSeparator(ConfigKeyword(console, lines, keyword, required));
  if (!dir.empty() && !DirectoryExists(dir)) StopRun(kLevelBadPath);
  return dir;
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

}  // namespace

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
  if (n == 0 && required) KeywordMissing(console, keyword);
  std::string value = n == 0 ? std::string() : KeywordValue(keyword, ConfigLineAt(lines, n));
  if (value.empty() && required) KeywordMissing(console, keyword);
  return value;
}

void KeywordMissing(Console& console, std::string_view keyword) {
  console.WriteLine();
  console.WriteLine();
  console.SetColours(kWhite + kBlink, kBlack);
  console.WriteLine("Keyword '" + std::string(keyword) + "' not found in config file!!");
  console.SetColours(kLightGrey, kBlack);
  StopRun(kLevelKeywordMissing);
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
  constexpr std::string_view kArchivePlaceholder = "!1!";
  constexpr std::string_view kDescPlaceholder = "!2!";
  size_t desc = command.find(kDescPlaceholder);
  if (command.find(kArchivePlaceholder) == std::string::npos || desc == std::string::npos) {
    StopRun(kLevelBadArchiver);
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
    StopRun(kLevelBadArchiver);
  }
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
    if (!command.empty()) CheckArchiverCommand(command);
    s.archivers[k] = command;
  }
  const std::string badDir = ConfigKeyword(console, lines, "BADDIR ", false);
  s.badDir = WithSeparator(badDir);
  if (!s.badDir.empty() && !DirectoryExists(s.badDir)) {
    // The run goes on without it, as without the keyword; a mistyped path is said at once, since
    // it changes what becomes of duplicates and of files of unknown areas.
    log.LogEntry(kMarkFailure, "BADDIR in line " +
                                   std::to_string(lines.FileLineNumber(
                                       FindConfigKeyword(lines, "BADDIR "))) +
                                   " of the configuration names no existing directory: " + badDir);
    log.LogLine("            The run goes on without a BADDIR.");
    s.badDir.clear();
  }
  for (const FlagKeyword& flag : kFlagKeywords) {
    FlagSetting setting = ReadFlag(lines, flag.keyword);
    s.*flag.setting = setting.on;
    if (setting.unknownValue) {
      const std::string keyword(flag.keyword);
      log.LogEntry(kMarkFailure, keyword + " in line " + std::to_string(setting.fileLineNumber) +
                                     " of the configuration: unknown value '" +
                                     *setting.unknownValue + "', taken as on");
      log.LogLine("            NO, OFF, FALSE or 0 after a flag turns it off.");
    }
  }

  int64_t gmt = 0;
  if (ParseWholeNumber(ConfigKeyword(console, lines, "GMT ", false), &gmt) &&
      gmt >= -kMaxGmtOffset && gmt <= kMaxGmtOffset) {
    s.gmt = static_cast<int32_t>(gmt);
  } else {
    s.gmt = 0;
  }

  if (const size_t n = FindConfigKeyword(lines, "DUPEDAYS "); n != 0) {
    const std::string value = KeywordValue("DUPEDAYS ", ConfigLineAt(lines, n));
    int64_t days = 0;
    if (ParseWholeNumber(value, &days) && days >= 0 && days <= kMaxDupeDays) {
      s.dupeDays = static_cast<int32_t>(days);
    } else {
      // A store that is not kept changes no file that is tossed: the run goes on without it.
      log.LogEntry(kMarkFailure, "DUPEDAYS in line " + std::to_string(lines.FileLineNumber(n)) +
                                     " of the configuration: '" + value +
                                     "' is no number of days from 0 to " +
                                     std::to_string(kMaxDupeDays));
      log.LogLine("            No tossed file is remembered.");
    }
  }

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
