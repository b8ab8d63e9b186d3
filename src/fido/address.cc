/*
 * Cuts FidoNet address texts at their separators and turns the parts into 16-bit numbers,
 * leniently or strictly. SplitAddressViews does the cutting without looking at digits, and
 * SplitAddress copies its views into strings. ToFidoAddress takes such parts leniently, a bad one
 * becoming 0, while SystemOf sends them through AddressPart and refuses the whole text for one bad
 * part.
 */
#include "fido/address.h"

#include <algorithm>

#include "support/text.h"

namespace quorv {
namespace {

// A part of a system's address: one to five decimal digits, at most 65535.
bool AddressPart(std::string_view text, uint16_t* number) {
  // Five digits make at most 99999, so the sum cannot overflow before the range check, which then
  // turns down 65536.
  if (text.empty() || text.size() > 5) return false;
  uint32_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + static_cast<uint32_t>(c - '0');
  }
  if (value > 0xFFFF) return false;
  *number = static_cast<uint16_t>(value);
  return true;
}

}  // namespace

AddressPartViews SplitAddressViews(std::string_view text) {
  AddressPartViews parts;
  const size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return parts;
  const std::string_view t = text.substr(first, text.find_last_not_of(' ') + 1 - first);
  // The zone has at least one character, and so have the net and the point.
  const size_t colon = t.find(':', 1);
  if (colon == std::string_view::npos || colon + 1 == t.size()) return parts;
  // Starting at colon + 2 keeps the net from being empty: in "1:/2" the slash is skipped and no
  // address results.
  const size_t slash = t.find('/', colon + 2);
  if (slash == std::string_view::npos || slash + 1 == t.size()) return parts;
  parts.zone = t.substr(0, colon);
  parts.net = t.substr(colon + 1, slash - colon - 1);
  // From slash + 2 the node keeps at least one character, so "1:2/.5" has the node ".5" and no
  // point.
  const size_t stop = t.find('.', slash + 2);
  if (stop == std::string_view::npos) {
    parts.node = t.substr(slash + 1);
    return parts;
  }
  parts.node = t.substr(slash + 1, stop - slash - 1);
  const size_t at = t.find('@', stop + 2);
  parts.point =
      at == std::string_view::npos ? t.substr(stop + 1) : t.substr(stop + 1, at - stop - 1);
  return parts;
}

AddressParts SplitAddress(std::string_view text) {
  const AddressPartViews views = SplitAddressViews(text);
  return {std::string(views.zone), std::string(views.net), std::string(views.node),
          std::string(views.point)};
}

uint16_t AddressNumber(std::string_view text) {
  int64_t value = 0;
  if (!ParseWholeNumber(text, &value) || value < 0 || value > 0xFFFF) return 0;
  return static_cast<uint16_t>(value);
}

FidoAddress ToFidoAddress(const AddressParts& parts) {
  return {AddressNumber(parts.zone), AddressNumber(parts.net), AddressNumber(parts.node),
          AddressNumber(parts.point)};
}

std::optional<FidoAddress> SystemOf(std::string_view text, uint16_t ownZone) {
  std::string_view address = text.substr(0, text.find('@'));
  // For a text of blanks the search gives npos; min cuts that to the size, since remove_prefix may
  // not go beyond it.
  address.remove_prefix(std::min(address.find_first_not_of(' '), address.size()));
  address = address.substr(0, address.find_last_not_of(' ') + 1);
  // Only a text without its zone is copied, to be given the own one.
  std::string withZone;
  if (address.find(':') == std::string_view::npos) {
    withZone = std::to_string(ownZone) + ":" + std::string(address);
    // The views in parts will point into withZone, which therefore has to live until the return.
    address = withZone;
  }
  const AddressPartViews parts = SplitAddressViews(address);
  FidoAddress system;
  if (!AddressPart(parts.zone, &system.zone) || !AddressPart(parts.net, &system.net) ||
      !AddressPart(parts.node, &system.node) || !AddressPart(parts.point, &system.point)) {
    return std::nullopt;
  }
  return system;
}

uint16_t ZoneOf(std::string_view address) {
  const std::optional<FidoAddress> system = SystemOf(address, 0);
  return system ? system->zone : 0;
}

}  // namespace quorv
