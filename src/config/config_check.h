// The check of a configuration without a run (`quorv [config] --check`): the file and everything
// it names are looked at, and every problem is told at once, each with its line and what to do,
// where a run stops at the first. Nothing is written, made or moved: no log, no lock, no WORK or
// TICS, no FILES.LST.
//
// The problems come in the order a run meets them, so that the first one that stops a run is the
// one a run would stop with, and its level is the check's. Each check is one function of the list
// in config_check.cc; a file that the configuration names and a run reads gets its check there.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "config/config_lines.h"

namespace quorv {

// The level of a check that found only problems a run goes on with (a password cut, two areas in
// one directory): no run stops with it.
inline constexpr int kLevelCheckWarnings = 1;

struct ConfigFinding {
  enum class Kind {
    kStop,     // a run stops with `level`
    kWarning,  // a run goes on, but not as the line says
    kNote,     // worth knowing; no problem
  };
  Kind kind = Kind::kStop;
  int level = 0;    // for kStop: the level a run stops with
  size_t line = 0;  // the line in the file; 0 when no line holds it (a keyword not given)
  // The problem, naming the keyword and its line, then what to do, one line each.
  std::vector<std::string> text;
};

// Every finding for the stored lines of a configuration file, in the order a run meets them.
std::vector<ConfigFinding> CheckConfigLines(const ConfigLines& lines);

// The level the check ends with: that of the first finding that stops a run, else
// kLevelCheckWarnings when a finding is a warning, else 0.
int CheckLevel(const std::vector<ConfigFinding>& findings);

}  // namespace quorv
