// The tables the program builds at run time: lists of records with a cursor that remembers the last
// position visited. Positions are 1-based. Add inserts directly after the cursor and makes the new
// element the cursor; GoTo moves the cursor but never past either end; ElementAt reads without
// moving it. Typed getters that move to position i leave the cursor there, and the getters that
// read "the current" element read that one.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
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
  // The position of the cursor; 0 until the first Add or GoTo(1).
  int32_t CurrentIndex() const { return currentIndex_; }

  // Inserts a copy directly after the cursor (as the only element in an empty list).
  int Add(const Record& record) {
    if (records_.empty()) {
      records_.push_back(record);
      currentIndex_ = 1;
    } else {
      records_.insert(records_.begin() + currentIndex_, record);
      ++currentIndex_;
    }
    Inserted(currentIndex_);
    return kListDone;
  }

  // 1 goes to the first element; beyond the ends the cursor stops on the last or first one. On an
  // empty list only GoTo(1) has an effect: the index becomes 1, with no element under it.
  void GoTo(int32_t n) {
    if (records_.empty()) {
      if (n == 1) currentIndex_ = 1;
      return;
    }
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
    Record old = std::move(records_[n - 1]);
    records_[n - 1] = record;
    Replaced(n, old);
    return kListDone;
  }

  virtual ~RecordList() = default;
  virtual void Clear() {
    records_.clear();
    currentIndex_ = 0;
  }
  void Done() { Clear(); }

 protected:
  // A typed list that keeps an index of its records is told of every change through these:
  // a new element at `position`, or the record at `position` replaced (`old` is what it held).
  virtual void Inserted(int32_t /*position*/) {}
  virtual void Replaced(int32_t /*position*/, const Record& /*old*/) {}

  // Changes made through this pointer bypass Replaced.
  Record* MutableAt(int32_t n) { return (n < 1 || n > Count()) ? nullptr : &records_[n - 1]; }

 private:
  std::vector<Record> records_;
  int32_t currentIndex_ = 0;
};

// One uplink address per area, in area order.
class UplinkList : public RecordList<std::string> {
 public:
  int AddUplink(const std::string& text) { return Add(text); }
  // Empty text when i is not a position of the list; else moves to i and returns the address.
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
  // An entry with both numbers set to `number`, as DOWNLINK.DAT is loaded.
  int AddDownlink(const std::string& address, uint16_t number);
  // The counter of the first entry with this address, which becomes the cursor. A missing address
  // is added with counter 0 after the last entry, and 0 is returned. Either way the entry becomes
  // the one that SetCurrentCounter changes.
  uint16_t CounterFor(const std::string& address);
  // Sets the counter of that entry; kListNoElement when there is none.
  int SetCurrentCounter(uint16_t n);
  // Moves to i (1 to Count()) and returns a copy; an empty entry for any other i.
  DownlinkCounter DownlinkAt(int32_t i);
  int32_t currentEntry() const { return currentEntry_; }
  void Clear() override;

 protected:
  void Inserted(int32_t position) override;
  void Replaced(int32_t position, const DownlinkCounter& old) override;

 private:
  int32_t currentEntry_ = 0;
  // First position of each address, so that a hub with many downlinks finds its counters at once.
  // Appending keeps it exact; an insertion before the end or a changed address shifts or hides
  // positions, so it is rebuilt before its next use.
  std::unordered_map<std::string, int32_t> firstPosition_;
  bool indexStale_ = false;
};

// File names still named by outbound TIC files.
class FileNameList : public RecordList<std::string> {
 public:
  int AddName(const std::string& text) { return Add(text); }
  // Moves to i (1 to Count()) and returns the name; empty for any other i.
  std::string NameAt(int32_t i);
  // Exact, case-sensitive comparison.
  bool ContainsName(const std::string& text) const { return names_.count(text) != 0; }
  void Clear() override;

 protected:
  void Inserted(int32_t position) override;
  void Replaced(int32_t position, const std::string& old) override;

 private:
  std::unordered_multiset<std::string> names_;
};

}  // namespace quorv
