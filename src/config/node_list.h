// The node definitions of the configuration (NODE lines), in file order: per-downlink TIC
// passwords and netmail flavours. An address without a point matches point 0.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>

#include "fido/flavour.h"
#include "support/record_list.h"

namespace quorv {

struct NodeRecord {
  uint16_t zone = 0;
  uint16_t net = 0;
  uint16_t node = 0;
  uint16_t point = 0;
  Flavour flavour = Flavour::kNormal;  // the flavour word
  std::string password;                // upper-cased, at most 20 characters
};

class NodeList : public RecordList<NodeRecord> {
 public:
  int AddNode(const NodeRecord& node) { return Add(node); }
  // Moves to i (1 to Count()) and returns zone:net/node.point.
  std::string NodeAddressText(int32_t i);
  // The position of the first node whose address matches, or 0. The lookups leave the cursor
  // where it is, so that a configuration read once can be searched as a constant.
  int32_t FindNode(const std::string& address) const;
  std::string NodePassword(const std::string& address) const;
  // Normal when no node matches.
  Flavour NodeFlavour(const std::string& address) const;
  void Clear() override;

 protected:
  void Inserted(int32_t position) override;
  void Replaced(int32_t position, const NodeRecord& old) override;

 private:
  // First position of each address text, so that sending to many downlinks does not walk the
  // whole table for each of them; rebuilt before the first lookup after a change.
  mutable std::unordered_map<std::string, int32_t> firstPosition_;
  mutable bool indexStale_ = true;
};

// The text with ".0" appended when it holds no full stop.
std::string PointAddress(const std::string& text);

}  // namespace quorv
