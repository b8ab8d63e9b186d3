// The file areas of the configuration, in the order of their blocks; an area's position is its
// area number. AreaTag(i) and AreaPath(i) move the cursor to i, and the CurrentArea... getters
// describe the area under it; LookupArea only reads, so a loaded configuration is searched as a
// constant.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "support/record_list.h"

namespace quorv {

inline constexpr std::string_view kPassThroughPath = "PASSTHRU";

struct AreaRecord {
  std::string tag;       // upper-cased, without the trailing asterisk
  std::string path;      // upper-cased directory ending with its separator, or "PASSTHRU"
  std::string password;  // upper-cased, at most 8 characters
  std::string sendTo;    // upper-cased downlink addresses separated by blanks
  bool tagIsPrefix = false;
};

class AreaList : public RecordList<AreaRecord> {
 public:
  int AddArea(const AreaRecord& area) { return Add(area); }
  // Empty text when i > Count(); else moves to i and returns the field.
  std::string AreaTag(int16_t i);
  std::string AreaPath(int16_t i);
  std::string CurrentAreaPassword() const;
  std::string CurrentAreaSendTo() const;
  bool CurrentAreaIsPrefix() const;
};

// The 1-based position of the first area that `tag` belongs to (a prefix area takes every tag that
// begins with its own), 0 when none does. The table's cursor stays where it is.
int32_t LookupArea(const AreaList& areas, std::string_view tag);

}  // namespace quorv
