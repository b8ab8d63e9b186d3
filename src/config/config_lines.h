// The stored lines of the configuration file and the global keywords read from them. The table
// lives only while LoadConfiguration runs; the area and node readers scan it with their own rules.
// Every function that finds an error ends the run with its level (StopRun) and does not return.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "run/run_context.h"

namespace quorv {

// No keyword, value or archiver command reaches past this column.
inline constexpr size_t kConfigLineWidth = 80;

// The stored lines in file order; line n of the configuration is lines[n - 1]. Comment lines
// (";" in the first column) are not stored; empty lines are.
using ConfigLines = std::vector<std::string>;

// The stored line n, or the empty text when n is not a line number of the table.
const std::string& ConfigLineAt(const ConfigLines& lines, size_t n);

// Reads the whole file; false when it cannot be opened.
bool LoadConfigLines(const std::string& fileName, ConfigLines* lines);

// The number of the first line that begins with `keyword` (upper case, compared with the line's
// first characters upper-cased), 0 when none does. Only the keyword's own length is compared, so
// a flag matches "ORPHAN NO" and a valued keyword passed with its blank needs a blank after it.
size_t FindConfigKeyword(const ConfigLines& lines, std::string_view keyword);

// The keyword's value (KeywordValue) in its case; empty when absent. A required keyword that is
// absent or has an empty value ends the run through KeywordMissing.
std::string ConfigKeyword(RunContext& ctx, const ConfigLines& lines, std::string_view keyword,
                          bool required);

// Reports the keyword (as passed, with its trailing blank) and ends the run with level 6.
[[noreturn]] void KeywordMissing(RunContext& ctx, std::string_view keyword);

// Fills ctx.settings from the global keywords, or ends the run with level 3, 6 or 10.
void ReadGlobalSettings(RunContext& ctx, const ConfigLines& lines);

// Puts the description file names in place of "!2!" and finds the program: the first word as
// written, else with ".EXE", else with ".COM" appended (the last two leave two blanks before the
// rest of the command). No "!1!" or "!2!", or no program, ends the run with level 10.
void CheckArchiverCommand(std::string& command);

}  // namespace quorv
