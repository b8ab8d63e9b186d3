// An address text of any bytes, as SENDTO words, NODE lines, the own ADDRESS and a received TIC's
// From and Seenby lines give them, taken apart and turned into numbers. Either no part is found or
// zone, net and node all are, and then they are the text's own characters in order around ":" and
// "/". The system a text names, when it names one, reads back the same from its own
// zone:net/node.point, and the own zone counts only for a text without one.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "fido/address.h"
#include "fuzz_util.h"
#include "support/text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace quorv;
  using namespace quorv::fuzz;
  std::string_view text = Bytes(data, size);
  for (const std::string& address : {std::string(text), BeforeAt(text)}) {
    AddressParts parts = SplitAddress(address);
    ToFidoAddress(parts);
    bool none = parts.zone.empty() && parts.net.empty() && parts.node.empty();
    bool all = !parts.zone.empty() && !parts.net.empty() && !parts.node.empty();
    Check(none || all, "an address with some of zone, net and node");
    if (all) {
      std::string trimmed = TrimTrailingBlanks(TrimLeadingBlanks(address));
      Check(trimmed.starts_with(parts.zone + ":" + parts.net + "/" + parts.node),
            "the parts are not the text's own");
    }
    int64_t value = 0;
    if (ParseWholeNumber(parts.node, &value) && value >= 0 && value <= 0xFFFF) {
      Check(AddressNumber(parts.node) == value, "a node number read wrong");
    }
  }

  const std::optional<FidoAddress> system = SystemOf(text, 2);
  if (system) {
    const std::string written = std::to_string(system->zone) + ":" + std::to_string(system->net) +
                                "/" + std::to_string(system->node) + "." +
                                std::to_string(system->point);
    Check(SystemOf(written, 7) == system, "a system that does not read back as written");
    Check(ZoneOf(written) == system->zone, "the zone of a written system read wrong");
  }
  if (BeforeAt(text).find(':') != std::string::npos) {
    Check(SystemOf(text, 0) == SystemOf(text, 9), "the own zone changed an address with a zone");
  }
  return 0;
}
