// SUBSCRIB.TXT of any bytes. What is read has tags and zone:net/node[.point] subscribers, each
// once; written out and read again it is the same and reads without a problem; the downlinks it
// gives an area are the SENDTO words first, in order, then systems not among them, each once.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "config/subscriptions.h"
#include "fuzz_util.h"
#include "support/text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace quorv;
  using namespace quorv::fuzz;
  const Subscriptions s = ParseSubscriptions(Bytes(data, size));
  std::vector<std::string> tags;
  for (const AreaSubscribers& area : s.areas) {
    Check(!area.tag.empty() && !area.systems.empty(), "an empty area kept");
    Check(area.tag.find_first_of(" \t\n") == std::string::npos, "a tag with a blank");
    Check(std::find(tags.begin(), tags.end(), area.tag) == tags.end(), "a tag twice");
    tags.push_back(area.tag);
    for (size_t i = 0; i < area.systems.size(); ++i) {
      Check(area.systems[i].zone != 0, "a subscriber without a zone");
      Check(std::count(area.systems.begin(), area.systems.end(), area.systems[i]) == 1,
            "a subscriber twice");
    }
  }
  const std::string written = FormatSubscriptions(s);
  const Subscriptions again = ParseSubscriptions(written);
  Check(again.problems.empty(), "a written file that reads with problems");
  Check(FormatSubscriptions(again) == written, "a written file that reads back otherwise");
  Check(again.appliedRequest == s.appliedRequest, "the applied request lost");

  AreaList areas(2);
  areas[0].tag = s.areas.empty() ? "UTILS" : s.areas[0].tag;
  areas[0].configuredSendTo = "1:234/57 2:250/1.0@FIDONET";
  areas[1].tag = "NEWS";
  ApplySubscriptions(areas, s, 1);
  for (const AreaRecord& area : areas) {
    Check(area.sendTo.starts_with(area.configuredSendTo), "SENDTO systems not first");
    std::vector<FidoAddress> systems;
    std::string words = area.sendTo;
    for (std::string word = TakeWord(words); !word.empty(); word = TakeWord(words)) {
      const std::optional<FidoAddress> system = SystemOf(word, 1);
      Check(system.has_value(), "a downlink that is no address");
      Check(std::find(systems.begin(), systems.end(), *system) == systems.end(),
            "a downlink twice");
      systems.push_back(*system);
    }
  }
  return 0;
}
