// The file areas of the configuration, in the order of their blocks, each with its uplink. A
// loaded configuration only reads them: LookupArea finds the area a TIC's tag belongs to.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quorv {

inline constexpr std::string_view kPassThroughPath = "PASSTHRU";

struct AreaRecord {
  std::string tag;       // upper-cased, without the trailing asterisk
  std::string path;      // upper-cased directory ending with its separator, or "PASSTHRU"
  std::string password;  // upper-cased, at most 8 characters
  // The downlinks, upper-cased addresses separated by blanks: the words of the block's SENDTO
  // lines in order, then the systems the file robot's subscriptions add, each system once. Every
  // reader of an area's downlinks (forwarding, hatch, the hub's checks) reads this one list.
  std::string sendTo;
  bool tagIsPrefix = false;
  std::string uplink;  // upper-cased UPLINK address; empty for a block without one
  // The words of the SENDTO lines alone, as the configuration gives them.
  std::string configuredSendTo;

  // ANNOUNCE: the text file that reports the area's new files after a run, as written; empty for
  // none.
  std::string announce;
};

using AreaList = std::vector<AreaRecord>;

// The first area that `tag` belongs to (a prefix area takes every tag that begins with its own),
// nullptr when none does.
const AreaRecord* LookupArea(const AreaList& areas, std::string_view tag);

}  // namespace quorv
