#include "config/node_definitions.h"

#include "fido/address.h"
#include "support/text.h"

namespace quorv {
namespace {

constexpr std::string_view kNodeWord = "NODE ";
constexpr size_t kMaxNodePassword = 20;

}  // namespace

NodeRecord ParseNodeLine(const std::string& line) {
  // The value starts after the first NODE of the line and the one character after it, even when
  // that first NODE is not the one followed by a blank.
  size_t at = UpperCase(line).find("NODE");
  std::string_view from = std::string_view(line).substr(at == std::string::npos ? 0 : at);
  std::string value = UpperCase(KeywordValue(from.substr(0, kNodeWord.size()), from));

  NodeRecord record;
  FidoAddress address = ToFidoAddress(SplitAddress(TakeWord(value)));
  record.zone = address.zone;
  record.net = address.net;
  record.node = address.node;
  record.point = address.point;

  record.flavour = ParseFlavour(TakeWord(value));
  record.password = LeftChars(TrimTrailingBlanks(TrimLeadingBlanks(value)), kMaxNodePassword);
  return record;
}

void ReadNodeDefinitions(NodeList& nodes, const ConfigLines& lines) {
  for (const std::string& line : lines) {
    if (UpperCase(line).find(kNodeWord) != std::string::npos) nodes.Add(ParseNodeLine(line));
  }
}

}  // namespace quorv
