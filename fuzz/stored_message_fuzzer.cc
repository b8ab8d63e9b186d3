// A stored message of any bytes, as the file robot reads the requests in the mail directory, and
// its text carried out as a request on a fixed set of areas. Only the header's texts and the body
// before its NUL are read; no line holds a CR, LF or NUL; an answer shows no control byte, and
// only the sender joins or leaves, only configured areas.
#include <cstddef>
#include <cstdint>
#include <string>

#include "config/subscriptions.h"
#include "fido/stored_message.h"
#include "fuzz_util.h"
#include "robot/robot_commands.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace quorv;
  using namespace quorv::fuzz;
  const std::string_view bytes = Bytes(data, size);
  const std::optional<StoredNetmail> m = ParseStoredNetmail(bytes, 1);
  Check(m.has_value() == (size >= kStoredHeaderSize), "a header read from too few bytes, or not");
  if (!m) return 0;
  Check(m->fromName.size() <= 36 && m->toName.size() <= 36 && m->subject.size() <= 72 &&
            m->dateText.size() <= 20,
        "a header text longer than its field");
  for (const std::string* text : {&m->fromName, &m->toName, &m->subject, &m->dateText}) {
    Check(text->find('\0') == std::string::npos, "a header text with its NUL");
  }
  const std::string_view body = bytes.substr(kStoredHeaderSize);
  Check(m->ended == (body.find('\0') != std::string_view::npos), "the body's end misread");
  size_t held = 0;
  for (const auto* lines : {&m->lines, &m->kludges}) {
    for (const std::string& line : *lines) {
      Check(line.find_first_of(std::string("\r\n\0", 3)) == std::string::npos,
            "a line with a CR, LF or NUL");
      held += line.size();
    }
  }
  Check(held <= body.size(), "more text than the body holds");
  // Without its LFs, which readers drop, the body holds each kludge after its ^A.
  std::string text(body.substr(0, body.find('\0')));
  std::erase(text, '\n');
  for (const std::string& kludge : m->kludges) {
    Check(text.find("\x01" + kludge) != std::string::npos, "a kludge not from the body");
  }
  if (m->origin.zone == 0) Check(false, "an origin without a zone");

  AreaList areas(3);
  areas[0].tag = "UTILS";
  areas[0].configuredSendTo = "1:234/57";
  areas[1].tag = "NEWS";
  areas[2].tag = "NODEDIFF";
  areas[2].tagIsPrefix = true;
  areas[2].uplink = "1:234/99";
  Subscriptions subscriptions;
  subscriptions.Add("NEWS", {1, 234, 58, 0});
  const CommandOutcome outcome = CarryOutCommands(areas, m->origin, 1, m->lines, subscriptions);
  Check(!outcome.answer.empty(), "a request without an answer");
  for (const std::string& line : outcome.answer) {
    for (char c : line) Check(static_cast<unsigned char>(c) >= 32, "an answer with a control byte");
  }
  for (const AreaSubscribers& area : subscriptions.areas) {
    Check(area.tag == "UTILS" || area.tag == "NEWS" || area.tag == "NODEDIFF",
          "a subscription to an area that is not configured");
    for (const FidoAddress& system : area.systems) {
      Check(system == m->origin || (area.tag == "NEWS" && system == FidoAddress{1, 234, 58, 0}),
            "a subscription changed for another system");
    }
  }
  return 0;
}
