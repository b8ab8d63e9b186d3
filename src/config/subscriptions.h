// The file robot's subscriptions: the systems that joined an area by netmail, kept in SUBSCRIB.TXT
// of the program directory, a text of its own (the configuration file is never rewritten). One
// line an area: its tag and its subscribers, blank-separated ("UTILS 1:234/57 2:250/101.7"). A
// line whose text starts with ";" is a comment. One more line, "@REQUEST" and a request's name,
// tells which request the file holds the changes of last, so that a run stopped between this file
// and the request's answer and mark finishes that request instead of doing it again.
//
// The file is written whole under another name and then renamed over the old one: a kill leaves
// the old file or the new one, never half. An area's downlinks are the words of its SENDTO lines,
// then its subscribers, each system once (ApplySubscriptions).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "config/area_list.h"
#include "config/settings.h"
#include "fido/address.h"

namespace quorv {

inline constexpr std::string_view kSubscriptionFile = "SUBSCRIB.TXT";
inline constexpr std::string_view kSubscriptionNewFile = "SUBSCRIB.NEW";

struct AreaSubscribers {
  std::string tag;                   // upper-cased
  std::vector<FidoAddress> systems;  // in the order they joined, each once
};

struct Subscriptions {
  std::vector<AreaSubscribers> areas;  // in file order, each tag once
  std::string appliedRequest;          // the @REQUEST value; empty when there is none
  // The lines that were not understood, each as "line N: ...", for the log; what could be read
  // of them is kept.
  std::vector<std::string> problems;

  // The subscribers of `tag`, nullptr when it has none.
  const std::vector<FidoAddress>* SubscribersOf(std::string_view tag) const;
  bool Has(std::string_view tag, const FidoAddress& system) const;
  // False when it was there already / was not there.
  bool Add(std::string_view tag, const FidoAddress& system);
  bool Remove(std::string_view tag, const FidoAddress& system);
};

// A subscriber as the file writes it: zone:net/node, with ".point" only for a point.
std::string SubscriberText(const FidoAddress& system);

// The file's bytes read (CR LF or LF line ends, a Ctrl-Z ending the text). A word that is no
// zone:net/node[.point] address is left out and told in `problems`; a tag given twice has its
// systems joined; an area left without subscribers is dropped.
Subscriptions ParseSubscriptions(std::string_view bytes);
// The file's text: a comment line, the @REQUEST line when there is one, then one line an area in
// order, each ended by CR LF.
std::string FormatSubscriptions(const Subscriptions& subscriptions);

// The file in the program directory read; none gives no subscriptions. A file that cannot be read
// ends the run with its DOS code.
Subscriptions LoadSubscriptions(const Settings& settings);
// Written whole as SUBSCRIB.NEW, then renamed over SUBSCRIB.TXT; a failure ends the run.
void SaveSubscriptions(const Settings& settings, const Subscriptions& subscriptions);

// Sets every area's sendTo: its SENDTO words in order, then each subscriber of its tag that names
// another system than those before it, as SubscriberText writes it.
void ApplySubscriptions(AreaList& areas, const Subscriptions& subscriptions, uint16_t ownZone);

// The tags of the subscriptions that no area of `areas` has (by its tag, the asterisk of a prefix
// area left out), in file order: downlinks that have lost an area when the configuration dropped
// it, or a file that belongs to another configuration.
std::vector<std::string> UnknownSubscribedAreas(const AreaList& areas,
                                                const Subscriptions& subscriptions);

}  // namespace quorv
