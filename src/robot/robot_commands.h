// The commands of the file robot, one a line of a request's text: "+TAG" or "TAG" joins an area,
// "-TAG" leaves it ("*" and "?" are wildcards over the configured tags), %LIST lists every area
// with a mark for those the sender has, %QUERY (or %LINKED) the sender's areas, %UNLINKED the
// others, %HELP the commands. Every command is answered, each area it touches on a line of its
// own; nothing is dropped without a word. Kludge lines, SEEN-BY lines, the tear line and the
// origin line are no commands.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "config/area_list.h"
#include "config/subscriptions.h"
#include "fido/address.h"

namespace quorv {

// A request whose text has more lines is not carried out at all: no sysop writes one, and its
// answer would be longer than any mailer wants to carry.
inline constexpr size_t kMaxRequestLines = 1000;
// A command is one line of a netmail editor; a longer one is not understood.
inline constexpr size_t kMaxCommandLength = 80;

struct CommandOutcome {
  std::vector<std::string> answer;   // the answer's text lines
  std::vector<std::string> changes;  // "joined TAG" / "left TAG", in order
};

// Carries out the command lines `lines` of `sender` on `subscriptions`. An area that the sender
// has by a SENDTO line of the configuration is the sender's already and cannot be left here; an
// area whose uplink the sender is cannot be joined.
CommandOutcome CarryOutCommands(const AreaList& areas, const FidoAddress& sender, uint16_t ownZone,
                                const std::vector<std::string>& lines,
                                Subscriptions& subscriptions);

// True when `tag` matches `pattern`: "*" any run of characters, "?" any one, other characters
// without regard to ASCII case.
bool TagMatches(std::string_view pattern, std::string_view tag);

// The lines of %HELP.
std::vector<std::string> RobotHelp();

// A text as an answer or a log line may show it: control bytes as "?", at most `width` characters
// (and "..." after a text that was longer).
std::string ShownText(std::string_view text, size_t width = 60);

}  // namespace quorv
