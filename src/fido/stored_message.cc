/*
 * Builds a StoredNetmail from raw bytes in steps that depend on one another: header fields first,
 * then the body split into text and kludges, then the two ends. The ends start as copies of the
 * header's words and are completed by INTL, then FMPT and TOPT, which KludgeValue looks up among
 * the kludges just gathered.
 */
#include "fido/stored_message.h"

#include "support/text.h"

namespace quorv {
namespace {

constexpr size_t kNameSize = 36;
constexpr size_t kSubjectSize = 72;
constexpr size_t kDateSize = 20;

// Low byte first. Without the casts to unsigned char a byte such as 0xFA could be negative and
// fill the upper bits; the caller has to see that offset + 1 is inside.
uint16_t Word(std::string_view bytes, size_t offset) {
  return static_cast<uint16_t>(static_cast<unsigned char>(bytes[offset]) |
                               static_cast<unsigned char>(bytes[offset + 1]) << 8);
}

std::string Field(std::string_view bytes, size_t offset, size_t size) {
  std::string_view field = bytes.substr(offset, size);
  return std::string(field.substr(0, field.find('\0')));
}

// A point number as FMPT and TOPT give it: decimal digits up to 65535.
std::optional<uint16_t> PointNumber(std::string_view text) {
  const std::string t = TrimTrailingBlanks(TrimLeadingBlanks(text));
  if (t.empty() || t.size() > 5) return std::nullopt;
  uint32_t value = 0;
  for (char c : t) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<uint32_t>(c - '0');
  }
  if (value > 0xFFFF) return std::nullopt;
  return static_cast<uint16_t>(value);
}

}  // namespace

std::optional<std::string> KludgeValue(const StoredNetmail& message, std::string_view keyword) {
  for (const std::string& kludge : message.kludges) {
    // A case-sensitive prefix match, so the blank in "INTL " keeps a longer keyword from matching.
    if (kludge.size() >= keyword.size() && kludge.compare(0, keyword.size(), keyword) == 0) {
      return TrimLeadingBlanks(std::string_view(kludge).substr(keyword.size()));
    }
  }
  return std::nullopt;
}

std::optional<StoredNetmail> ParseStoredNetmail(std::string_view bytes, uint16_t ownZone) {
  // This check keeps the fixed offsets below inside the bytes, the last being the attribute word
  // at 186 and 187.
  if (bytes.size() < kStoredHeaderSize) return std::nullopt;
  StoredNetmail m;
  m.fromName = Field(bytes, 0, kNameSize);
  m.toName = Field(bytes, kNameSize, kNameSize);
  m.subject = Field(bytes, 2 * kNameSize, kSubjectSize);
  m.dateText = Field(bytes, 2 * kNameSize + kSubjectSize, kDateSize);
  m.headerTo = {Word(bytes, 176), Word(bytes, 174), Word(bytes, 166), Word(bytes, 180)};
  m.headerFrom = {Word(bytes, 178), Word(bytes, 172), Word(bytes, 168), Word(bytes, 182)};
  m.attributes = Word(bytes, kStoredAttributeOffset);

  std::string_view body = bytes.substr(kStoredHeaderSize);
  const size_t nul = body.find('\0');
  m.ended = nul != std::string_view::npos;
  body = body.substr(0, nul);
  // With "A\r" start reaches body.size() after the CR; that last round finds an empty rest, stores
  // nothing and ends the loop.
  for (size_t start = 0; start <= body.size();) {
    size_t cr = body.find('\r', start);
    if (cr == std::string_view::npos) cr = body.size();
    std::string line;
    for (char c : body.substr(start, cr - start)) {
      if (c != '\n') line.push_back(c);
    }
    // The text after the last CR is a line only when it holds something.
    if (cr < body.size() || !line.empty()) {
      // LFs are gone by now, so a ^A that follows CR LF still stands first.
      if (!line.empty() && line[0] == '\x01') {
        m.kludges.push_back(line.substr(1));
      } else {
        m.lines.push_back(line);
      }
    }
    start = cr + 1;
  }

  m.origin = m.headerFrom;
  m.destination = m.headerTo;
  if (m.origin.zone == 0) m.origin.zone = ownZone;
  if (m.destination.zone == 0) m.destination.zone = ownZone;
  if (std::optional<std::string> intl = KludgeValue(m, "INTL ")) {
    std::string words = *intl;
    // INTL names the destination first, so the order of these two calls matters.
    const std::optional<FidoAddress> to = SystemOf(TakeWord(words), ownZone);
    const std::optional<FidoAddress> from = SystemOf(TakeWord(words), ownZone);
    // Zone 0 is no zone: such an INTL says nothing the header does not.
    if (to && from && to->zone != 0 && from->zone != 0) {
      // A point written in INTL is ignored; the header's stays until FMPT or TOPT replaces it.
      m.destination = {to->zone, to->net, to->node, m.destination.point};
      m.origin = {from->zone, from->net, from->node, m.origin.point};
    }
  }
  if (std::optional<std::string> fmpt = KludgeValue(m, "FMPT ")) {
    if (std::optional<uint16_t> point = PointNumber(*fmpt)) m.origin.point = *point;
  }
  if (std::optional<std::string> topt = KludgeValue(m, "TOPT ")) {
    if (std::optional<uint16_t> point = PointNumber(*topt)) m.destination.point = *point;
  }
  return m;
}

}  // namespace quorv
