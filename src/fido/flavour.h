// The flavour of what is sent to a downlink: whether the mailer is to call at once (crash), wait
// for the downlink to call (hold), send without routing (direct) or as it usually does (normal).
// The configuration names it by a word (a NODE line's flavour word, MAILSTATUS); the mailer reads
// it from the attribute bits of a netmail message, or from the extension of a flow file.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace quorv {

enum class Flavour { kNormal, kCrash, kHold, kDirect };
inline constexpr std::array<Flavour, 4> kFlavours = {Flavour::kNormal, Flavour::kCrash,
                                                     Flavour::kHold, Flavour::kDirect};

// The flavour of an upper-cased word: CRASH, HOLD or DIRECT; any other word is normal.
Flavour ParseFlavour(std::string_view word);

// The flavour bits of a netmail message's attribute word: 0x0002 crash, 0x0200 hold; none for
// normal and direct, since a stored message has no direct attribute.
uint16_t NetmailFlavourBits(Flavour flavour);

// ".flo", ".clo", ".hlo" or ".dlo".
std::string_view FlowExtension(Flavour flavour);

// The flavour of the netmail to a downlink whose node definition has `node`: crash or hold from
// the node definition, else the MAILSTATUS flavour `mailStatus`. Direct names a flow file only,
// so a DIRECT node's netmail takes MAILSTATUS's flavour, as one without a flavour word does.
Flavour NetmailFlavourFor(Flavour node, Flavour mailStatus);

// The flavour of a downlink's flow file: direct when its node definition says DIRECT, else the
// flavour of its netmail (NetmailFlavourFor).
Flavour FlowFlavourFor(Flavour node, Flavour mailStatus);

}  // namespace quorv
