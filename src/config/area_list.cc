#include "config/area_list.h"

namespace quorv {

std::string AreaList::AreaTag(int16_t i) {
  if (i < 1 || i > Count()) return std::string();
  GoTo(i);
  return ElementAt(i)->tag;
}

std::string AreaList::AreaPath(int16_t i) {
  if (i < 1 || i > Count()) return std::string();
  GoTo(i);
  return ElementAt(i)->path;
}

std::string AreaList::CurrentAreaPassword() const {
  const AreaRecord* area = CurrentElement();
  return area == nullptr ? std::string() : area->password;
}

std::string AreaList::CurrentAreaSendTo() const {
  const AreaRecord* area = CurrentElement();
  return area == nullptr ? std::string() : area->sendTo;
}

bool AreaList::CurrentAreaIsPrefix() const {
  const AreaRecord* area = CurrentElement();
  return area != nullptr && area->tagIsPrefix;
}

int32_t LookupArea(const AreaList& areas, std::string_view tag) {
  for (int32_t i = 1; i <= areas.Count(); ++i) {
    const AreaRecord& area = *areas.ElementAt(i);
    bool match = area.tagIsPrefix ? tag.starts_with(area.tag) : tag == area.tag;
    if (match) return i;
  }
  return 0;
}

}  // namespace quorv
