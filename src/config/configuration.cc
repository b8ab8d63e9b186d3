#include "config/configuration.h"

#include <array>
#include <cstdint>

#include "config/area_definitions.h"
#include "config/config_lines.h"
#include "config/node_definitions.h"
#include "platform/file_system.h"
#include "platform/stop.h"
#include "platform/text_file.h"
#include "run/error_levels.h"
#include "support/file_utils.h"
#include "support/text.h"

namespace quorv {
namespace {

// The archiver keywords in the order they are checked, matching ArchiverKeyword.
constexpr std::array<std::string_view, kArchiverKeywordCount> kArchiverKeywords = {
    "ARJ ", "ARC ", "LHA ", "PAK ", "SQZ ", "ZIP ", "ZOO "};

// A GMT offset is a count of hours; east of Greenwich it is negative.
constexpr int64_t kMaxGmtOffset = 23;

// A directory setting with its separator; a given directory that does not exist ends the run.
std::string CheckedDirectory(RunContext& ctx, const ConfigLines& lines, std::string_view keyword,
                             bool required) {
  std::string dir = WithBackslash(ConfigKeyword(ctx, lines, keyword, required));
  if (!dir.empty() && !DirectoryExists(dir)) StopRun(kLevelBadPath);
  return dir;
}

}  // namespace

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
  while (reader.ReadLine(&line)) {
    if (!line.empty() && line.front() == ';') continue;
    lines->push_back(LeftChars(line, kConfigLineWidth));
  }
  file.Close();
  return true;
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

std::string ConfigKeyword(RunContext& ctx, const ConfigLines& lines, std::string_view keyword,
                          bool required) {
  size_t n = FindConfigKeyword(lines, keyword);
  if (n == 0 && required) KeywordMissing(ctx, keyword);
  std::string value = n == 0 ? std::string() : KeywordValue(keyword, ConfigLineAt(lines, n));
  if (value.empty() && required) KeywordMissing(ctx, keyword);
  return value;
}

void KeywordMissing(RunContext& ctx, std::string_view keyword) {
  Console& console = ctx.console;
  console.WriteLine();
  console.WriteLine();
  console.SetColours(kWhite + kBlink, kBlack);
  console.WriteLine("Keyword '" + std::string(keyword) + "' not found in config file!!");
  console.SetColours(kLightGrey, kBlack);
  StopRun(kLevelKeywordMissing);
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

void ReadGlobalSettings(RunContext& ctx, const ConfigLines& lines) {
  Settings& s = ctx.settings;
  s.address = ConfigKeyword(ctx, lines, "ADDRESS ", false);
  s.mailDir = CheckedDirectory(ctx, lines, "MAILDIR ", false);
  s.outbound = CheckedDirectory(ctx, lines, "OUTBOUND ", false);
  s.ticDir = CheckedDirectory(ctx, lines, "TICDIR ", true);
  s.quorvDir = CheckedDirectory(ctx, lines, "QUORV ", true);
  s.tribbsDir = CheckedDirectory(ctx, lines, "TRIBBS ", false);
  for (int k = 0; k < kArchiverKeywordCount; ++k) {
    std::string command = ConfigKeyword(ctx, lines, kArchiverKeywords[k], false);
    if (!command.empty()) CheckArchiverCommand(command);
    s.archivers[k] = command;
  }
  s.orphan = FindConfigKeyword(lines, "ORPHAN") != 0;
  s.badDir = WithBackslash(ConfigKeyword(ctx, lines, "BADDIR ", false));
  if (!s.badDir.empty() && !DirectoryExists(s.badDir)) s.badDir.clear();
  s.addUpload = FindConfigKeyword(lines, "ADDUPLOAD") != 0;
  s.overwrite = FindConfigKeyword(lines, "OVERWRITE") != 0;
  s.tribbs5 = FindConfigKeyword(lines, "TRIBBS5") != 0;
  s.checkCrc = FindConfigKeyword(lines, "CHECKCRC") != 0;
  s.noCrc = FindConfigKeyword(lines, "NOCRC") != 0;
  s.skipSeen = FindConfigKeyword(lines, "SKIPSEEN") != 0;
  s.secure = FindConfigKeyword(lines, "SECURE") != 0;

  int64_t gmt = 0;
  if (ParseWholeNumber(ConfigKeyword(ctx, lines, "GMT ", false), &gmt) && gmt >= -kMaxGmtOffset &&
      gmt <= kMaxGmtOffset) {
    s.gmt = static_cast<int32_t>(gmt);
  } else {
    s.gmt = 0;
  }

  std::string status = UpperCase(ConfigKeyword(ctx, lines, "MAILSTATUS ", false));
  s.mailStatus = status == "CRASH"  ? kMailStatusCrash
                 : status == "HOLD" ? kMailStatusHold
                                    : kMailStatusNormal;
}

void LoadConfiguration(RunContext& ctx, const std::string& fileName) {
  ctx.console.SetColours(kRed, kBlack);
  ctx.console.Write("\xFE Opening the configuration file...");
  // The table is released on every way out, a stop included, with this local.
  ConfigLines lines;
  if (!LoadConfigLines(fileName, &lines)) {
    ctx.console.WriteLine("Error!! File not found!!");
    StopRun(kLevelNoConfiguration);
  }
  ReadGlobalSettings(ctx, lines);
  ReadAreaDefinitions(ctx, lines);
  ReadNodeDefinitions(ctx.nodes, lines);
}

}  // namespace quorv
