// An address text of any bytes, as SENDTO words, NODE lines and the own ADDRESS give them, taken
// apart and turned into numbers. Either no part is found or zone, net and node all are, and then
// they are the text's own characters in order around ":" and "/".
#include <cstddef>
#include <cstdint>
#include <string>

#include "distribute/address.h"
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
  return 0;
}
