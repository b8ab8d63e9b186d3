// The node definitions of the configuration (NODE lines), in file order: per-downlink TIC
// passwords and netmail flavours. An address without a point matches point 0.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "fido/flavour.h"

namespace quorv {

struct NodeRecord {
  uint16_t zone = 0;
  uint16_t net = 0;
  uint16_t node = 0;
  uint16_t point = 0;
  Flavour flavour = Flavour::kNormal;  // the flavour word
  std::string password;                // upper-cased, at most 20 characters
};

class NodeList {
 public:
  // After the last node; a later line for an address already there is kept but never found.
  void Add(const NodeRecord& node);
  const std::vector<NodeRecord>& records() const { return records_; }
  size_t size() const { return records_.size(); }

  // The first node whose address matches, nullptr when none does.
  const NodeRecord* FindNode(const std::string& address) const;
  std::string NodePassword(const std::string& address) const;
  // Normal when no node matches.
  Flavour NodeFlavour(const std::string& address) const;

 private:
  std::vector<NodeRecord> records_;
  // Position of the first node of each address text, so that sending to many downlinks does not
  // walk the whole table for each of them.
  std::unordered_map<std::string, size_t> firstPosition_;
};

// zone:net/node.point.
std::string NodeAddressText(const NodeRecord& node);

// The text with ".0" appended when it holds no full stop.
std::string PointAddress(const std::string& text);

}  // namespace quorv
