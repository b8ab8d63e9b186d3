#include "config/node_list.h"

namespace quorv {
namespace {

std::string AddressText(const NodeRecord& r) {
  return std::to_string(r.zone) + ":" + std::to_string(r.net) + "/" + std::to_string(r.node) + "." +
         std::to_string(r.point);
}

}  // namespace

std::string PointAddress(const std::string& text) {
  return text.find('.') == std::string::npos ? text + ".0" : text;
}

std::string NodeList::NodeAddressText(int32_t i) {
  if (i < 1 || i > Count()) return std::string();
  GoTo(i);
  return AddressText(*ElementAt(i));
}

int32_t NodeList::FindNode(const std::string& address) const {
  if (indexStale_) {
    firstPosition_.clear();
    for (int32_t i = 1; i <= Count(); ++i) firstPosition_.emplace(AddressText(*ElementAt(i)), i);
    indexStale_ = false;
  }
  // The texts of the table always hold a point, so only the wanted address needs one added.
  auto found = firstPosition_.find(PointAddress(address));
  return found == firstPosition_.end() ? 0 : found->second;
}

std::string NodeList::NodePassword(const std::string& address) const {
  int32_t i = FindNode(address);
  return i == 0 ? std::string() : ElementAt(i)->password;
}

Flavour NodeList::NodeFlavour(const std::string& address) const {
  int32_t i = FindNode(address);
  return i == 0 ? Flavour::kNormal : ElementAt(i)->flavour;
}

void NodeList::Clear() {
  RecordList<NodeRecord>::Clear();
  firstPosition_.clear();
  indexStale_ = true;
}

void NodeList::Inserted(int32_t /*position*/) { indexStale_ = true; }

void NodeList::Replaced(int32_t /*position*/, const NodeRecord& /*old*/) { indexStale_ = true; }

}  // namespace quorv
