// The tables the program builds at run time: lists of records with a cursor that remembers the last
// position visited. Positions are 1-based. Add inserts directly after the cursor and makes the new
// element the cursor; GoTo moves the cursor but never past either end; ElementAt reads without
// moving it. Typed getters that move to position i leave the cursor there, and the getters that
// read "the current" element read that one; the area lookups rely on it.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace quorv {

// Result codes of Add and ReplaceData.
inline constexpr int kListDone = 0;
inline constexpr int kListNoElementMemory = 1;
inline constexpr int kListNoDataMemory = 2;
inline constexpr int kListNoElement = 3;

template <typename Record>
class RecordList {
 public:
  int32_t Count() const { return static_cast<int32_t>(records_.size()); }
  // 0 while the list has never held an element.
  int32_t CurrentIndex() const { return currentIndex_; }

  // Inserts a copy directly after the cursor (as the only element in an empty list).
  int Add(const Record& record) {
    records_.insert(records_.begin() + currentIndex_, record);
    ++currentIndex_;
    return kListDone;
  }

  // 1 goes to the first element; beyond the ends the cursor stops on the last or first one.
  void GoTo(int32_t n) {
    if (records_.empty()) return;
    if (n <= 1) {
      currentIndex_ = 1;
    } else {
      currentIndex_ = n > Count() ? Count() : n;
    }
  }

  // The element at n without moving the cursor; nullptr when n < 1 or n > Count().
  const Record* ElementAt(int32_t n) const {
    if (n < 1 || n > Count()) return nullptr;
    return &records_[n - 1];
  }
  const Record* CurrentElement() const { return ElementAt(currentIndex_); }

  int ReplaceData(int32_t n, const Record& record) {
    if (n < 1 || n > Count()) return kListNoElement;
    records_[n - 1] = record;
    return kListDone;
  }

  virtual ~RecordList() = default;
  virtual void Clear() {
    records_.clear();
    currentIndex_ = 0;
  }
  void Done() { Clear(); }

 protected:
  Record* MutableAt(int32_t n) { return (n < 1 || n > Count()) ? nullptr : &records_[n - 1]; }

 private:
  std::vector<Record> records_;
  int32_t currentIndex_ = 0;
};

// One uplink address per area, in area order.
class UplinkList : public RecordList<std::string> {
 public:
  int AddUplink(const std::string& text) { return Add(text); }
  // Empty text when i > Count(); else moves to i and returns the address.
  std::string UplinkAt(int16_t i);
};

// The last outbound TIC number per downlink address.
struct DownlinkCounter {
  std::string address;         // compared exactly
  uint16_t counter = 0;        // the last number used
  uint16_t counterAtLoad = 0;  // as read from DOWNLINK.DAT; 0 for an entry added in the run
};

class DownlinkList : public RecordList<DownlinkCounter> {
 public:
  int AddDownlink(const std::string& address, uint16_t number);
  // The entry's counter, 0 for a new entry (added after the last one); the entry becomes the one
  // that SetCurrentCounter changes.
  uint16_t CounterFor(const std::string& address);
  int SetCurrentCounter(uint16_t n);
  // Moves to i (1 to Count()) and returns a copy.
  DownlinkCounter DownlinkAt(int32_t i);
  int32_t currentEntry() const { return currentEntry_; }
  void Clear() override;

 private:
  int32_t currentEntry_ = 0;
  // First position of each address, so that a hub with many downlinks finds its counters at once.
  std::unordered_map<std::string, int32_t> firstPosition_;
};

// File names still named by outbound TIC files.
class FileNameList : public RecordList<std::string> {
 public:
  int AddName(const std::string& text);
  std::string NameAt(int32_t i);
  bool ContainsName(const std::string& text) const { return names_.count(text) != 0; }
  void Clear() override;

 private:
  std::unordered_set<std::string> names_;
};

}  // namespace quorv
