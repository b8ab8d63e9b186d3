// Loading QUORV.CFG: the global settings, the area blocks and the NODE lines, read once into a
// Configuration value that the rest of the run only reads. Every error in the file ends the run at
// once with its own error level (2, 3, 5, 6, 10, 11); nothing is written back to the file.
#pragma once

#include <string>

#include "config/area_list.h"
#include "config/node_list.h"
#include "config/settings.h"
#include "log/log_file.h"
#include "platform/console.h"

namespace quorv {

// What the configuration file says, as one value.
struct Configuration {
  std::string fileName = "QUORV.CFG";  // as the command line named it
  Settings settings;
  AreaList areas;
  NodeList nodes;
};

// Returns only when the whole file was accepted. A configuration that may send (an area has
// downlinks, or `hatchMode`) is accepted only with ADDRESS and with MAILDIR or OUTBOUND. What is
// refused is told on `console` and, where the words must stay, in `log`.
Configuration LoadConfiguration(Console& console, LogFile& log, const std::string& fileName,
                                bool hatchMode);

}  // namespace quorv
