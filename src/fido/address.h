// FidoNet addresses. Inside the program addresses travel as texts (zone:net/node, optionally
// .point and @domain: the own ADDRESS, the SENDTO words, a TIC's destination); SplitAddress takes
// such a text apart where its parts are needed, and AddressNumber turns one part into the 16-bit
// number that a message header or a node definition holds.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quorv {

struct FidoAddress {
  uint16_t zone = 0;
  uint16_t net = 0;
  uint16_t node = 0;
  uint16_t point = 0;

  bool operator==(const FidoAddress&) const = default;
};

// The four parts of an address text, as texts. A text that is no zone:net/node address gives
// empty zone, net and node; point is "0" unless a point part was written.
struct AddressParts {
  std::string zone;
  std::string net;
  std::string node;
  std::string point = "0";
};

// Blanks at both ends are ignored. A domain is recognised only after a point part ("1:2/3.0@net");
// without one the "@" and the domain stay in the node text, so callers remove domains first
// (BeforeAt).
AddressParts SplitAddress(std::string_view text);

// The same parts as views into `text` (point "0" unless written), for a caller that only reads
// them.
struct AddressPartViews {
  std::string_view zone;
  std::string_view net;
  std::string_view node;
  std::string_view point = "0";
};
AddressPartViews SplitAddressViews(std::string_view text);

// The part read as a decimal number; 0 when it is not a whole number or lies outside 0 to 65535,
// so that such a part matches no real address.
uint16_t AddressNumber(std::string_view text);

// AddressNumber of each part.
FidoAddress ToFidoAddress(const AddressParts& parts);

// The system an address text names, for telling whether two texts name the same one, however each
// is written: the domain left out, a missing point read as 0 and a missing zone (net/node) as
// `ownZone`. Nothing when the text is no zone:net/node[.point] of whole numbers from 0 to 65535,
// so that a text that is no address names no system.
std::optional<FidoAddress> SystemOf(std::string_view text, uint16_t ownZone);

// The zone of an address text such as the own ADDRESS; 0 when the text is no address.
uint16_t ZoneOf(std::string_view address);

}  // namespace quorv
