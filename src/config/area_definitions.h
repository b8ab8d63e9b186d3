// The area blocks of the configuration. A block is a run of stored lines: AREA tag[*], optionally
// UPLINK, ANNOUNCE (accepted, no effect) and one or more SENDTO lines, then PATH or PASSTHRU, then
// PASSWORD, each line directly after the one before (comment lines are not stored, so they may stand between).
// Keywords are recognised anywhere in their line without regard to case. An area directory gets
// an empty FILES.LST when it has none.
#pragma once

#include <string>

#include "config/config_lines.h"
#include "config/configuration.h"

namespace quorv {

// Fills config.areas (each with its uplink, empty when the block has none) and checks the area
// directories against config.settings, or ends the run: level 3 for an area directory that does not
// exist, 5 for a block without PATH or PASSTHRU, 11 for one without PASSWORD.
void ReadAreaDefinitions(Console& console, LogFile& log, const ConfigLines& lines,
                         Configuration& config);

// Why `path` (an area's PATH with its separator) cannot be an area's directory with these
// settings ("is the program's WORK directory"), or the empty text when it can.
std::string UnusableAreaPath(const Settings& settings, const std::string& path);

}  // namespace quorv
