/*
 * Implements the typed lists on top of RecordList, whose Add and ReplaceData call Inserted and
 * Replaced after each change. Through these two the downlink and file name lists keep a hash index
 * in step with their records. Lookups by position move the cursor, and CounterFor also notes the
 * entry that a following SetCurrentCounter changes.
 */
#include "support/record_list.h"

namespace quorv {

std::string UplinkList::UplinkAt(int16_t i) {
  if (i < 1 || i > Count()) return std::string();
  GoTo(i);
  return *CurrentElement();
}

int DownlinkList::AddDownlink(const std::string& address, uint16_t number) {
  return Add(DownlinkCounter{address, number, number});
}

uint16_t DownlinkList::CounterFor(const std::string& address) {
  if (indexStale_) {
    firstPosition_.clear();
    // Runs from the last entry to the first, so that the lowest position is written last and wins
    // for a repeated address.
    for (int32_t i = Count(); i >= 1; --i) firstPosition_[ElementAt(i)->address] = i;
    indexStale_ = false;
  }
  auto found = firstPosition_.find(address);
  if (found != firstPosition_.end()) {
    GoTo(found->second);
    currentEntry_ = found->second;
    return CurrentElement()->counter;
  }
  // A search that finds nothing has walked to the last entry, so the new one goes after it.
  GoTo(Count());
  Add(DownlinkCounter{address, 0, 0});
  currentEntry_ = Count();
  return 0;
}

// The entry is remembered by position, so call this right after CounterFor, before anything is
// inserted ahead of it. Address and counterAtLoad are copied unchanged, which keeps the index
// valid.
int DownlinkList::SetCurrentCounter(uint16_t n) {
  const DownlinkCounter* entry = ElementAt(currentEntry_);
  if (entry == nullptr) return kListNoElement;
  DownlinkCounter changed = *entry;
  changed.counter = n;
  return ReplaceData(currentEntry_, changed);
}

DownlinkCounter DownlinkList::DownlinkAt(int32_t i) {
  if (i < 1 || i > Count()) return DownlinkCounter{};
  GoTo(i);
  return *CurrentElement();
}

void DownlinkList::Clear() {
  RecordList::Clear();
  firstPosition_.clear();
  indexStale_ = false;
  currentEntry_ = 0;
}

void DownlinkList::Inserted(int32_t position) {
  if (position == Count()) {
    // try_emplace leaves an address already present at its earlier position.
    firstPosition_.try_emplace(ElementAt(position)->address, position);
  } else {
    indexStale_ = true;
  }
}

void DownlinkList::Replaced(int32_t position, const DownlinkCounter& old) {
  if (ElementAt(position)->address != old.address) indexStale_ = true;
}

std::string FileNameList::NameAt(int32_t i) {
  if (i < 1 || i > Count()) return std::string();
  GoTo(i);
  return *CurrentElement();
}

void FileNameList::Clear() {
  RecordList::Clear();
  names_.clear();
}

void FileNameList::Inserted(int32_t position) { names_.insert(*ElementAt(position)); }

void FileNameList::Replaced(int32_t position, const std::string& old) {
  // Erasing by iterator takes out one occurrence; erasing by value would also drop equal names
  // still in the list.
  names_.erase(names_.find(old));
  names_.insert(*ElementAt(position));
}

}  // namespace quorv
