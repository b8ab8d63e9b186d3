/*
 * Reads a stored configuration the way a run would and collects what is wrong with it.
 * CheckConfigLines parses the area blocks and the existing directories into one CheckContext, then
 * hands it to the check functions in table order. They take the context as const and append to a
 * shared Findings vector, so checks affect one another only through the order of the findings.
 * That order carries meaning: CheckLevel takes the level of the first stop. Findings use line
 * numbers of the file, translated from stored positions with FileLineNumber, and 0 stands for no
 * line.
 */
#include "config/config_check.h"

#include <algorithm>
#include <string_view>
#include <utility>

#include "config/area_definitions.h"
#include "config/settings.h"
#include "config/subscriptions.h"
#include "fido/address.h"
#include "platform/child_process.h"
#include "platform/error_levels.h"
#include "platform/file_system.h"
#include "support/file_utils.h"
#include "support/text.h"

namespace quorv {
namespace {

constexpr size_t kMaxAreaPassword = 8;
constexpr size_t kMaxNodePassword = 20;

// A keyword's first line as a run reads it: its value in its case and its line in the file.
struct KeywordLine {
  bool given = false;
  std::string value;
  size_t line = 0;
};

// FindConfigKeyword counts stored lines from 1 and gives 0 for no match. When a keyword stands
// twice, the first line counts.
KeywordLine ReadKeyword(const ConfigLines& lines, std::string_view keyword) {
  const size_t n = FindConfigKeyword(lines, keyword);
  if (n == 0) return {};
  return {true, KeywordValue(keyword, ConfigLineAt(lines, n)), lines.FileLineNumber(n)};
}

std::string Name(std::string_view keyword) { return TrimTrailingBlanks(keyword); }

std::string InLine(size_t line) { return "in line " + std::to_string(line); }

// Where a block's keyword was due: its line in the file, or the end of the file.
std::string DueAt(size_t line) {
  // FileLineNumber gives 0 for a position past the last stored line, so 0 here means that the
  // block ran out of lines.
  return line == 0 ? "before the end of the file" : InLine(line) + ", where the block needs it";
}

// An area block read by the rules of a run: each line directly after the one before.
struct AreaBlock {
  std::string tag;
  size_t tagLine = 0;
  std::string uplink;
  size_t uplinkLine = 0;
  struct SendToLine {
    std::string value;
    size_t line = 0;
  };
  std::vector<SendToLine> sendTo;  // every SENDTO line of the block, in order
  bool hasPath = false;  // a PATH line
  bool passThru = false;
  std::string path;     // as written
  size_t pathLine = 0;  // the PATH or PASSTHRU line, or where one was due
  bool hasPassword = false;
  std::string password;
  size_t passwordLine = 0;  // the PASSWORD line, or where it was due
};

// Folds the line alone, so `keyword` has to be upper case already. A match anywhere in the line
// counts, unlike FirstWordIs, which finds the AREA line.
bool Contains(const std::string& line, std::string_view keyword) {
  return UpperCase(line).find(keyword) != std::string::npos;
}

// Walks the table with one cursor, i, the 1-based number of the stored line being looked at. The
// order is fixed: AREA, optional UPLINK, optional ANNOUNCE, SENDTO lines, PATH or PASSTHRU,
// PASSWORD. A PATH or PASSWORD line that is not in its place is not searched for further down: its
// flag stays false and its line number tells where it was due.
std::vector<AreaBlock> ReadAreaBlocks(const ConfigLines& lines) {
  std::vector<AreaBlock> blocks;
  size_t i = 0;
  while (true) {
    do {
      ++i;
    } while (i <= lines.size() && !FirstWordIs(lines[i - 1], "AREA"));
    if (i > lines.size()) return blocks;
    AreaBlock area;
    area.tag = UpperCase(KeywordValue("AREA", lines[i - 1]));
    area.tagLine = lines.FileLineNumber(i);
    // ConfigLineAt gives the empty text past the end, which contains no keyword. So the steps
    // below need no bounds checks, and the SENDTO loop ends when the file stops inside a block.
    const std::string* line = &ConfigLineAt(lines, ++i);
    if (Contains(*line, "UPLINK")) {
      area.uplink = KeywordValue("UPLINK", *line);
      area.uplinkLine = lines.FileLineNumber(i);
      line = &ConfigLineAt(lines, ++i);
    }
    // ANNOUNCE is stepped over and not stored; otherwise it would be taken for the place of the
    // PATH line.
    if (Contains(*line, "ANNOUNCE")) line = &ConfigLineAt(lines, ++i);
    while (Contains(*line, "SENDTO")) {
      area.sendTo.push_back({KeywordValue("SENDTO", *line), lines.FileLineNumber(i)});
      line = &ConfigLineAt(lines, ++i);
    }
    // Set before the kind of line is known, so it also marks the spot where PATH or PASSTHRU was
    // due.
    area.pathLine = lines.FileLineNumber(i);
    if (Contains(*line, "PATH")) {
      area.hasPath = true;
      area.path = KeywordValue("PATH", *line);
      line = &ConfigLineAt(lines, ++i);
    } else if (Contains(*line, "PASSTHRU")) {
      area.passThru = true;
      line = &ConfigLineAt(lines, ++i);
    } else if (!Contains(*line, "PASSWORD")) {
      // The PATH line left out: the PASSWORD line is still the one where it stands, so that one
      // mistake is told once.
      line = &ConfigLineAt(lines, ++i);
    }
    area.passwordLine = lines.FileLineNumber(i);
    if (Contains(*line, "PASSWORD")) {
      area.hasPassword = true;
      area.password = UpperCase(KeywordValue("PASSWORD", *line));
    }
    blocks.push_back(std::move(area));
  }
}

// What every check looks at: the lines, the directories a run would hold, the area blocks.
struct CheckContext {
  const ConfigLines& lines;
  Settings settings;  // the directories that exist, with their separators
  std::vector<AreaBlock> areas;
};

using Findings = std::vector<ConfigFinding>;

void Stop(Findings& out, int level, size_t line, std::vector<std::string> text) {
  out.push_back({ConfigFinding::Kind::kStop, level, line, std::move(text)});
}

void Warn(Findings& out, size_t line, std::vector<std::string> text) {
  out.push_back({ConfigFinding::Kind::kWarning, 0, line, std::move(text)});
}

void Note(Findings& out, size_t line, std::vector<std::string> text) {
  out.push_back({ConfigFinding::Kind::kNote, 0, line, std::move(text)});
}

// A line of 255 characters passes, one of 256 is reported. The loader keeps one character past the
// limit, so the real length may be unknown and the message gives the limit instead.
void CheckLineLengths(const CheckContext& c, Findings& out) {
  for (size_t n = 1; n <= c.lines.size(); ++n) {
    const size_t length = c.lines[n - 1].size();
    if (length <= kMaxConfigLine) continue;
    const size_t line = c.lines.FileLineNumber(n);
    Stop(out, kLevelKeywordMissing, line,
         {"Line " + std::to_string(line) + " is longer than " + std::to_string(kMaxConfigLine) +
              " characters: a run refuses it, since nothing is cut.",
          "Shorten the line (a SENDTO list can go on in a second SENDTO line)."});
  }
}

// The directory keywords in the order a run reads them, with what each is for.
struct DirectoryKeyword {
  std::string_view keyword;
  bool required;
  std::string_view purpose;
  // Lets CheckConfigLines store the directory from the same row, with no second list to keep in
  // step.
  std::string Settings::*setting;
};
constexpr DirectoryKeyword kDirectoryKeywords[] = {
    {"MAILDIR ", false, "the netmail directory of the file-attach messages", &Settings::mailDir},
    {"OUTBOUND ", false, "binkd's outbound, for flow files", &Settings::outbound},
    {"TICDIR ", true, "where the mailer leaves received files and TICs", &Settings::ticDir},
    {"QUORV ", true, "the program's own directory", &Settings::quorvDir},
    {"TRIBBS ", false, "the TriBBS directory", &Settings::tribbsDir},
};

// The branches exclude one another, so a keyword gets one finding at most. An optional keyword
// that is absent or empty passes without a word.
void CheckDirectories(const CheckContext& c, Findings& out) {
  for (const DirectoryKeyword& d : kDirectoryKeywords) {
    const std::string name = Name(d.keyword);
    const KeywordLine k = ReadKeyword(c.lines, d.keyword);
    if (!k.given && d.required) {
      Stop(out, kLevelKeywordMissing, 0,
           {name + " is not given, and a run needs it.",
            "Add a line " + name + " <directory>: " + std::string(d.purpose) + "."});
    } else if (k.value.empty() && d.required) {
      Stop(out, kLevelKeywordMissing, k.line,
           {name + " " + InLine(k.line) + " has no value.",
            "Give " + std::string(d.purpose) + " after it."});
    } else if (!k.value.empty() && !DirectoryExists(WithSeparator(k.value))) {
      Stop(out, kLevelBadPath, k.line,
           {name + " " + InLine(k.line) + " names no existing directory: " + k.value,
            "Make the directory, or correct the path."});
    }
  }
}

void CheckArchivers(const CheckContext& c, Findings& out) {
  std::string unconfigured;
  for (std::string_view keyword : kArchiverKeywords) {
    const KeywordLine k = ReadKeyword(c.lines, keyword);
    if (k.value.empty()) {
      unconfigured += (unconfigured.empty() ? "" : ", ") + Name(keyword);
      continue;
    }
    // A copy, because ArchiverCommandProblem rewrites a usable command, while the warning below
    // quotes the program as written.
    std::string command = k.value;
    std::vector<std::string> problem = ArchiverCommandProblem(keyword, k.line, command);
    if (!problem.empty()) {
      Stop(out, kLevelBadArchiver, k.line, std::move(problem));
      continue;
    }
    // TakeWord shortens the text it is given, hence a further copy. The first word is the program
    // that was found, which may have gained ".EXE" or ".COM".
    std::string words = command;
    const std::string program = TakeWord(words);
    if (!IsRunnableProgram(program)) {
      Warn(out, k.line,
           {Name(keyword) + " " + InLine(k.line) + ": the program " +
                TrimLeadingBlanks(k.value).substr(0, TrimLeadingBlanks(k.value).find(' ')) +
                " cannot be run (no plain file, or no right to run it).",
            "A run goes on, but reads no description of this kind: name the archiver itself, or "
            "make it executable (chmod +x)."});
    }
  }
  if (!unconfigured.empty()) {
    Note(out, 0,
         {"No archiver line for " + unconfigured +
              ": files of those kinds keep the description of their TIC.",
          "Add a line for each kind your uplinks send (see the README's archivers on Debian)."});
  }
}

// A run goes on without BADDIR, so nothing here is a stop. An empty BADDIR counts as none, but its
// note carries the line it stands in; an absent one carries 0.
void CheckBadDir(const CheckContext& c, Findings& out) {
  const KeywordLine k = ReadKeyword(c.lines, "BADDIR ");
  if (k.value.empty()) {
    Note(out, k.line,
         {"No BADDIR: bad files, files of unknown areas and different files of a taken name wait "
          "in the inbound with their TICs.",
          "Add BADDIR <directory> to have them moved there."});
  } else if (!DirectoryExists(WithSeparator(k.value))) {
    Warn(out, k.line,
         {"BADDIR " + InLine(k.line) + " names no existing directory: " + k.value,
          "Make the directory, or correct the path: until then a run goes on without BADDIR."});
  }
}

// Path and password are judged apart, so one area can give two findings. UnusableAreaPath is asked
// before existence is tested, so a path such as the program's WORK directory is refused for what
// it is, even when it does not exist.
void CheckAreas(const CheckContext& c, Findings& out) {
  for (const AreaBlock& area : c.areas) {
    const std::string name = "Area " + area.tag;
    if (area.hasPath) {
      const std::string unusable =
          UnusableAreaPath(c.settings, WithSeparator(UpperCase(area.path)));
      if (!unusable.empty()) {
        Stop(out, kLevelNoAreaPath, area.pathLine,
             {name + ": the PATH " + InLine(area.pathLine) + " " + unusable + ".",
              "Give the area a directory of its own."});
      } else if (!DirectoryExists(WithSeparator(area.path))) {
        Stop(out, kLevelBadPath, area.pathLine,
             {name + ": the PATH " + InLine(area.pathLine) +
                  " names no existing directory: " + area.path,
              "Make the directory, or correct the path."});
      }
    } else if (!area.passThru) {
      Stop(out, kLevelNoAreaPath, area.pathLine,
           {name + ": no PATH or PASSTHRU " + DueAt(area.pathLine) + ".",
            "After the AREA line (and UPLINK, ANNOUNCE, SENDTO) comes PATH <directory> or "
            "PASSTHRU."});
    }
    if (!area.hasPassword) {
      Stop(out, kLevelNoAreaPassword, area.passwordLine,
           {name + ": no PASSWORD " + DueAt(area.passwordLine) + ".",
            "The line after PATH or PASSTHRU is PASSWORD <password>, the one its TICs carry."});
    } else if (area.password.size() > kMaxAreaPassword) {
      Warn(out, area.passwordLine,
           {name + ": the PASSWORD " + InLine(area.passwordLine) + " is longer than " +
                std::to_string(kMaxAreaPassword) + " characters: only its first " +
                std::to_string(kMaxAreaPassword) +
                " are kept, and a TIC with the whole password is refused.",
            "Give the area, and its uplink, a password of 8 characters or fewer."});
    }
  }
}

// Two areas in one directory list their files in one FILES.LST, each overwriting the other's.
void CheckSharedPaths(const CheckContext& c, Findings& out) {
  // Compares an area with those before it and stops at the first match: with areas A, B and C in
  // one directory, B and C get one warning each, and both name A.
  for (size_t j = 0; j < c.areas.size(); ++j) {
    const AreaBlock& later = c.areas[j];
    // CheckAreas has already reported a path without an existing directory, so it is left out
    // here.
    if (!later.hasPath || !DirectoryExists(WithSeparator(later.path))) continue;
    for (size_t i = 0; i < j; ++i) {
      const AreaBlock& first = c.areas[i];
      if (!first.hasPath || !DirectoryExists(WithSeparator(first.path))) continue;
      // The separator is added, then taken off, so that a path is compared in one form whether or
      // not it was written with one at its end.
      if (!fs::SamePlace(WithoutSeparator(WithSeparator(first.path)),
                         WithoutSeparator(WithSeparator(later.path)))) {
        continue;
      }
      Warn(out, later.pathLine,
           {"Area " + later.tag + ": the PATH " + InLine(later.pathLine) +
                " is the directory of area " + first.tag + " (line " +
                std::to_string(first.pathLine) + ").",
            "Both would list their files in one FILES.LST: give each area a directory of its "
            "own."});
      break;
    }
  }
}

// Splits at blanks, and several blanks count as one gap. Empty or all-blank text gives no words,
// which CheckSending takes as a SENDTO line without downlinks.
std::vector<std::string> Words(std::string_view text) {
  std::vector<std::string> words;
  size_t start = text.find_first_not_of(' ');
  while (start != std::string_view::npos) {
    const size_t end = text.find(' ', start);
    words.emplace_back(text.substr(start, end - start));
    start = end == std::string_view::npos ? end : text.find_first_not_of(' ', end);
  }
  return words;
}

bool IsAddress(std::string_view text) { return SystemOf(BeforeAt(text), 0).has_value(); }

void CheckAddresses(const CheckContext& c, Findings& out) {
  const KeywordLine address = ReadKeyword(c.lines, "ADDRESS ");
  if (!address.value.empty() && !IsAddress(address.value)) {
    Warn(out, address.line,
         {"ADDRESS " + InLine(address.line) + ": " + address.value +
              " is no zone:net/node[.point] address.",
          "Give this system's address, e.g. ADDRESS 1:234/5."});
  }
  for (const AreaBlock& area : c.areas) {
    if (!area.uplink.empty() && !IsAddress(area.uplink)) {
      Warn(out, area.uplinkLine,
           {"Area " + area.tag + ": UPLINK " + InLine(area.uplinkLine) + ": " + area.uplink +
                " is no zone:net/node[.point] address.",
            "Write the uplink as zone:net/node, e.g. UPLINK 2:250/1."});
    }
    for (const AreaBlock::SendToLine& sendTo : area.sendTo) {
      for (const std::string& word : Words(sendTo.value)) {
        if (IsAddress(word)) continue;
        Warn(out, sendTo.line,
             {"Area " + area.tag + ": SENDTO " + InLine(sendTo.line) + ": " + word +
                  " is no zone:net/node[.point] address, and no downlink gets it right.",
              "Write each downlink as zone:net/node (1:234/6), separated by blanks."});
      }
    }
  }
  // NODE lines, found as a run finds them: anywhere in a line.
  for (size_t n = 1; n <= c.lines.size(); ++n) {
    // The keyword is looked for in the upper-cased copy, but the value is cut from the original at
    // the same offset and so keeps its case. This needs UpperCase to keep the length of the text.
    const std::string upper = UpperCase(c.lines[n - 1]);
    const size_t at = upper.find("NODE ");
    if (at == std::string::npos) continue;
    std::string value = KeywordValue("NODE ", std::string_view(c.lines[n - 1]).substr(at));
    const size_t line = c.lines.FileLineNumber(n);
    // TakeWord removes the first word at each call, so the calls follow the order of the fields.
    // NODE 1:234/6 CRASH abc leaves abc as the password; with two words, the second is the flavour
    // and the password is empty.
    std::string rest = value;
    const std::string node = TakeWord(rest);
    (void)TakeWord(rest);  // the flavour
    const std::string password = TrimTrailingBlanks(TrimLeadingBlanks(rest));
    if (!IsAddress(node)) {
      Warn(out, line,
           {"NODE " + InLine(line) + ": " + node + " is no zone:net/node[.point] address.",
            "Write it as NODE zone:net/node [flavour] [password]."});
    }
    if (password.size() > kMaxNodePassword) {
      Warn(out, line,
           {"NODE " + InLine(line) + ": the password is longer than " +
                std::to_string(kMaxNodePassword) + " characters: only its first " +
                std::to_string(kMaxNodePassword) + " are kept.",
            "Agree on a password of 20 characters or fewer with that system."});
    }
  }
}

// Files go out only with ADDRESS and through MAILDIR or OUTBOUND (a run stops without them).
void CheckSending(const CheckContext& c, Findings& out) {
  // The first area with an actual downlink; a SENDTO line without words does not make an area a
  // sender.
  const AreaBlock* sender = nullptr;
  for (const AreaBlock& area : c.areas) {
    for (const AreaBlock::SendToLine& sendTo : area.sendTo) {
      if (!Words(sendTo.value).empty()) {
        sender = &area;
        break;
      }
    }
    if (sender != nullptr) break;
  }
  const KeywordLine address = ReadKeyword(c.lines, "ADDRESS ");
  const KeywordLine mailDir = ReadKeyword(c.lines, "MAILDIR ");
  const KeywordLine outbound = ReadKeyword(c.lines, "OUTBOUND ");
  if (sender == nullptr) {
    // Without downlinks these gaps do not stop a run. They become one note about hatching, and the
    // checks below, which presume a sender, are skipped.
    if (address.value.empty() || (mailDir.value.empty() && outbound.value.empty())) {
      Note(out, 0,
           {"No area has downlinks, and a hatch (quorv HATCH) is refused without ADDRESS and "
            "MAILDIR or OUTBOUND.",
            "Add them before the first hatch."});
    }
    return;
  }
  // front() is valid, since sender is set only inside the loop over its own sendTo list.
  const std::string why =
      "area " + sender->tag + " has downlinks (SENDTO " + InLine(sender->sendTo.front().line) + ")";
  if (address.value.empty()) {
    Stop(out, kLevelKeywordMissing, address.line,
         {"No ADDRESS, and " + why + ": files go out from this system's ADDRESS.",
          "Add ADDRESS zone:net/node, this system's address."});
  }
  // One of the two is enough. What counts here is that a value is given; CheckDirectories looks at
  // whether the directory exists.
  if (mailDir.value.empty() && outbound.value.empty()) {
    Stop(out, kLevelKeywordMissing, 0,
         {"Neither MAILDIR nor OUTBOUND, and " + why + ": files go out through one of them.",
          "Add OUTBOUND <directory> (binkd's outbound) or MAILDIR <directory> (netmail)."});
  } else if (outbound.value.empty()) {
    Note(out, 0,
         {"No OUTBOUND: files go to downlinks as netmail file attaches in MAILDIR.",
          "For binkd, which reads flow files, add OUTBOUND <its outbound directory>."});
  }
}

// Values a run takes otherwise than written: a flag followed by a word that is no flag value, a
// count of days or hours out of its range. The run logs each; here they are told before it.
void CheckSettingValues(const CheckContext& c, Findings& out) {
  for (const SettingProblem& problem : SettingValueProblems(c.lines)) {
    Warn(out, problem.line, {problem.entry + ".", problem.advice});
  }
  // FILEFIX reads and answers its requests in MAILDIR, from this system's ADDRESS.
  if (ReadFlag(c.lines, "FILEFIX").on) {
    const KeywordLine address = ReadKeyword(c.lines, "ADDRESS ");
    const KeywordLine mailDir = ReadKeyword(c.lines, "MAILDIR ");
    if (address.value.empty() || mailDir.value.empty()) {
      Warn(out, ReadKeyword(c.lines, "FILEFIX").line,
           {"FILEFIX needs this system's ADDRESS and a MAILDIR: no request is read.",
            "Add ADDRESS and MAILDIR <directory> (also beside OUTBOUND), or remove FILEFIX."});
    }
  }
}

// SUBSCRIB.TXT, which the file robot keeps: an area it names that no block defines has subscribers
// who get nothing of it, and a line it cannot read is left out by every run.
void CheckSubscriptions(const CheckContext& c, Findings& out) {
  // Empty when QUORV is absent or names no existing directory. CheckDirectories has reported that
  // as a stop, and without the directory there is no place to look for the file.
  if (c.settings.quorvDir.empty()) return;
  const Subscriptions subscriptions = LoadSubscriptions(c.settings);
  for (const AreaSubscribers& subscribed : subscriptions.areas) {
    const bool known = std::any_of(c.areas.begin(), c.areas.end(), [&](const AreaBlock& area) {
      return area.tag == UpperCase(subscribed.tag);
    });
    if (known) continue;
    Warn(out, 0,
         {std::string(kSubscriptionFile) + " names area " + subscribed.tag +
              ", which no AREA block defines: its " + std::to_string(subscribed.systems.size()) +
              " subscribers get no files of it.",
          "Add the area again, or remove its line from " + c.settings.quorvDir +
              std::string(kSubscriptionFile) + " (while no run is under way)."});
  }
  for (const std::string& problem : subscriptions.problems) {
    Warn(out, 0,
         {std::string(kSubscriptionFile) + " " + problem + ": every run leaves it out.",
          "Correct or remove the line (while no run is under way)."});
  }
}

// The checks in the order a run meets what they look at, so that the first problem that stops a
// run is the one a run would stop with. A further file that the configuration names and a run
// reads (a subscription file, say) gets its check function here, in its place in that order.
using ConfigCheck = void (*)(const CheckContext&, Findings&);
constexpr ConfigCheck kConfigChecks[] = {
    CheckLineLengths, CheckDirectories, CheckArchivers, CheckBadDir,
    CheckAreas,       CheckSharedPaths, CheckAddresses, CheckSending, CheckSettingValues,
    CheckSubscriptions,
};

}  // namespace

std::vector<ConfigFinding> CheckConfigLines(const ConfigLines& lines) {
  // The blocks are parsed once and shared. The settings start empty, and the loop below has to
  // fill them before the first check runs, since CheckAreas and CheckSubscriptions use them.
  CheckContext context{lines, {}, ReadAreaBlocks(lines)};
  for (const DirectoryKeyword& d : kDirectoryKeywords) {
    const std::string dir = WithSeparator(ReadKeyword(lines, d.keyword).value);
    if (!dir.empty() && DirectoryExists(dir)) context.settings.*d.setting = dir;
  }
  Findings findings;
  for (ConfigCheck check : kConfigChecks) check(context, findings);
  return findings;
}

int CheckLevel(const std::vector<ConfigFinding>& findings) {
  int level = 0;
  for (const ConfigFinding& f : findings) {
    // The first stop ends the search even after warnings; a warning sets the result for the case
    // that no stop follows. A warning, a stop with 11 and a stop with 3 give 11.
    if (f.kind == ConfigFinding::Kind::kStop) return f.level;
    if (f.kind == ConfigFinding::Kind::kWarning) level = kLevelCheckWarnings;
  }
  return level;
}

}  // namespace quorv
