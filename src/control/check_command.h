// `quorv [config] --check`: the configuration checked without a run. The findings go to standard
// output as plain lines, before any screen, log or lock: the check writes nothing to disk.
#pragma once

#include <string>
#include <vector>

namespace quorv {

// True when the command line asks for the check: --check (any case) alone, or with a
// configuration file name before or after it.
bool AsksForCheck(const std::vector<std::string>& args);

// Checks the configuration the command line names (QUORV.CFG when none), writes every finding
// with what to do, and returns the level to end with: CheckLevel of the findings, or 2 when the
// file cannot be opened.
int RunConfigurationCheck(const std::vector<std::string>& args);

}  // namespace quorv
