/*
 * Turns the text lines of a request into changes of the subscriptions and the lines of an answer.
 * CarryOutCommands drops blank lines and those added by mail programs and gives each remaining
 * line to a Robot, which echoes it, joins or leaves the areas that match, or lists areas. Whether
 * the sender has an area is looked up anew each time, so a command sees what the commands before
 * it changed. Nothing is saved here: the caller passes the subscriptions to change and stores them
 * itself.
 */
#include "robot/robot_commands.h"

#include <algorithm>
#include <optional>

#include "platform/ascii_case.h"
#include "support/text.h"

namespace quorv {
namespace {

std::string Trimmed(std::string_view text) {
  size_t start = text.find_first_not_of(" \t");
  if (start == std::string_view::npos) return {};
  size_t end = text.find_last_not_of(" \t");
  return std::string(text.substr(start, end - start + 1));
}

// Lines that a netmail editor or a tosser adds to a message: no commands.
bool IsNoCommand(const std::string& trimmed) {
  // The comparison is exact as to case. The "---" test must come before Command sees the line,
  // which would take a tear line as leaving the area "--".
  return trimmed.starts_with("SEEN-BY:") || trimmed.starts_with("---") ||
         trimmed.starts_with("* Origin:");
}

// How the sender has an area: not at all, by a SENDTO line, or by a subscription.
enum class Link { kNone, kSendTo, kSubscribed };

// Carries out the commands of one request. It holds references only, so the arguments must outlive
// it; results go to the caller's outcome, `answer` for the sender and `changes` for the log.
class Robot {
 public:
  Robot(const AreaList& areas, const FidoAddress& sender, uint16_t ownZone,
        Subscriptions& subscriptions, CommandOutcome& outcome)
      : areas_(areas),
        sender_(sender),
        ownZone_(ownZone),
        subscriptions_(subscriptions),
        outcome_(outcome) {}

  // `line` must be trimmed and not empty, since its first character is read without a check. Each
  // command is echoed first, so that the replies below it can be told apart.
  void Command(const std::string& line) {
    const std::string command = UpperCase(line);
    Say("> " + ShownText(line));
    if (line.size() > kMaxCommandLength) {
      Say("  Not understood: longer than " + std::to_string(kMaxCommandLength) +
          " characters, one command a line.");
      return;
    }
    if (command.find_first_of(" \t") != std::string::npos) {
      Say("  Not understood: one command a line, with no blank in it.");
      return;
    }
    if (command[0] == '%') {
      Listing(command);
      return;
    }
    const bool leave = command[0] == '-';
    // "+NODE*" and "NODE*" both join with the pattern NODE*, "-NODE*" leaves with it. A sign alone
    // leaves an empty pattern and is refused.
    const std::string pattern = command[0] == '+' || leave ? command.substr(1) : command;
    if (pattern.empty()) {
      Say("  Not understood: no area tag after " + command.substr(0, 1) + ".");
      return;
    }
    bool matched = false;
    // Does not stop at the first match, as a wildcard may fit several areas; each gets its own
    // line in the answer.
    for (const AreaRecord& area : areas_) {
      if (!TagMatches(pattern, area.tag)) continue;
      matched = true;
      leave ? Leave(area) : Join(area);
    }
    if (!matched) {
      const bool wildcard = pattern.find_first_of("*?") != std::string::npos;
      Say("  " + ShownText(pattern) +
          (wildcard ? ": no area of this system matches." : ": no such area on this system."));
    }
  }

 private:
  void Say(std::string text) { outcome_.answer.push_back(std::move(text)); }

  static std::string Shown(const AreaRecord& area) {
    return area.tag + (area.tagIsPrefix ? "*" : "");
  }

  // A SENDTO line is looked for first and wins over a subscription, so an area linked both ways
  // cannot be left by mail. The words are taken from a copy of the area's list, and a word that
  // gives no address matches no one.
  Link LinkTo(const AreaRecord& area) const {
    std::string words = area.configuredSendTo;
    for (std::string word = TakeWord(words); !word.empty(); word = TakeWord(words)) {
      if (SystemOf(word, ownZone_) == sender_) return Link::kSendTo;
    }
    return subscriptions_.Has(area.tag, sender_) ? Link::kSubscribed : Link::kNone;
  }

  void Join(const AreaRecord& area) {
    if (LinkTo(area) != Link::kNone) {
      Say("  " + Shown(area) + ": you have it already.");
    } else if (SystemOf(area.uplink, ownZone_) == sender_) {
      // The uplink is the source of the area; subscribing it would send its files back to it.
      Say("  " + Shown(area) + ": you are its uplink, it comes from you.");
    } else {
      subscriptions_.Add(area.tag, sender_);
      outcome_.changes.push_back("joined " + area.tag);
      Say("  " + Shown(area) + ": joined.");
    }
  }

