/*
 * Stores node records in order of arrival, beside a map from full address text to the position of
 * the first record with it. Lookups bring the wanted address to the same text form, so matching is
 * by text and not by number.
 */
#include "config/node_list.h"

namespace quorv {

std::string NodeAddressText(const NodeRecord& r) {
  return std::to_string(r.zone) + ":" + std::to_string(r.net) + "/" + std::to_string(r.node) + "." +
         std::to_string(r.point);
}

std::string PointAddress(const std::string& text) {
  return text.find('.') == std::string::npos ? text + ".0" : text;
}

void NodeList::Add(const NodeRecord& node) {
  records_.push_back(node);
  // try_emplace leaves an existing entry alone, which makes the first definition win; positions,
  // unlike pointers, stay right when the vector grows.
  firstPosition_.try_emplace(NodeAddressText(node), records_.size() - 1);
}

const NodeRecord* NodeList::FindNode(const std::string& address) const {
  // The texts of the table always hold a point, so only the wanted address needs one added.
  auto found = firstPosition_.find(PointAddress(address));
  return found == firstPosition_.end() ? nullptr : &records_[found->second];
}

std::string NodeList::NodePassword(const std::string& address) const {
  const NodeRecord* node = FindNode(address);
  return node == nullptr ? std::string() : node->password;
}

Flavour NodeList::NodeFlavour(const std::string& address) const {
  const NodeRecord* node = FindNode(address);
  return node == nullptr ? Flavour::kNormal : node->flavour;
}

}  // namespace quorv
