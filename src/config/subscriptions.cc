/*
 * Reads, changes and writes the file robot's list of areas and their subscribers, and merges it
 * into the areas' send lists. LoadSubscriptions parses the file into a Subscriptions, Add and
 * Remove change it in memory, and nothing reaches the disk until SaveSubscriptions writes the
 * whole text again. ApplySubscriptions then rebuilds each area's sendTo from its configured list
 * plus the subscribers.
 */
#include "config/subscriptions.h"

#include <algorithm>

#include "platform/host_path.h"
#include "support/file_utils.h"
#include "support/text.h"

namespace quorv {
namespace {

constexpr std::string_view kRequestWord = "@REQUEST";

std::string Path(const Settings& settings, std::string_view name) {
  return settings.quorvDir + std::string(name);
}

// The words of a line, split at blanks and tabs.
std::vector<std::string> Words(std::string_view line) {
  std::vector<std::string> words;
  size_t at = 0;
  while (at < line.size()) {
    const size_t start = line.find_first_not_of(" \t", at);
    // Only trailing blanks were left, so no empty word is ever stored.
    if (start == std::string_view::npos) break;
    size_t end = line.find_first_of(" \t", start);
    if (end == std::string_view::npos) end = line.size();
    words.emplace_back(line.substr(start, end - start));
    at = end;
  }
  return words;
}

// A subscriber word: a whole zone:net/node[.point] address with a zone other than 0.
std::optional<FidoAddress> SubscriberOf(std::string_view word) {
  // Refuses a word without a zone of its own, such as "250/12", before SystemOf is asked.
  if (SplitAddress(word).zone.empty()) return std::nullopt;
  std::optional<FidoAddress> system = SystemOf(word, 0);
  if (!system || system->zone == 0) return std::nullopt;
  return system;
}

// A word as a log line may show it: control bytes as "?", at most 40 characters.
std::string Shown(std::string_view word) {
  std::string shown;
  // The cast keeps bytes from 128 up out of the control range where char is signed: 0x82 would
  // otherwise compare as -126.
  for (char c : word.substr(0, 40)) shown.push_back(static_cast<unsigned char>(c) < 32 ? '?' : c);
  return shown;
}

}  // namespace

// The pointer leads into `areas`, so it must not be kept across an Add or Remove. Tags are
// compared exactly, and ParseSubscriptions stores them in upper case.
const std::vector<FidoAddress>* Subscriptions::SubscribersOf(std::string_view tag) const {
  for (const AreaSubscribers& area : areas) {
    if (area.tag == tag) return &area.systems;
  }
  return nullptr;
}

bool Subscriptions::Has(std::string_view tag, const FidoAddress& system) const {
  const std::vector<FidoAddress>* systems = SubscribersOf(tag);
  return systems != nullptr &&
         std::find(systems->begin(), systems->end(), system) != systems->end();
}

bool Subscriptions::Add(std::string_view tag, const FidoAddress& system) {
  // Keeps each system at most once per area; false tells the caller that nothing changed.
  if (Has(tag, system)) return false;
  for (AreaSubscribers& area : areas) {
    if (area.tag == tag) {
      area.systems.push_back(system);
      return true;
    }
  }
  areas.push_back({std::string(tag), {system}});
  return true;
}

bool Subscriptions::Remove(std::string_view tag, const FidoAddress& system) {
  for (auto area = areas.begin(); area != areas.end(); ++area) {
    if (area->tag != tag) continue;
    auto found = std::find(area->systems.begin(), area->systems.end(), system);
    if (found == area->systems.end()) return false;
    area->systems.erase(found);
    // An area that loses its last subscriber goes too, so SubscribersOf answers nullptr for it
    // again. The iterator is dead after this, hence the return right away.
    if (area->systems.empty()) areas.erase(area);
    return true;
  }
  return false;
}

std::string SubscriberText(const FidoAddress& system) {
  std::string text = std::to_string(system.zone) + ":" + std::to_string(system.net) + "/" +
                     std::to_string(system.node);
  // Point 0 is left out: 2:250/12 for the node itself, 2:250/12.3 for its point 3.
  if (system.point != 0) text += "." + std::to_string(system.point);
  return text;
}

Subscriptions ParseSubscriptions(std::string_view bytes) {
  Subscriptions subscriptions;
  // Text ends at the DOS end-of-file byte; without one, find gives npos and the whole text stays.
  bytes = bytes.substr(0, bytes.find('\x1A'));
  size_t number = 0;
  for (size_t start = 0; start < bytes.size();) {
    size_t end = bytes.find('\n', start);
    if (end == std::string_view::npos) end = bytes.size();
    std::string_view line = bytes.substr(start, end - start);
    start = end + 1;
    // Counted before blank and comment lines are skipped, so the numbers in problems match the
    // file.
    ++number;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    std::vector<std::string> words = Words(line);
    if (words.empty() || words[0][0] == ';') continue;
    const std::string where = "line " + std::to_string(number) + ": ";
    if (UpperCase(words[0]) == kRequestWord) {
      if (words.size() == 2) {
        // The request keeps its case, and a later line of this kind replaces an earlier one.
        subscriptions.appliedRequest = words[1];
      } else {
        subscriptions.problems.push_back(where + "an " + std::string(kRequestWord) +
                                         " line names one request");
      }
      continue;
    }
    const std::string tag = UpperCase(words[0]);
    // A bad word is reported and the rest of the line still counts. Lines that repeat a tag add to
    // the same area, and a tag without addresses makes no entry.
    for (size_t i = 1; i < words.size(); ++i) {
      if (std::optional<FidoAddress> system = SubscriberOf(words[i])) {
        subscriptions.Add(tag, *system);
      } else {
        subscriptions.problems.push_back(where + Shown(words[i]) + " of area " + Shown(tag) +
                                         " is no address");
      }
    }
  }
  return subscriptions;
}

// Writes what ParseSubscriptions reads back; the heading starts with a semicolon and is skipped
// there. Other comment lines and the words listed in problems are not carried over.
std::string FormatSubscriptions(const Subscriptions& subscriptions) {
  std::string text =
      "; The file robot's subscriptions: one line an area, its tag and its subscribers.\r\n";
  if (!subscriptions.appliedRequest.empty()) {
    text += std::string(kRequestWord) + " " + subscriptions.appliedRequest + "\r\n";
  }
  for (const AreaSubscribers& area : subscriptions.areas) {
    if (area.systems.empty()) continue;
    text += area.tag;
    for (const FidoAddress& system : area.systems) text += " " + SubscriberText(system);
    text += "\r\n";
  }
  return text;
}

Subscriptions LoadSubscriptions(const Settings& settings) {
  const std::string path = Path(settings, kSubscriptionFile);
  // A missing file counts as no subscriptions at all.
  if (!FileExists(path)) return {};
  return ParseSubscriptions(ReadWholeFile(path));
}

void SaveSubscriptions(const Settings& settings, const Subscriptions& subscriptions) {
  ReplaceFile(Path(settings, kSubscriptionFile), Path(settings, kSubscriptionNewFile),
              FormatSubscriptions(subscriptions));
}

void ApplySubscriptions(AreaList& areas, const Subscriptions& subscriptions, uint16_t ownZone) {
  for (AreaRecord& area : areas) {
    // Starting from the configured list each time lets this run again after a change: nothing
    // piles up, and a removed subscriber disappears.
    area.sendTo = area.configuredSendTo;
    const std::vector<FidoAddress>* systems = subscriptions.SubscribersOf(area.tag);
    if (systems == nullptr) continue;
    std::vector<FidoAddress> listed;
    // A copy, because TakeWord uses up the text it reads from.
    std::string words = area.configuredSendTo;
    for (std::string word = TakeWord(words); !word.empty(); word = TakeWord(words)) {
      if (std::optional<FidoAddress> system = SystemOf(word, ownZone)) listed.push_back(*system);
    }
    for (const FidoAddress& system : *systems) {
      // Compares systems, not their spelling. With "2:250/12" configured and 2:250/12 and 2:250/13
      // subscribed, sendTo becomes "2:250/12 2:250/13".
      if (std::find(listed.begin(), listed.end(), system) != listed.end()) continue;
      listed.push_back(system);
      area.sendTo += (area.sendTo.empty() ? "" : " ") + SubscriberText(system);
    }
  }
}

// Finds the tags that ApplySubscriptions passes over because it walks the configured areas only.
// The subscriptions themselves stay as they are.
std::vector<std::string> UnknownSubscribedAreas(const AreaList& areas,
                                                const Subscriptions& subscriptions) {
  std::vector<std::string> unknown;
  for (const AreaSubscribers& subscribed : subscriptions.areas) {
    const bool known = std::any_of(areas.begin(), areas.end(), [&](const AreaRecord& area) {
      return area.tag == subscribed.tag;
    });
    if (!known) unknown.push_back(subscribed.tag);
  }
  return unknown;
}

}  // namespace quorv
