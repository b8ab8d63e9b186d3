// A stored netmail message (*.MSG) as a tosser leaves it in the mail directory, read from its
// bytes: the 190-byte header (from-name, to-name, subject, date text, the address words and the
// attribute word) and the body up to its first NUL, split into lines at each CR (a LF after it, or
// anywhere, is dropped). Lines that begin with ^A are kludges; the others are the text.
//
// The header's zone and point words stand where FTS-0001 has the two time stamps, as this program
// and most tossers write them. Where the body has the kludges of FTS-4001, they decide: INTL
// gives the zone, net and node of both ends, FMPT the origin's point and TOPT the destination's.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fido/address.h"

namespace quorv {

inline constexpr size_t kStoredHeaderSize = 190;
inline constexpr size_t kStoredAttributeOffset = 186;
inline constexpr size_t kStoredTimesReadOffset = 164;

// Attribute bits a reader of requests looks at (FTS-0001 meanings).
inline constexpr uint16_t kStoredAttrReceived = 0x0004;
inline constexpr uint16_t kStoredAttrLocal = 0x0100;

struct StoredNetmail {
  std::string fromName;  // each text up to the first NUL of its field
  std::string toName;
  std::string subject;
  std::string dateText;
  uint16_t attributes = 0;
  // The two ends as the header's words give them, and as the kludges complete them.
  FidoAddress headerFrom;
  FidoAddress headerTo;
  FidoAddress origin;
  FidoAddress destination;
  std::vector<std::string> kludges;  // without their ^A
  std::vector<std::string> lines;    // the text lines, kludges left out, in order
  // True when the bytes held the NUL that ends a body.
  bool ended = false;
};

// The message that `bytes` hold, nothing when they are too short to hold a header. A header zone
// of 0 (a tosser that keeps time stamps there) is read as `ownZone`; kludges whose values are no
// numbers or addresses are passed over.
std::optional<StoredNetmail> ParseStoredNetmail(std::string_view bytes, uint16_t ownZone);

// The value of the first kludge that begins with `keyword` (as "MSGID:" or "INTL"), the blanks
// after the keyword skipped; nothing when no kludge does.
std::optional<std::string> KludgeValue(const StoredNetmail& message, std::string_view keyword);

}  // namespace quorv
