/*
 * Stores a directory's names in two ways and looks them up without regard to case. PlaceOf decides
 * first: a name it gives a nonzero set becomes one bit in a set made on first use, and any other
 * goes to text_ with its place in slots_. The hash folds case, so the spellings of a name share
 * one probe path; Add and Remove then compare exactly, while Spelling compares folded and weighs
 * both stores against each other. Probing stops only at an empty slot, so Add keeps at least half
 * of the slots empty.
 */
#include "platform/name_table.h"

#include <algorithm>
#include <utility>

#include "platform/ascii_case.h"

namespace quorv {

namespace {

int Base36Digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
  return -1;
}

// Three characters of 0-9 and A-Z (upper case) as a number; -1 for others.
int Base36(std::string_view three) {
  int value = 0;
  for (char c : three) {
    const int digit = Base36Digit(c);
    if (digit < 0) return -1;
    // "10A" gives (1 * 36 + 0) * 36 + 10 = 1306; the highest result, for "ZZZ", is 46655.
    value = value * 36 + digit;
  }
  return value;
}

// The digits of a message number from 1 to 65535 without a leading zero; 0 for others.
uint32_t MessageNumber(std::string_view digits) {
  // Five digits reach at most 99999, so the sum below cannot overflow. Refusing a leading zero
  // keeps "012.msg" from sharing the bit of "12.msg".
  if (digits.empty() || digits.size() > 5 || digits[0] == '0') return 0;
  uint32_t value = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return 0;
    value = value * 10 + static_cast<uint32_t>(c - '0');
  }
  return value <= 65535 ? value : 0;
}

}  // namespace

// The test is exact in case, since a bit can stand for one spelling only: "QV00A00Z.TIC" gives set
// 3, node 10, bit 35 and "12.msg" gives set 1, bit 12, but "12.Msg" and "qv00a00z.tic" give set 0
// and are kept as text.
NameTable::NumberedPlace NameTable::PlaceOf(std::string_view real) {
  if (real.size() == 12 && real.starts_with("QV") && real.ends_with(".TIC")) {
    const int node = Base36(real.substr(2, 3));
    const int sequence = Base36(real.substr(5, 3));
    if (node >= 0 && sequence >= 0) {
      return {3, static_cast<uint32_t>(node), static_cast<uint32_t>(sequence)};
    }
  }
  if (real.size() > 4) {
    const std::string_view extension = real.substr(real.size() - 4);
    const int set = extension == ".msg" ? 1 : extension == ".MSG" ? 2 : 0;
    if (set != 0) {
      if (uint32_t number = MessageNumber(real.substr(0, real.size() - 4))) {
        return {set, 0, number};
      }
    }
  }
  return {};
}

bool NameTable::TestNumbered(const NumberedPlace& place) const {
  switch (place.set) {
    case 1:
      return lowerMessages_ && lowerMessages_->test(place.bit);
    case 2:
      return upperMessages_ && upperMessages_->test(place.bit);
    case 3: {
      // A lookup with find adds no entry for a node that has no names, and a set not made yet
      // counts as empty.
      auto found = tics_.find(place.node);
      return found != tics_.end() && found->second->test(place.bit);
    }
    default:
      return false;
  }
}

// Needs a place whose set is not 0: whatever is neither 3 nor 1 lands in the upper-case messages.
// Makes the set if it is missing, even to clear a bit.
void NameTable::SetNumbered(const NumberedPlace& place, bool on) {
  if (place.set == 3) {
    std::unique_ptr<TicBits>& bits = tics_[place.node];
    if (!bits) bits = std::make_unique<TicBits>();
    bits->set(place.bit, on);
    return;
  }
  std::unique_ptr<MessageBits>& bits = place.set == 1 ? lowerMessages_ : upperMessages_;
  if (!bits) bits = std::make_unique<MessageBits>();
  bits->set(place.bit, on);
}

void NameTable::Clear() {
  text_.clear();
  slots_.clear();
  live_ = used_ = dead_ = 0;
  lowerMessages_.reset();
  upperMessages_.reset();
  tics_.clear();
}

void NameTable::Add(std::string_view real) {
  if (const NumberedPlace place = PlaceOf(real); place.set != 0) {
    SetNumbered(place, true);
    return;
  }
  if (Contains(real)) return;
  // Removed slots count here too, as they lengthen probes like live ones. With 8 of 16 slots used,
  // (8 + 1) * 2 = 18 exceeds 16, so 8 live names ask for 24 slots and get 32.
  if ((used_ + 1) * 2 > slots_.size()) Rebuild(live_ * 3);
  // Taken after Rebuild, which may shorten text_. The 1 added keeps the first name's place apart
  // from kEmpty.
  uint32_t place = static_cast<uint32_t>(text_.size()) + 1;
  text_.append(real);
  text_.push_back('\0');
  Insert(place, FoldedHash(real));
  ++live_;
  ++used_;
}

void NameTable::Remove(std::string_view real) {
  if (const NumberedPlace place = PlaceOf(real); place.set != 0) {
    // Testing first keeps the removal of an absent name from making a set for it.
    if (TestNumbered(place)) SetNumbered(place, false);
    return;
  }
  for (size_t i = FirstSlot(real);; i = (i + 1) & (slots_.size() - 1)) {
    if (slots_.empty() || slots_[i] == kEmpty) return;
    if (slots_[i] != kRemoved && NameAt(slots_[i]) == real) {
      // Marked removed rather than empty, because a name inserted further along the same probe
      // path would otherwise no longer be found. used_ stays as it is, since the slot is not free
      // again.
      slots_[i] = kRemoved;
      --live_;
      ++dead_;
      return;
    }
  }
}

