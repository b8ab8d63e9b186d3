/*
 * Splits an address such as 1:23/45.6@net into zone 1, net 23, node 45 and point 6, dropping the
 * domain after the point, and turns the parts into 16-bit numbers. A part that is no whole number
 * from 0 to 65535 becomes 0, so callers can't tell it from a real zero.
 */
#include "distribute/address.h"

#include "support/text.h"

namespace quorv {

AddressParts SplitAddress(std::string_view text) {
  const std::string t = TrimTrailingBlanks(TrimLeadingBlanks(text));
  AddressParts parts;
  // The zone has at least one character, and so have the net and the point.
  const size_t colon = t.find(':', 1);
  if (colon == std::string::npos || colon + 1 == t.size()) return parts;
  parts.zone = t.substr(0, colon);
  const size_t slash = t.find('/', colon + 2);
  if (slash == std::string::npos || slash + 1 == t.size()) {
    // The zone was stored before the slash was looked for; clearing it makes a failed split return
    // all parts empty.
    parts.zone.clear();
    return parts;
  }
  parts.net = t.substr(colon + 1, slash - colon - 1);
  const size_t stop = t.find('.', slash + 2);
  if (stop == std::string::npos) {
    parts.node = t.substr(slash + 1);
    return parts;
  }
  parts.node = t.substr(slash + 1, stop - slash - 1);
  const size_t at = t.find('@', stop + 2);
  parts.point = at == std::string::npos ? t.substr(stop + 1) : t.substr(stop + 1, at - stop - 1);
  return parts;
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

}  // namespace quorv
