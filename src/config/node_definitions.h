// The NODE lines of the configuration: per-downlink TIC passwords and flavours. A line reads
// NODE address [flavour word [password]]; the flavour word is CRASH, HOLD or DIRECT, any other word
// stands for none but still takes its place before the password. Every stored line that holds
// "NODE " is read as one, wherever the word stands, area lines included. Nothing here ends the run.
#pragma once

#include "config/config_lines.h"
#include "config/node_list.h"

namespace quorv {

// Appends one record per NODE line to `nodes`, in file order.
void ReadNodeDefinitions(NodeList& nodes, const ConfigLines& lines);

// The record of one line that holds "NODE ".
NodeRecord ParseNodeLine(const std::string& line);

}  // namespace quorv
