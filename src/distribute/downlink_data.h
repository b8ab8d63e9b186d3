// DOWNLINK.DAT in the program directory: the last outbound TIC number of every downlink, read once
// at the start of a run and written back at its end, whatever level the run ends with. Records of
// 258 bytes, no header: a length byte, 255 bytes of address text, a little-endian 16-bit counter.
// Entry i of the table belongs to record i - 1 of the file.
#pragma once

#include <string>

#include "support/record_list.h"

namespace quorv {

// Fills `table` from the DOWNLINK.DAT of `quorvDir` (the program directory, with its separator);
// false when the file does not exist or holds no complete record.
bool LoadDownlinks(const std::string& quorvDir, DownlinkList& table);

// Writes back the entries whose counter has grown, each at its own record position. The file is
// written beside the old one and renamed over it, so that a crash leaves the old or the new one.
void SaveDownlinks(const std::string& quorvDir, const DownlinkList& table);

}  // namespace quorv
