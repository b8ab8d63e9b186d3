/*
 * Turns configuration words into flavours and flavours into the marks a mailer reads, and decides
 * between the node's flavour and MAILSTATUS.
 */
#include "fido/flavour.h"

namespace quorv {

// The comparison is exact, so "crash" in lower case would come out as normal.
Flavour ParseFlavour(std::string_view word) {
  if (word == "CRASH") return Flavour::kCrash;
  if (word == "HOLD") return Flavour::kHold;
  if (word == "DIRECT") return Flavour::kDirect;
  return Flavour::kNormal;
}

uint16_t NetmailFlavourBits(Flavour flavour) {
  switch (flavour) {
    case Flavour::kCrash:
      return 0x0002;
    case Flavour::kHold:
      return 0x0200;
    case Flavour::kNormal:
    case Flavour::kDirect:
      break;
  }
  return 0;
}

std::string_view FlowExtension(Flavour flavour) {
  switch (flavour) {
    case Flavour::kCrash:
      return ".clo";
    case Flavour::kHold:
      return ".hlo";
    case Flavour::kDirect:
      return ".dlo";
    case Flavour::kNormal:
      break;
  }
  return ".flo";
}

Flavour NetmailFlavourFor(Flavour node, Flavour mailStatus) {
  return node == Flavour::kCrash || node == Flavour::kHold ? node : mailStatus;
}

// A direct node with a crash MAILSTATUS gets a ".dlo" flow file but crash netmail.
Flavour FlowFlavourFor(Flavour node, Flavour mailStatus) {
  return node == Flavour::kDirect ? node : NetmailFlavourFor(node, mailStatus);
}

}  // namespace quorv