std::optional<std::string_view> NameTable::Spelling(std::string_view name,
                                                    bool preferExact) const {
  // The numbered spellings of the name: its upper-case TIC form, its two message forms. A numbered
  // name is at most 12 characters ("QVnnnsss.TIC"), so the forms are made in place, without a
  // string of their own; only the one given back is copied into spelled_.
  constexpr size_t kLongestNumbered = 12;
  char upper[kLongestNumbered];
  char lowerMessage[kLongestNumbered];
  std::string_view numbered;
  bool haveNumbered = false;
  bool exact = false;
  auto consider = [&](std::string_view spelled, const NumberedPlace& place) {
    if (place.set == 0 || !TestNumbered(place)) return;
    if (preferExact && spelled == name) {
      exact = true;
      numbered = spelled;
      haveNumbered = true;
    } else if (!exact && (!haveNumbered || spelled < numbered)) {
      numbered = spelled;
      haveNumbered = true;
    }
  };
  if (name.size() > 4 && name.size() <= kLongestNumbered) {
    const std::string_view extension = name.substr(name.size() - 4);
    const bool tic = SameFolded(extension, ".TIC");
    if (tic || SameFolded(extension, ".MSG")) {
      for (size_t i = 0; i < name.size(); ++i) upper[i] = UpperCaseChar(name[i]);
      const std::string_view upperName(upper, name.size());
      const NumberedPlace place = PlaceOf(upperName);
      consider(upperName, place);
      if (!tic && place.set != 0) {
        // The same number in the lower-case spelling.
        std::copy(upper, upper + name.size() - 4, lowerMessage);
        std::copy_n(".msg", 4, lowerMessage + name.size() - 4);
        consider(std::string_view(lowerMessage, name.size()), NumberedPlace{1, 0, place.bit});
      }
    }
  }
  if (exact) {
    // numbered points into the local arrays, so it must be copied before the return.
    spelled_.assign(numbered);
    return std::string_view(spelled_);
  }
  std::optional<std::string_view> best;
  if (!slots_.empty()) {
    for (size_t i = FirstSlot(name); slots_[i] != kEmpty; i = (i + 1) & (slots_.size() - 1)) {
      if (slots_[i] == kRemoved) continue;
      std::string_view real = NameAt(slots_[i]);
      // Different names can share a probe path, so each candidate is compared in full.
      if (!SameFolded(real, name)) continue;
      if (preferExact && real == name) return real;
      if (!best || real < *best) best = real;
    }
  }
  // Text and numbered names compete in byte order: "12.Msg", kept as text, comes before a numbered
  // "12.msg" but after "12.MSG".
  if (haveNumbered && (!best || numbered < *best)) {
    spelled_.assign(numbered);
    return std::string_view(spelled_);
  }
  return best;
}

// Must fold case just as SameFolded does, or a spelling would be sought from the wrong slot and
// missed.
uint64_t NameTable::FoldedHash(std::string_view name) {
  uint64_t hash = 0xCBF29CE484222325ull;  // FNV-1a
  for (char c : name)
    hash = (hash ^ static_cast<unsigned char>(UpperCaseChar(c))) * 0x100000001B3ull;
  return hash;
}

bool NameTable::SameFolded(std::string_view a, std::string_view b) {
  // With equal lengths, a matching prefix is a match of the whole name.
  return a.size() == b.size() && StartsWithFolded(a, b);
}

bool NameTable::Contains(std::string_view real) const {
  if (slots_.empty()) return false;
  for (size_t i = FirstSlot(real); slots_[i] != kEmpty; i = (i + 1) & (slots_.size() - 1)) {
    if (slots_[i] != kRemoved && NameAt(slots_[i]) == real) return true;
  }
  return false;
}

// Does not look for duplicates or touch the counts; the caller does both. Needs an empty slot, or
// the loop would not end.
void NameTable::Insert(uint32_t place, uint64_t hash) {
  size_t i = static_cast<size_t>(hash) & (slots_.size() - 1);
  while (slots_[i] != kEmpty) i = (i + 1) & (slots_.size() - 1);
  slots_[i] = place;
}

// A table of `wanted` slots or more (a power of two) with the live names only. The names' text
// is copied without the removed ones only once they are as many as the live ones: a table that
// only grows keeps its text where it is, and never holds two copies of it.
void NameTable::Rebuild(size_t wanted) {
  size_t size = 16;
  while (size < wanted) size *= 2;
  std::vector<uint32_t> old = std::move(slots_);
  slots_.assign(size, kEmpty);
  // Removed slots are not carried over, so only live names count as used. dead_ stays unless the
  // text is copied as well.
  used_ = live_;
  // With 5 live and 3 dead names the text and all places stay; with 3 live and 5 dead it is copied
  // and each place is worked out anew.
  if (dead_ < live_) {
    for (uint32_t place : old) {
      if (place != kEmpty && place != kRemoved) Insert(place, FoldedHash(NameAt(place)));
    }
    return;
  }
  dead_ = 0;
  std::string text;
  for (uint32_t place : old) {
    if (place == kEmpty || place == kRemoved) continue;
    std::string_view real = NameAt(place);
    uint32_t moved = static_cast<uint32_t>(text.size()) + 1;
    text.append(real);
    text.push_back('\0');
    Insert(moved, FoldedHash(real));
  }
  // Replaced only after the loop, as NameAt reads the old text_ until then.
  text_ = std::move(text);
}

}  // namespace quorv
