// DOWNLINK.DAT in the program directory: the last outbound TIC number of every downlink, read once
// at the start of a run and written back at its end, whatever level the run ends with. Records of
// 258 bytes, no header: a length byte, 255 bytes of address text, a little-endian 16-bit counter.
// Entry k of the table belongs to record k of the file.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace quorv {

// The last outbound TIC number per downlink address.
struct DownlinkCounter {
  std::string address;         // compared exactly
  uint16_t counter = 0;        // the last number used
  uint16_t counterAtLoad = 0;  // as read from DOWNLINK.DAT; 0 for an entry added in the run
};

// The counters of a run, in the order of their records. Entries are only ever appended, so an
// entry keeps its record for the whole run. An address that stands in more than one record is
// counted in the first of them.
class DownlinkList {
 public:
  // An entry after the last with both numbers set to `number`, as DOWNLINK.DAT is loaded.
  void AddDownlink(const std::string& address, uint16_t number);
  // The counter of the first entry with this address. A missing address is added with counter 0
  // after the last entry, and 0 is returned.
  uint16_t CounterFor(const std::string& address);
  // Sets the counter of that same entry, added as CounterFor adds it when missing.
  void SetCounter(const std::string& address, uint16_t n);
  // The counter itself, to be read and set with one lookup; valid until an entry is added.
  uint16_t& Counter(const std::string& address) { return EntryFor(address).counter; }
  const std::vector<DownlinkCounter>& entries() const { return entries_; }
  size_t size() const { return entries_.size(); }
  void Clear();

 private:
  DownlinkCounter& EntryFor(const std::string& address);

  std::vector<DownlinkCounter> entries_;
  // First position of each address, so that a hub with many downlinks finds its counters at once.
  std::unordered_map<std::string, size_t> firstPosition_;
};

// Fills `table` from the DOWNLINK.DAT of `quorvDir` (the program directory, with its separator);
// false when the file does not exist or holds no complete record.
bool LoadDownlinks(const std::string& quorvDir, DownlinkList& table);

// Writes back the entries whose counter has grown, each at its own record position. The file is
// written beside the old one and renamed over it, so that a crash leaves the old or the new one.
void SaveDownlinks(const std::string& quorvDir, const DownlinkList& table);

}  // namespace quorv
