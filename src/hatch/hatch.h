// Hatch mode: the operator's dialogue that releases a new file into a file echo. The file stays
// where it is; it is sent to every downlink of the area and to the area's uplink.
#pragma once

#include <string>

#include "config/configuration.h"
#include "distribute/outbound_tic.h"
#include "hatch/hatch_options.h"
#include "log/log_file.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/keyboard.h"
#include "support/archiver_window.h"

namespace quorv {

// The dialogue on `console` with the operator's `keys`, then the sends; archivers run inside
// `archiverWindow`. With `scripted` the answers are those options and no question is asked: a file
// that cannot be found or read stops the run with level 14, an area that is not in the
// configuration with level 13, each named on the console and in the log.
void RunHatch(Console& console, KeySource& keys, LogFile& log, Clock& clock,
              const Configuration& config, Outbound& outbound, ArchiverWindow& archiverWindow,
              const HatchOptions* scripted = nullptr);

// The area whose tag equals `tag` exactly, else the toss loop's lookup (which lets a typed tag
// match a prefix area); nullptr when nothing matches.
const AreaRecord* FindAreaByTag(const AreaList& areas, const std::string& tag);

}  // namespace quorv
