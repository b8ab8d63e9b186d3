/*
 * Compares tags case-sensitively in list order, so an earlier prefix area hides a later exact
 * match.
 */
#include "config/area_list.h"

namespace quorv {

const AreaRecord* LookupArea(const AreaList& areas, std::string_view tag) {
  for (const AreaRecord& area : areas) {
    bool match = area.tagIsPrefix ? tag.starts_with(area.tag) : tag == area.tag;
    if (match) return &area;
  }
  return nullptr;
}

}  // namespace quorv
