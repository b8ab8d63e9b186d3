/*
 * Checks a configuration file and reports on standard output, without starting a run. AsksForCheck
 * recognises the command line, and RunConfigurationCheck then relies on its having one or two
 * parameters. The lines loaded go through CheckConfigLines, whose findings are printed one by one
 * and also give the exit level through CheckLevel.
 */
#include "control/check_command.h"

#include <cstdio>
#include <string_view>

#include "config/config_check.h"
#include "config/config_lines.h"
#include "platform/error_levels.h"
#include "support/text.h"

namespace quorv {
namespace {

constexpr std::string_view kCheckWord = "--CHECK";

// Written by length, because a string_view need not end in a NUL.
void Print(std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fputc('\n', stdout);
}

std::string KindText(const ConfigFinding& f) {
  switch (f.kind) {
    case ConfigFinding::Kind::kStop:
      return "a run stops with error level " + std::to_string(f.level);
    case ConfigFinding::Kind::kWarning:
      return "a run goes on, but not as the line says";
    case ConfigFinding::Kind::kNote:
      break;
  }
  return "a note";
}

}  // namespace

// The size is tested first, since front() and back() are undefined on an empty vector. With one
// parameter both are the same string.
bool AsksForCheck(const std::vector<std::string>& args) {
  return (args.size() == 1 || args.size() == 2) &&
         (UpperCase(args.front()) == kCheckWord || UpperCase(args.back()) == kCheckWord);
}

int RunConfigurationCheck(const std::vector<std::string>& args) {
  // The name is looked up as a run looks it up: without regard to case.
  std::string shown = "QUORV.CFG";
  // With two parameters the name is the one beside the check word: "--check HOME.CFG" and
  // "HOME.CFG --check" both give HOME.CFG. A lone --check keeps the default.
  if (args.size() == 2) shown = UpperCase(args[0]) == kCheckWord ? args[1] : args[0];
  // Only the lookup uses the upper-cased name; messages show it as it was typed.
  const std::string fileName = UpperCase(shown);
  ConfigLines lines;
  if (!LoadConfigLines(fileName, &lines)) {
    Print("The configuration file " + shown + " cannot be opened: error level 2.");
    std::fflush(stdout);
    return kLevelNoConfiguration;
  }
  Print("Checking " + shown + "...");
  const std::vector<ConfigFinding> findings = CheckConfigLines(lines);
  size_t problems = 0;
  for (const ConfigFinding& f : findings) {
    // Notes are printed but not counted, so a file with nothing but notes still ends with "No
    // problems found."
    if (f.kind != ConfigFinding::Kind::kNote) ++problems;
    Print("");
    for (size_t i = 0; i < f.text.size(); ++i) Print((i == 0 ? "" : "  ") + f.text[i]);
    Print("  (" + KindText(f) + ")");
  }
  Print("");
  const int level = CheckLevel(findings);
  if (problems == 0) {
    Print("No problems found.");
  } else {
    const std::string count =
        std::to_string(problems) + (problems == 1 ? " problem" : " problems") + " found: ";
    // Any level other than the warnings' is worded as a stop, so one stopping finding among
    // warnings decides the closing sentence, while the count covers both kinds.
    Print(level == kLevelCheckWarnings
              ? count + "a run goes on, but not as the configuration says (level 1)."
              : count + "a run would stop with error level " + std::to_string(level) + ".");
  }
  std::fflush(stdout);
  return level;
}

}  // namespace quorv
