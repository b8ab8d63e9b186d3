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

}  // namespace quorv