  void Leave(const AreaRecord& area) {
    switch (LinkTo(area)) {
      case Link::kNone:
        Say("  " + Shown(area) + ": you do not have it.");
        break;
      case Link::kSendTo:
        Say("  " + Shown(area) + ": linked by this system's configuration; ask its sysop.");
        break;
      case Link::kSubscribed:
        subscriptions_.Remove(area.tag, sender_);
        outcome_.changes.push_back("left " + area.tag);
        Say("  " + Shown(area) + ": left.");
        break;
    }
  }

  void Listing(const std::string& command) {
    if (command == "%HELP") {
      for (const std::string& line : RobotHelp()) Say("  " + line);
      return;
    }
    const bool all = command == "%LIST";
    const bool linked = command == "%QUERY" || command == "%LINKED";
    if (!all && !linked && command != "%UNLINKED") {
      Say("  Not understood: no such command; %HELP lists them.");
      return;
    }
    if (all) Say("  The areas of this system, '*' before those you have:");
    if (linked) Say("  The areas you have:");
    if (!all && !linked) Say("  The areas you do not have:");
    size_t shown = 0;
    for (const AreaRecord& area : areas_) {
      const bool has = LinkTo(area) != Link::kNone;
      if (all) {
        Say(std::string(has ? "  * " : "    ") + Shown(area));
      } else if (has == linked) {
        // `linked` is true for %QUERY and false for %UNLINKED, so this one comparison picks the
        // areas the sender has for the first and those it lacks for the second.
        Say("    " + Shown(area));
      } else {
        continue;
      }
      ++shown;
    }
    if (shown == 0) Say("    (none)");
  }

  const AreaList& areas_;
  const FidoAddress& sender_;
  uint16_t ownZone_;
  Subscriptions& subscriptions_;
  CommandOutcome& outcome_;
};

}  // namespace

std::string ShownText(std::string_view text, size_t width) {
  std::string shown;
  for (char c : text.substr(0, width)) {
    // Without the cast, characters from 128 up would be negative where char is signed and would
    // all become '?'.
    shown.push_back(static_cast<unsigned char>(c) < 32 || c == 127 ? '?' : c);
  }
  // The dots come on top of `width`: 12 characters with a width of 10 give 13.
  if (text.size() > width) shown += "...";
  return shown;
}

bool TagMatches(std::string_view pattern, std::string_view tag) {
  // The classic two-pointer match with one remembered star: linear in both texts.
  size_t p = 0;
  size_t t = 0;
  size_t star = std::string_view::npos;
  size_t starTag = 0;
  while (t < tag.size()) {
    // Tested before the plain comparison, so a '*' in the pattern is a wildcard even where the tag
    // has a '*' too. At first it stands for nothing.
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      starTag = t;
    } else if (p < pattern.size() &&
               (pattern[p] == '?' || UpperCaseChar(pattern[p]) == UpperCaseChar(tag[t]))) {
      ++p;
      ++t;
    } else if (star != std::string_view::npos) {
      // A mismatch after a star lets the star take one more character and tries the rest again.
      // With N*E and NODE, the star takes O, then D, and then E matches the end.
      p = star + 1;
      t = ++starTag;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  // The tag is used up, so what is left of the pattern must be stars alone: "N*" matches N, but
  // "N?" does not.
  return p == pattern.size();
}

std::vector<std::string> RobotHelp() {
  return {
      "The subject of a request is your password; the text holds one command a line:",
      "  +TAG or TAG   join the area TAG",
      "  -TAG          leave the area TAG",
      "                (* and ? in a tag are wildcards: +NODE* joins every NODE area)",
      "  %LIST         every area of this system, '*' before those you have",
      "  %QUERY        the areas you have (also %LINKED)",
      "  %UNLINKED     the areas you do not have",
      "  %HELP         this text",
  };
}

CommandOutcome CarryOutCommands(const AreaList& areas, const FidoAddress& sender, uint16_t ownZone,
                                const std::vector<std::string>& lines,
                                Subscriptions& subscriptions) {
  CommandOutcome outcome;
  // Refused before the first command, so an overlong request is not carried out in part. The count
  // includes blank lines and lines that are no commands.
  if (lines.size() > kMaxRequestLines) {
    outcome.answer.push_back("Your request has " + std::to_string(lines.size()) +
                             " lines, more than the " + std::to_string(kMaxRequestLines) +
                             " one request may have: nothing was done.");
    return outcome;
  }
  Robot robot(areas, sender, ownZone, subscriptions, outcome);
  bool any = false;
  for (const std::string& line : lines) {
    const std::string trimmed = Trimmed(line);
    if (trimmed.empty() || IsNoCommand(trimmed)) continue;
    // Set for a line that is not understood too; the help is added only when there was nothing to
    // try.
    any = true;
    robot.Command(trimmed);
  }
  if (!any) {
    outcome.answer.push_back("Your request holds no command. The commands:");
    for (const std::string& line : RobotHelp()) outcome.answer.push_back("  " + line);
  }
  return outcome;
}

}  // namespace quorv
